// The run-time's group box (see benchgroupbox.h).
#include "benchgroupbox.h"

#include <QPaintEvent>
#include <QPainter>
#include <QStyleOptionGroupBox>
#include <algorithm>
#include <utility>

namespace {

// At most this many pictures stay in parts_, so the linear search in paintEvent stays short; a
// fifth distinct rectangle pushes out the least recently used one.
constexpr size_t kPartsKept = 4;

}  // namespace

// Each field that lookOf fills must be compared here too, or a change in it would leave outdated
// pictures in use.
bool BenchGroupBox::Look::operator==(const Look &other) const
{
    return size == other.size && state == other.state && subControls == other.subControls &&
           features == other.features && alignment == other.alignment && direction == other.direction &&
           palette == other.palette && text == other.text && font == other.font && style == other.style &&
           pixelRatio == other.pixelRatio;
}

BenchGroupBox::BenchGroupBox(QWidget *parent) : QGroupBox(parent) {}

BenchGroupBox::Look BenchGroupBox::lookOf(const QStyleOptionGroupBox &option) const
{
    Look look;
    look.size = option.rect.size();
    look.state = static_cast<int>(option.state);
    look.subControls = static_cast<int>(option.subControls);
    look.features = static_cast<int>(option.features);
    look.alignment = static_cast<int>(option.textAlignment);
    look.direction = static_cast<int>(option.direction);
    look.palette = option.palette.cacheKey();
    look.text = option.text;
    look.font = font().key();
    look.style = style();
    look.pixelRatio = devicePixelRatioF();
    return look;
}

QPixmap BenchGroupBox::drawPart(const QStyleOptionGroupBox &option, const QRect &rect) const
{
    // Sized in device pixels: a 100 by 20 part at a ratio of 1.5 takes 150 by 30.
    QPixmap pixmap(rect.size() * devicePixelRatioF());
    if (pixmap.isNull())
        return pixmap;
    pixmap.setDevicePixelRatio(devicePixelRatioF());
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    // What a painter on the box itself starts with.
    painter.setFont(font());
    painter.setPen(QPen(palette().brush(foregroundRole()), 1));
    painter.setBackground(palette().brush(backgroundRole()));
    // The style draws the whole box in the box's own coordinates. With a part at (40, 10), the
    // point (45, 12) lands at (5, 2) in the picture. The clip is set after the shift, so it takes
    // box coordinates as well.
    painter.translate(-rect.topLeft());
    painter.setClipRect(rect);
    style()->drawComplexControl(QStyle::CC_GroupBox, &option, &painter, this);
    return pixmap;
}

void BenchGroupBox::paintEvent(QPaintEvent *event)
{
    const QRect rect = event->rect();
    // A quarter of the area still counts as a part: in a 200 by 100 box, 100 by 50 gives 20000 on
    // both sides. 4LL makes the product 64-bit.
    const bool part = 4LL * rect.width() * rect.height() <= static_cast<long long>(width()) * height();
    if (!part || isCheckable()) {  // a checkable box's check box follows the mouse
        QGroupBox::paintEvent(event);
        return;
    }
    QStyleOptionGroupBox option;
    initStyleOption(&option);
    const Look look = lookOf(option);
    if (!(look == look_)) {
        look_ = look;
        parts_.clear();
    }
    // Only an identical rectangle matches; one lying inside a kept part is drawn anew.
    auto kept = std::find_if(parts_.begin(), parts_.end(), [&](const Part &p) { return p.rect == rect; });
    if (kept == parts_.end()) {
        QPixmap drawn = drawPart(option, rect);
        if (drawn.isNull()) {  // too large a part for a picture: drawn as usual
            QGroupBox::paintEvent(event);
            return;
        }
        if (parts_.size() == kPartsKept)
            parts_.pop_back();
        parts_.insert(parts_.begin(), Part{rect, std::move(drawn)});
    } else {
        // Moves the match to the front and keeps the others in order: A B C with C found becomes C
        // A B. Either branch thus leaves the wanted picture at front().
        std::rotate(parts_.begin(), kept, kept + 1);
    }
    QPainter(this).drawPixmap(rect.topLeft(), parts_.front().pixmap);
}
