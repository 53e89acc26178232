/*
 * Shows a picture in a graphic control, optionally centred, stretched or scaled to fit, with
 * optional colour-keyed transparency. TPicture holds a QImage and calls OnChange whenever it is
 * set. The control routes that call to PictureChanged, which rebuilds the shown copy, refits the
 * size under AutoSize and invalidates. Paint draws the shown copy into the rectangle that
 * PictureDestRect computes from the picture and client sizes.
 */
#include "e3/display/Image.h"

#include "framework/StandardProps.h"

#include <QPainter>

namespace e3 {

const fw::TClassInfo& TPicture::StaticClass()
{
    // TPicture adds no properties of its own.
    static const fw::TClassInfo info {"TPicture", &fw::TPersistent::StaticClass(), {}};
    return info;
}

void TPicture::SetImage(const QImage& image)
{
    // OnChange runs on every call, even when the image is the same.
    image_ = image;
    if (OnChange)
        OnChange();
}

// Finds where the picture goes in the client area. Stretch, or Proportional with a picture too
// large, scales it; Proportional keeps the aspect ratio, fitting the longer side first and then
// the other if it still overflows. A 200 by 100 picture in 105 by 105 with Proportional gets 105
// by 52, centred at (0, 26); a 50 by 50 picture stays 50 by 50, centred at (27, 27).
QRect PictureDestRect(int pictureWidth, int pictureHeight, int clientWidth, int clientHeight, bool stretch,
                      bool proportional, bool center)
{
    int w = pictureWidth, h = pictureHeight;
    if (stretch || (proportional && (w > clientWidth || h > clientHeight))) {
        // A picture with no width or height has no aspect ratio and is stretched to the client
        // instead.
        if (proportional && w > 0 && h > 0) {
            const double aspect = static_cast<double>(w) / h;
            if (w > h) {
                w = clientWidth;
                // Truncated toward zero: 105 / 2.0 gives 52.
                h = static_cast<int>(clientWidth / aspect);
                if (h > clientHeight) {
                    h = clientHeight;
                    w = static_cast<int>(clientHeight * aspect);
                }
            } else {
                h = clientHeight;
                w = static_cast<int>(clientHeight * aspect);
                if (w > clientWidth) {
                    w = clientWidth;
                    h = static_cast<int>(clientWidth / aspect);
                }
            }
        } else {
            w = clientWidth;
            h = clientHeight;
        }
    }
    int x = 0, y = 0;
    // Uncentred, the picture sits at the top left, and one larger than the client is cut at the
    // right and bottom.
    if (center) {
        x = (clientWidth - w) / 2;
        y = (clientHeight - h) / 2;
    }
    return QRect(x, y, w, h);
}

// ---------------------------------------------------------------------------

const fw::TClassInfo& Te3CustomImage::StaticClass()
{
    static const fw::TClassInfo info {"Te3CustomImage", &TGraphicControl::StaticClass(), {}};
    return info;
}

Te3CustomImage::Te3CustomImage(fw::TComponent* owner)
    : Te3Control(owner, {kHintWords, &Te3Image::StaticClass}, EnabledRule::plain)
    , picture_(std::make_unique<TPicture>())
{
    // Picture changes reach the control through this callback, which the destructor removes.
    picture_->OnChange = [this] { PictureChanged(); };
    // Default 105 by 105.
    SetBounds(0, 0, 105, 105);
}

Te3CustomImage::~Te3CustomImage()
{
    picture_->OnChange = nullptr;
}

void Te3CustomImage::SetPicture(TPicture* value)
{
    // Assign copies the given picture's contents; null clears the picture through SetImage, which
    // fires PictureChanged.
    if (value)
        picture_->Assign(*value);
    else
        picture_->SetImage(QImage());
}

void Te3CustomImage::SetCenter(bool value)
{
    center_ = value;
    Invalidate();
}

void Te3CustomImage::SetStretch(bool value)
{
    stretch_ = value;
    Invalidate();
}

void Te3CustomImage::SetProportional(bool value)
{
    proportional_ = value;
    Invalidate();
}

void Te3CustomImage::SetTransparent(bool value)
{
    if (value == transparent_)
        return;
    transparent_ = value;
    PrepareShown();
    Invalidate();
}

void Te3CustomImage::PictureChanged()
{
    PrepareShown();
    // Auto-sizing needs a picture and is held back while loading.
    if (GetAutoSize() && !picture_->Empty() && !HasState(fw::csLoading))
        AdjustAutoSize();
    Invalidate();
}

// A transparent bitmap leaves out every pixel of the colour of its bottom-left
// corner; pictures with an alpha channel keep their own.
void Te3CustomImage::PrepareShown()
{
    const QImage& image = picture_->Image();
    // Without transparency, with no image, or with its own alpha, the picture is shown as it is;
    // QImage assignment shares the pixels.
    if (!transparent_ || image.isNull() || image.hasAlphaChannel()) {
        shown_ = image;
        return;
    }
    // ARGB32 gives one QRgb per pixel that can be read and written in place; the key is read after
    // conversion, so it is fully opaque.
    shown_ = image.convertToFormat(QImage::Format_ARGB32);
    const QRgb key = shown_.pixel(0, shown_.height() - 1);
    // Every pixel equal to the key becomes 0, fully transparent.
    for (int y = 0; y < shown_.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(shown_.scanLine(y));
        for (int x = 0; x < shown_.width(); ++x)
            if (line[x] == key)
                line[x] = 0;
    }
}

QRect Te3CustomImage::DestRect() const
{
    // Uses the client size, not the outer bounds.
    return PictureDestRect(picture_->Width(), picture_->Height(), ClientWidth(), ClientHeight(), stretch_,
                           proportional_, center_);
}

void Te3CustomImage::Paint(QPainter& painter)
{
    // While designing, a dashed border marks the full bounds even when there is no picture.
    if (Designing()) {
        painter.setPen(QPen(Qt::black, 1, Qt::DashLine));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(0, 0, GetWidth() - 1, GetHeight() - 1);
    }
    if (shown_.isNull())
        return;
    // Smooth filtering only when scaling can happen; a Proportional picture that fits is still
    // drawn unscaled.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, stretch_ || proportional_);
    painter.drawImage(DestRect(), shown_);
}

void Te3CustomImage::AdjustAutoSize()
{
    // AutoSize makes the control the picture's size; an empty picture leaves the size unchanged.
    if (!picture_->Empty())
        SetBounds(GetLeft(), GetTop(), picture_->Width(), picture_->Height());
}

// ---------------------------------------------------------------------------

const fw::TClassInfo& Te3Image::StaticClass()
{
    using C = Te3Image;
    namespace sp = fw::std_props;
    // Te3Image offers the display properties; Te3_Image below adds layout, hint, mouse, drag and
    // dock properties, OnContextPopup, OnProgress and the factory.
    static const fw::TClassInfo info {
        "Te3Image",
        &Te3CustomImage::StaticClass(),
        fw::TRows<Te3Image> {
            fw::prop::Boolean("Center", &C::GetCenter, &C::SetCenter),
            sp::Enabled(),
            fw::prop::Boolean("IncrementalDisplay", &C::GetIncrementalDisplay, &C::SetIncrementalDisplay),
            fw::prop::Object("Picture", TPicture::StaticClass(), &C::GetPicture, &C::SetPicture),
            fw::prop::Boolean("Proportional", &C::GetProportional, &C::SetProportional),
            fw::prop::Boolean("Stretch", &C::GetStretch, &C::SetStretch),
            fw::prop::Boolean("Transparent", &C::GetTransparent, &C::SetTransparent),
            sp::Visible(),
        },
    };
    return info;
}

const fw::TClassInfo& Te3_Image::StaticClass()
{
    using C = Te3_Image;
    namespace sp = fw::std_props;
    static const fw::TClassInfo info {
        "Te3_Image",
        &Te3Image::StaticClass(),
        fw::TRows<Te3_Image> {
            sp::Align(),
            sp::Anchors(),
            sp::AutoSize(),
            sp::Constraints(),
            sp::Parent(),
            sp::ParentShowHint(),
            sp::ShowHint(),
            sp::DragMembers(),
            sp::PopupMenu(),
            sp::OnClick(),
            fw::prop::Event("OnContextPopup", fw::ContextPopupEventType, &C::OnContextPopup),
            sp::OnDblClick(),
            sp::MouseEvents(),
            fw::prop::Event("OnProgress", fw::ProgressEventType, &C::OnProgress),
            sp::DragEvents(),
            sp::DockEvents(),
        },
        fw::MakeFactory<Te3_Image>(),
    };
    return info;
}

} // namespace e3
