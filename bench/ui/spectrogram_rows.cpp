// The rows a spectrogram shows (see spectrogram_rows.h).
#include "spectrogram_rows.h"

#include <algorithm>
#include <utility>

void SpectrogramRows::add(const double *values, int count, double xStep, double seconds)
{
    if (count < 1)
        return;
    // The first row after a clear comes here too, as columns_ is then 0 and count at least 1.
    if (count != columns_ || xStep != xStep_)
        clear();
    columns_ = count;
    xStep_ = xStep;
    // A row that has left the history gives its storage to the new one.
    Row row;
    // With a history of 10 s, a row at 25 s drops those before 15 s and keeps one at exactly 15 s.
    while (!rows_.empty() && rows_.front().seconds < seconds - history_) {
        row = std::move(rows_.front());
        rows_.pop_front();
    }
    row.seconds = seconds;
    row.values.assign(values, values + count);
    rows_.push_back(std::move(row));
    generation_++;
}

void SpectrogramRows::clear()
{
    // Swapping with an empty temporary frees the rows' storage as well as removing them.
    std::deque<Row>().swap(rows_);
    columns_ = 0;
    xStep_ = 0;
    generation_++;
}

double SpectrogramRows::rowSeconds() const
{
    if (rows_.size() < 2)
        return 0;
    return rows_.back().seconds - rows_[rows_.size() - 2].seconds;
}

int SpectrogramRows::rowEndingAtOrAfter(double seconds) const
{
    // The binary search needs times that never decrease, and add() appends without sorting. For
    // rows at 1, 2 and 3 s, 2.5 gives index 2 and 3.5 gives -1.
    const auto found = std::lower_bound(rows_.begin(), rows_.end(), seconds,
                                        [](const Row &row, double time) { return row.seconds < time; });
    return found == rows_.end() ? -1 : static_cast<int>(found - rows_.begin());
}
