/*
 * Carries a window-less control on a plain Qt widget, Surface, that never takes focus. Surface
 * forwards paint, enter and leave events to its owner through fw::RunFromEventLoop. The control
 * repaints by scheduling an update of that widget, and does so after every colour, font or enabled
 * change it applies. Each event handler checks for an owner first.
 */
#include "e3/common/GraphicControl.h"

#include "e3/common/OwnedWidget.h"
#include "framework/ApplicationException.h"

#include <QPaintEvent>
#include <QPainter>

namespace e3 {

class TGraphicControl::Surface : public OwnedWidget<QWidget, TGraphicControl> {
public:
    explicit Surface(TGraphicControl* owner) : OwnedWidget(owner)
    {
        setFocusPolicy(Qt::NoFocus);
        // WA_Hover makes Qt repaint the widget when the mouse enters or leaves it.
        setAttribute(Qt::WA_Hover);
    }

protected:
    void paintEvent(QPaintEvent* e) override
    {
        if (!owner_)
            return;
        QPainter painter(this);
        // The control learns from the painter which part is to be painted.
        painter.setClipRegion(e->region());
        fw::RunFromEventLoop([&] { owner_->Paint(painter); });
    }

    void enterEvent(QEnterEvent* e) override
    {
        QWidget::enterEvent(e);
        if (owner_ && owner_->OnMouseEnter)
            fw::RunFromEventLoop([&] { owner_->OnMouseEnter(owner_); });
    }

    void leaveEvent(QEvent* e) override
    {
        QWidget::leaveEvent(e);
        if (owner_ && owner_->OnMouseLeave)
            fw::RunFromEventLoop([&] { owner_->OnMouseLeave(owner_); });
    }
};

const fw::TClassInfo& TGraphicControl::StaticClass()
{
    static const fw::TClassInfo info {"TGraphicControl", &fw::TControl::StaticClass(), {}};
    return info;
}

TGraphicControl::TGraphicControl(fw::TComponent* owner) : fw::TControl(owner), surface_(new Surface(this))
{
    LetColourWaitForParent();
    SetWidget(surface_);
}

TGraphicControl::~TGraphicControl()
{
    // The widget goes with the framework's part of the object, after ours.
    surface_->Disown();
}

void TGraphicControl::Invalidate()
{
    surface_->update();
}

void TGraphicControl::ApplyColor()
{
    fw::TControl::ApplyColor();
    Invalidate();
}

void TGraphicControl::ApplyFont()
{
    fw::TControl::ApplyFont();
    Invalidate();
}

void TGraphicControl::ApplyEnabled()
{
    fw::TControl::ApplyEnabled();
    Invalidate();
}

QColor InverseColor(const QColor& colour)
{
    // Alpha is not kept: (10, 200, 255) gives (245, 55, 0), fully opaque.
    return QColor(255 - colour.red(), 255 - colour.green(), 255 - colour.blue());
}

} // namespace e3
