#pragma once
// What the dock tree's files share: the widget over the site that draws the
// caption bars and takes the mouse, and the rectangle and caption helpers.
#include "e3/dock/DockTree.h"

#include "framework/Graphics.h"

#include <QEvent>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QToolTip>
#include <QWidget>

#include <algorithm>

namespace e3 {

using fw::TControl;
using fw::TPoint;
using fw::TRect;

namespace dock_tree {

// Coordinates along an orientation: x for side by side, y for stacked.
inline int32_t Start(const TRect& r, TDockOrientation o)
{
    return o == doHorizontal ? r.top : r.left;
}
inline int32_t End(const TRect& r, TDockOrientation o)
{
    return o == doHorizontal ? r.bottom : r.right;
}
inline void SetSpan(TRect& r, TDockOrientation o, int32_t begin, int32_t end)
{
    if (o == doHorizontal) {
        r.top = begin;
        r.bottom = end;
    } else {
        r.left = begin;
        r.right = end;
    }
}

inline QRect ToQRect(const TRect& r)
{
    return QRect(r.left, r.top, std::max(0, r.right - r.left), std::max(0, r.bottom - r.top));
}

enum class CaptionButton { close, restore };

// A caption button as the desktop draws one: a raised face with its glyph.
inline void DrawCaptionButton(QPainter& p, const QRect& r, CaptionButton kind)
{
    p.save();
    p.fillRect(r, fw::ToQColor(fw::clBtnFace));
    p.setPen(fw::ToQColor(fw::clBtnHighlight));
    p.drawLine(r.topLeft(), r.topRight());
    p.drawLine(r.topLeft(), r.bottomLeft());
    p.setPen(fw::ToQColor(fw::cl3DDkShadow));
    p.drawLine(r.bottomLeft(), r.bottomRight());
    p.drawLine(r.topRight(), r.bottomRight());
    p.setPen(fw::ToQColor(fw::clBtnShadow));
    p.drawLine(r.left() + 1, r.bottom() - 1, r.right() - 1, r.bottom() - 1);
    p.drawLine(r.right() - 1, r.top() + 1, r.right() - 1, r.bottom() - 1);
    p.setPen(fw::ToQColor(fw::clBtnText));
    const QRect g = r.adjusted(4, 3, -4, -4);
    if (kind == CaptionButton::close) {
        p.drawLine(g.topLeft(), g.bottomRight());
        p.drawLine(g.bottomLeft(), g.topRight());
    } else {
        // Two windows, one behind the other.
        const int s = std::max(2, g.width() - 2);
        p.drawRect(g.left() + 2, g.top(), s - 1, s - 1);
        p.fillRect(g.left(), g.top() + 2, s, s, fw::ToQColor(fw::clBtnFace));
        p.drawRect(g.left(), g.top() + 2, s - 1, s - 1);
    }
    p.restore();
}

} // namespace dock_tree

// --- the widget over the site --------------------------------------------------

// Lies under the docked controls and over the site's own drawing: it draws the
// caption bars and takes the mouse over them and over the splitters. Points
// elsewhere go on to the site.
class DockLayer final : public QWidget {
public:
    DockLayer(Tg3CustomDockTree& tree, QWidget* parent) : QWidget(parent), tree_(tree)
    {
        setMouseTracking(true);
        setAttribute(Qt::WA_NoSystemBackground);
    }

    // The place of the drag line while a splitter is dragged.
    bool lineShown = false;
    TRect line;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        tree_.PaintSite(painter);
        if (lineShown) {
            painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
            painter.fillRect(dock_tree::ToQRect(line), QBrush(Qt::white, Qt::Dense4Pattern));
        }
    }
    void mousePressEvent(QMouseEvent* e) override { Press(e, false); }
    void mouseDoubleClickEvent(QMouseEvent* e) override { Press(e, true); }
    void mouseMoveEvent(QMouseEvent* e) override
    {
        tree_.MouseMove(At(e));
        if (!tree_.Sizing() && !(e->buttons() & Qt::LeftButton))
            e->ignore();
    }
    void mouseReleaseEvent(QMouseEvent* e) override
    {
        if (e->button() == Qt::LeftButton)
            tree_.MouseUp(At(e));
    }
    bool event(QEvent* e) override
    {
        if (e->type() == QEvent::ToolTip) {
            auto* help = static_cast<QHelpEvent*>(e);
            int32_t ht = 0;
            TControl* control = tree_.HitTest({help->pos().x(), help->pos().y()}, ht);
            if (control && (ht == fw::htCaption || ht == fw::htClose))
                QToolTip::showText(help->globalPos(), QString::fromStdString(control->GetText()), this);
            else
                QToolTip::hideText();
            return true;
        }
        return QWidget::event(e);
    }
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        if (e->type() == QEvent::KeyPress && tree_.DockDragging() &&
            static_cast<QKeyEvent*>(e)->key() == Qt::Key_Escape) {
            tree_.CancelDockDrag();
            return true;
        }
        switch (e->type()) {
        case QEvent::ShowToParent:
        case QEvent::HideToParent: tree_.VisibilityChanged(watched); break;
        case QEvent::WindowTitleChange: update(); break;
        default: break;
        }
        return false;
    }

private:
    static TPoint At(const QMouseEvent* e)
    {
        const QPoint p = e->position().toPoint();
        return {p.x(), p.y()};
    }
    void Press(QMouseEvent* e, bool doubleClick)
    {
        if (e->button() != Qt::LeftButton || !tree_.MouseDown(At(e), doubleClick))
            e->ignore();
    }

    Tg3CustomDockTree& tree_;
};

} // namespace e3
