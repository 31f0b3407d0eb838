// The run-time's label: a caption, or a text indicator the program writes to. An indicator keeps the room
// its texts have needed: once the program has set its text, the label holds a fixed size, the largest any
// of its texts so far needed, so a readout that changes on every display tick repaints itself alone
// instead of laying its whole panel out again (a widget of fixed size never invalidates its parent's
// layout).
#pragma once

#include <QLabel>
#include <QStringList>
#include <vector>

class BenchLabel : public QLabel {
    Q_OBJECT
    // Texts whose room the label holds from its first showing (the widest and tallest of them), so the
    // first of them it shows moves nothing around it.
    Q_PROPERTY(QStringList roomFor MEMBER roomFor_)
public:
    explicit BenchLabel(QWidget *parent = nullptr);

    // Holds room for the current text: the size is kept while the text fits within the widest and
    // tallest text shown since the room was taken, and grows when it does not. Word-wrapped and
    // rich-text labels keep their own sizes.
    void keepRoom();

protected:
    void changeEvent(QEvent *event) override;
    bool event(QEvent *event) override;

private:
    void letGo();
    QSize roomFor(const QString &text);


    QStringList roomFor_;
    bool held_ = false;
    QSize roomText_;  // the room (see roomFor) of the widest and tallest text the held size was made for
    QSize ownMinimum_;
    QSize ownMaximum_;
    std::vector<int> asciiAdvances_;  // in the current font, -1 until measured; empty until a text needs room
};
