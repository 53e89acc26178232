#pragma once
// The mandatory-field marker: a triangle in the control's top-right corner,
// drawn by an overlay widget after the control painted itself.
#include "framework/Control.h"

#include <QPointer>
#include <QWidget>

#include <array>
#include <cstdint>

namespace e3 {

// The three corners of the marker triangle in the top-right corner. The
// families differ only in how far the triangle stands in from the right edge
// and how far it is moved down from the bevel.
struct MarkerPlacement {
    int rightInset = 4;
    int topOffset = -1;
};
// Where the edit and the memo put it: further in under a sunken 3D border
// than under a flat one.
inline MarkerPlacement EditMarkerPlacement(bool ctl3D, int extraInset = 0)
{
    return ctl3D ? MarkerPlacement {4 + extraInset, -1} : MarkerPlacement {1 + extraInset, 0};
}
std::array<QPoint, 3> MarkerCorners(int controlWidth, int bevelWidth, int markerWidth, int markerHeight,
                                    MarkerPlacement placement);

inline constexpr fw::TColor MarkerDisabledColor = 8421504; // grey

// The mandatory-field marker, drawn over the control after it painted itself:
// a child widget covering the control that lets the mouse through.
class MandatoryMarker : public QWidget {
public:
    explicit MandatoryMarker(QWidget* control);

    bool GetShow() const { return show_; }
    void SetShow(bool value);
    int32_t GetWidth() const { return width_; }
    void SetWidth(int32_t value);
    int32_t GetHeight() const { return height_; }
    void SetHeight(int32_t value);
    fw::TColor GetColor() const { return color_; }
    void SetColor(fw::TColor value);

    // The control's state as far as the marker cares.
    void SetControlState(bool hasParent, bool enabled);
    void SetPlacement(int bevelWidth, MarkerPlacement placement);

    // What is drawn now: nothing when hidden, else the triangle in its colour.
    bool IsDrawn() const { return show_ && hasParent_; }
    fw::TColor DrawnColor() const { return enabled_ ? color_ : MarkerDisabledColor; }
    std::array<QPoint, 3> Corners() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void Refresh();

    bool show_ = false;
    int32_t width_ = 5;
    int32_t height_ = 5;
    fw::TColor color_ = fw::clRed;
    bool hasParent_ = false;
    bool enabled_ = true;
    int bevelWidth_ = 1;
    MarkerPlacement placement_;
};

// The marker's settings, with the overlay widget made only once there is a
// triangle to draw or someone asks for the widget: most controls never show a
// marker, and one more widget per control is a large share of building a form.
class LazyMandatoryMarker {
public:
    LazyMandatoryMarker(QWidget* control, int bevelWidth, MarkerPlacement placement);

    bool GetShow() const { return show_; }
    void SetShow(bool value);
    int32_t GetWidth() const { return width_; }
    void SetWidth(int32_t value);
    int32_t GetHeight() const { return height_; }
    void SetHeight(int32_t value);
    fw::TColor GetColor() const { return color_; }
    void SetColor(fw::TColor value);
    void SetControlState(bool hasParent, bool enabled);
    void SetPlacement(MarkerPlacement placement);
    // The control's bevel width, from which the triangle stands in.
    void SetBevelWidth(int bevelWidth);

    // The overlay, made now if there is none yet.
    MandatoryMarker& Widget() const;

private:
    void MakeWhenDrawn();

    QPointer<QWidget> control_;
    mutable QPointer<MandatoryMarker> widget_;
    bool show_ = false;
    int32_t width_ = 5;
    int32_t height_ = 5;
    fw::TColor color_ = fw::clRed;
    bool hasParent_ = false;
    bool enabled_ = true;
    int bevelWidth_;
    MarkerPlacement placement_;
};

} // namespace e3
