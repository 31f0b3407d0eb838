// The run-time's group box. A readout that changes on every display tick is not opaque, so each change
// repaints the part of its group box beneath it too, and styles draw a group box's frame anew each time
// (Fusion loads its frame picture, measures the title and lays it out). The box keeps those small parts
// drawn once, as long as nothing that shapes it changes; a part covering more than a quarter of the box is
// drawn as usual.
#pragma once

#include <QGroupBox>
#include <QPixmap>
#include <vector>

class QStyleOptionGroupBox;

class BenchGroupBox : public QGroupBox {
    Q_OBJECT
public:
    explicit BenchGroupBox(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    // What the drawing depends on; the kept parts are dropped when it changes.
    struct Look {
        QSize size;
        int state = 0;
        int subControls = 0;
        int features = 0;
        int alignment = 0;
        int direction = 0;
        qint64 palette = 0;
        QString text;
        QString font;
        const void *style = nullptr;
        qreal pixelRatio = 1.0;
        bool operator==(const Look &other) const;
    };
    struct Part {
        QRect rect;
        QPixmap pixmap;
    };

    Look lookOf(const QStyleOptionGroupBox &option) const;
    QPixmap drawPart(const QStyleOptionGroupBox &option, const QRect &rect) const;

    Look look_;
    std::vector<Part> parts_;  // most recently used first
};
