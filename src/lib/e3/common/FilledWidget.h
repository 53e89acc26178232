#pragma once
// A Qt widget that fills itself with its colour before it paints the rest.
// It paints what Qt's background fill would, but stays transparent to Qt,
// which would otherwise cut every such widget out of the region its parent
// paints: with many of them on a form that region becomes a long list of
// rectangles to work through for every widget painted.
#include <QPainter>
#include <QWidget>

namespace e3 {

template <class QtWidget = QWidget>
class Filled : public QtWidget {
public:
    using QtWidget::QtWidget;

protected:
    void paintEvent(QPaintEvent* event) override
    {
        {
            QPainter painter(this);
            painter.fillRect(this->rect(), this->palette().brush(this->backgroundRole()));
        }
        QtWidget::paintEvent(event);
    }
};

} // namespace e3
