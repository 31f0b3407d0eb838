// The run-time's label (see benchlabel.h).
#include "benchlabel.h"

#include <QEvent>
#include <QTextDocument>
#include <algorithm>
#include <climits>

BenchLabel::BenchLabel(QWidget *parent) : QLabel(parent) {}

// The room a plain text needs at most in the label's font: each line as wide as the advances of its
// characters added up (laid out, kerning only brings them closer), as many lines as it has. Read from the
// font's table character by character, it costs a small part of laying the text out, which the label does
// to paint it; the advances of ASCII characters, which readouts show tick after tick, are kept once read.
// Invalid for tabs and characters beyond the first plane.
QSize BenchLabel::roomFor(const QString &text)
{
    const QFontMetrics metrics = fontMetrics();
    if (asciiAdvances_.empty())
        asciiAdvances_.assign(128, -1);
    int widest = 0;
    int width = 0;
    int lines = 1;
    for (const QChar character : text) {
        const ushort code = character.unicode();
        if (character == '\n') {
            widest = std::max(widest, width);
            width = 0;
            lines++;
        } else if (character == '\t' || character.isSurrogate()) {
            return QSize();
        } else if (code < 128) {
            int &advance = asciiAdvances_[code];
            if (advance < 0)
                advance = metrics.horizontalAdvance(character);
            width += advance;
        } else {
            width += metrics.horizontalAdvance(character);
        }
    }
    return QSize(std::max(widest, width), lines * metrics.lineSpacing());
}

void BenchLabel::keepRoom()
{
    const QString shown = text();
    const bool plain = textFormat() == Qt::PlainText || (textFormat() == Qt::AutoText && !Qt::mightBeRichText(shown));
    const QSize room = plain && !wordWrap() ? roomFor(shown) : QSize();
    if (!room.isValid()) {
        letGo();
        return;
    }
    if (held_ && room.width() <= roomText_.width() && room.height() <= roomText_.height())
        return;
    if (!held_) {
        ownMinimum_ = minimumSize();
        ownMaximum_ = maximumSize();
        roomText_ = QSize(0, 0);
        for (const QString &reserved : roomFor_)
            roomText_ = roomText_.expandedTo(roomFor(reserved));
    }
    roomText_ = roomText_.expandedTo(room);
    // The label's own size for this text, grown by what the room holds beyond the text as laid out.
    const QSize laidOut =
        fontMetrics().boundingRect(QRect(0, 0, INT_MAX / 2, INT_MAX / 2), Qt::TextExpandTabs, shown).size();
    const QSize size = (sizeHint() + (roomText_ - laidOut).expandedTo(QSize(0, 0)))
                           .expandedTo(held_ ? minimumSize() : ownMinimum_)
                           .boundedTo(ownMaximum_);
    held_ = true;
    setFixedSize(size);
}

void BenchLabel::letGo()
{
    if (!held_)
        return;
    held_ = false;
    setMinimumSize(ownMinimum_);
    setMaximumSize(ownMaximum_);
}

bool BenchLabel::event(QEvent *event)
{
    const bool handled = QLabel::event(event);
    if (event->type() == QEvent::Polish && !roomFor_.isEmpty())  // the panel file's properties are set
        keepRoom();
    return handled;
}

void BenchLabel::changeEvent(QEvent *event)
{
    // A new font or style changes what every text needs: the label is laid out at its own size again.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
        asciiAdvances_.clear();
        letGo();
    }
    QLabel::changeEvent(event);
}
