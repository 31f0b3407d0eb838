// The rows of a spectrogram: spectra in dBFS, one row each, with the time their frames end at, oldest first,
// kept while they are at most the history's seconds older than the newest. The program fills them; a
// spectrogram control (benchspectrogram.h) draws them.
#pragma once

#include <cstddef>
#include <deque>
#include <vector>

class SpectrogramRows {
public:
    explicit SpectrogramRows(double historySeconds) : history_(historySeconds) {}

    // A row of `count` values (dBFS), bin k drawn at x = k * xStep (the graphs' x unit), its frames ending at
    // `seconds`. A row of another count or step than those held first clears them (the spectrum's length
    // changed); rows older than the history before this one's time go.
    void add(const double *values, int count, double xStep, double seconds);
    void clear();

    int rowCount() const { return static_cast<int>(rows_.size()); }
    const std::vector<float> &row(int index) const { return rows_[static_cast<std::size_t>(index)].values; }
    double rowTime(int index) const { return rows_[static_cast<std::size_t>(index)].seconds; }
    int columns() const { return columns_; }
    double xStep() const { return xStep_; }
    double history() const { return history_; }
    // The seconds one row stands for: the time between the two newest rows (0 with fewer than two).
    double rowSeconds() const;
    // The first (oldest) row whose frames end at or after `seconds`, -1 when none does.
    int rowEndingAtOrAfter(double seconds) const;
    // Changes each time a row comes or the rows are cleared.
    unsigned long generation() const { return generation_; }

private:
    struct Row {
        double seconds;
        std::vector<float> values;
    };
    std::deque<Row> rows_;
    int columns_ = 0;
    double xStep_ = 0;
    double history_;
    unsigned long generation_ = 0;
};
