/*
 * Paints the named pictures at run time with QPainter instead of loading them. NamedBitmap
 * upper-cases the name and hands it to one of four painters, each filling a new image and drawing
 * flat shapes on it. A name none of them knows gives a null QImage.
 */
#include "e3/common/NamedBitmaps.h"

#include "u3/StrLib.h"

#include <QPainter>
#include <QPolygon>

namespace e3 {

namespace {

// The sort arrows and the row marker.
QImage GridMark(const std::string& name)
{
    // An 11 by 11 transparent image, with antialiasing off so the triangle edges stay whole
    // pixels.
    QImage image(11, 11, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(64, 64, 64));
    if (name == "ASC")
        p.drawPolygon(QPolygon({QPoint(5, 2), QPoint(10, 8), QPoint(0, 8)}));
    else if (name == "DESC")
        p.drawPolygon(QPolygon({QPoint(0, 2), QPoint(10, 2), QPoint(5, 8)}));
    else
        p.drawPolygon(QPolygon({QPoint(2, 0), QPoint(8, 5), QPoint(2, 10)}));
    return image;
}

// The three states of an arrow button side by side: up, disabled, down.
QImage ArrowStrip(bool up)
{
    constexpr int size = NamedArrowButton;
    // The strip is 54 by 18. Its third cell is drawn one pixel right and down, so that cell's
    // glyph looks pushed in. For i = 2, x is 37 and y is 1.
    QImage image(3 * size, size, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setPen(Qt::NoPen);
    // Dark grey for up, mid grey for disabled, black for down, in cell order.
    const QColor colors[] = {QColor(32, 32, 32), QColor(128, 128, 128), QColor(0, 0, 0)};
    for (int i = 0; i < 3; ++i) {
        const int x = i * size + (i == 2 ? 1 : 0);
        const int y = i == 2 ? 1 : 0;
        p.setBrush(colors[i]);
        const QPolygon triangle = up ? QPolygon({QPoint(x + 5, y + 11), QPoint(x + 13, y + 11), QPoint(x + 9, y + 6)})
                                     : QPolygon({QPoint(x + 5, y + 7), QPoint(x + 13, y + 7), QPoint(x + 9, y + 12)});
        p.drawPolygon(triangle);
    }
    return image;
}

// The collection's buttons.
QImage ButtonGlyph(bool add)
{
    QImage image(16, 16, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(Qt::NoPen);
    if (add) {
        p.setBrush(QColor(0, 128, 0));
        // Two crossing green bars, each 2 pixels thick, form the plus; the delete glyph is a red
        // cross drawn with a 2-pixel pen.
        p.drawRect(7, 2, 2, 12);
        p.drawRect(2, 7, 12, 2);
    } else {
        p.setPen(QPen(QColor(192, 0, 0), 2));
        p.drawLine(3, 3, 12, 12);
        p.drawLine(12, 3, 3, 12);
    }
    return image;
}

// The tree's expanded and collapsed arrows: dark triangles on white, white
// being their transparent colour.
QImage StateArrow(bool down)
{
    QImage image(NamedStateArrow, NamedStateArrow, QImage::Format_ARGB32);
    // Filled with opaque white rather than transparent.
    image.fill(Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(64, 64, 64));
    const QPolygon triangle = down ? QPolygon({QPoint(4, 6), QPoint(12, 6), QPoint(8, 10)})
                                   : QPolygon({QPoint(6, 4), QPoint(10, 8), QPoint(6, 12)});
    p.drawPolygon(triangle);
    return image;
}

} // namespace

QImage NamedBitmap(const std::string& name)
{
    // Matching is on the upper-cased name, so "up_" becomes "UP_" and "asc" matches "ASC".
    const std::string upper = u3::UpperCase(name);
    if (upper == "ASC" || upper == "DESC" || upper == "RIGHT")
        return GridMark(upper);
    if (upper == "UP_" || upper == "DOWN_")
        return ArrowStrip(upper == "UP_");
    if (upper == "NEW" || upper == "DELETE")
        return ButtonGlyph(upper == "NEW");
    if (upper == "ARROWDOWN" || upper == "ARROWRIGHT")
        return StateArrow(upper == "ARROWDOWN");
    return {};
}

} // namespace e3
