#pragma once
// The Qt window of the group box and the radio group: a group box that fills
// itself with its colour before the frame and the title. It paints what a
// background fill would, but stays transparent to Qt, which would otherwise
// cut every such box out of the region its parent paints (with many boxes on
// a form, a long list of rectangles to intersect for every widget painted).
#include <QGroupBox>
#include <QPainter>

namespace e3 {

class FilledGroupBox : public QGroupBox {
protected:
    void paintEvent(QPaintEvent* event) override
    {
        {
            QPainter painter(this);
            painter.fillRect(rect(), palette().brush(backgroundRole()));
        }
        QGroupBox::paintEvent(event);
    }
};

} // namespace e3
