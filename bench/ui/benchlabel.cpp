// The run-time's label (see benchlabel.h).
#include "benchlabel.h"

#include <QEvent>
#include <QTextDocument>
#include <climits>

BenchLabel::BenchLabel(QWidget *parent) : QLabel(parent) {}

void BenchLabel::keepRoom()
{
    const bool plain = textFormat() == Qt::PlainText || (textFormat() == Qt::AutoText && !Qt::mightBeRichText(text()));
    if (wordWrap() || !plain) {
        letGo();
        return;
    }
    // One pass of the font's metrics, as cheap as the label's own size for a plain text.
    const QSize extent =
        fontMetrics().boundingRect(QRect(0, 0, INT_MAX / 2, INT_MAX / 2), Qt::TextExpandTabs, text()).size();
    if (held_ && extent.width() <= roomText_.width() && extent.height() <= roomText_.height())
        return;
    if (!held_) {
        ownMinimum_ = minimumSize();
        ownMaximum_ = maximumSize();
        roomText_ = QSize();
    }
    const QSize size = sizeHint().expandedTo(held_ ? minimumSize() : ownMinimum_).boundedTo(ownMaximum_);
    held_ = true;
    roomText_ = roomText_.expandedTo(extent);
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

void BenchLabel::changeEvent(QEvent *event)
{
    // A new font or style changes what every text needs: the label is laid out at its own size again.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        letGo();
    QLabel::changeEvent(event);
}
