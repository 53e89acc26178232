/*
 * Implements a navigation bar with three layouts: headers stacked above a scrolling area of icon
 * buttons (outlook and buttons panes), or a row of tab-like headers with separators over a
 * gradient (navigator). Each group is a TOutLookItem holding its header button, its navigator
 * separator and its icon buttons with captions; the icons of every group share one area panel,
 * each group in its own vertical band, and scrollOffset_ slides the open group's band into view.
 * Header clicks and icon releases go through Report, which marks the header current and raises
 * OnClickLookBar. Stacked headers are laid out by Arrange, navigator headers by ApplyAutoWidths
 * and NormaliseWidths, and SetBounds reuses their per-mille shares on resize. An engine drives the
 * bar through the underscore actions at the end, whose values are split with Field and read with
 * StrictInteger.
 */
#include "e3/bars/NavigationBar.h"

#include "e3/common/EngineImages.h"
#include "e3/common/NamedBitmaps.h"
#include "e3/common/PlainPanel.h"
#include "framework/ApplicationException.h"
#include "framework/Graphics.h"
#include "framework/StandardProps.h"
#include "u3/Exceptions.h"
#include "u3/StrLib.h"

#include <QContextMenuEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace e3 {

// Name tables behind the Style and AutoWidthStyle enum properties registered in
// Te3_NavigationBar::StaticClass.
const fw::TEnumType LookBarStyleType {"TLookBarStyle", {"lbsOutlookPane", "lbsButtonsPane", "lbsNavigator"}};
const fw::TEnumType AutoWidthStyleType {"TAutoWidthStyle", {"awsProportional", "awsEqual", "awsCaptionWidth"}};

namespace {

// Vertical distance between the bands of two groups in the area: group g's icons start at g * 2000
// before scrollOffset_ is added.
constexpr int32_t BandHeight = 2000;
// Side of a large icon button; a large row takes textOffset_ + 41 pixels, the icon plus one pixel
// above it, with the caption under it.
constexpr int32_t LargeIcon = 40;
// Side of a small icon button; a small row takes textOffset_ + 18 pixels, with the caption beside
// the icon.
constexpr int32_t SmallIcon = 18;
constexpr int32_t ArrowButton = NamedArrowButton;

// Turns an engine field into an int32_t, rejecting anything TryStrToInt64 cannot read after
// trimming, or a value outside the int32_t range, with EConvertError rather than truncating it.
int32_t StrictInteger(const std::string& text)
{
    int64_t value = 0;
    if (!u3::TryStrToInt64(u3::Trim(text), value) || value < INT32_MIN || value > INT32_MAX)
        throw u3::EConvertError("'" + text + "' is not a valid integer value");
    return static_cast<int32_t>(value);
}

// Picks field number index out of an engine action value through u3::ValueFieldDef, with an empty
// string given as its default.
std::string Field(const std::string& value, int index)
{
    return u3::ValueFieldDef(value, index, "");
}

// Nearest integer, halves to even.
int32_t RoundEven(double value)
{
    // std::nearbyint follows the current rounding mode, which under the default gives 2.5 -> 2,
    // 3.5 -> 4 and 92.685 -> 93.
    return static_cast<int32_t>(std::nearbyint(value));
}

} // namespace

// The bar's own window: the navigator draws its gradient here, and the
// icon-size menu opens here.
class Te3CustomNavigationBar::Surface : public OwnedWidget<QWidget, Te3CustomNavigationBar> {
public:
    using OwnedWidget::OwnedWidget;

protected:
    // The guarded owner may be gone while Qt still delivers a paint event; then nothing is drawn.
    void paintEvent(QPaintEvent*) override
    {
        if (!owner_)
            return;
        QPainter painter(this);
        owner_->Paint(painter);
    }

    // The Small Icon / Large Icon menu only appears once the engine has added an icon button, as
    // AddIconButton sets engineFed_.
    void contextMenuEvent(QContextMenuEvent* event) override
    {
        if (owner_ && owner_->engineFed_)
            owner_->iconMenu_->popup(event->globalPos());
    }
};

// The caption under an icon button, with a one-pixel shadow. A left press
// clicks the button; the release then counts as the button's.
class Te3CustomNavigationBar::Caption : public QLabel {
public:
    // Both guards are checked before every forward, so a caption that outlives its button or bar
    // ignores mouse events.
    Caption(Te3CustomNavigationBar* bar, Te3ColorSpeedButton* button, QWidget* parent)
        : QLabel(parent)
        , bar_(bar)
        , button_(button)
    {
    }

    void SetShadow(QColor text, QColor shadow)
    {
        text_ = text;
        shadow_ = shadow;
        update();
    }

protected:
    // The shadow is drawn one pixel right and down first and the text over it; AddIconButton
    // widens and heightens the label by one pixel so the shadow is not clipped.
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setFont(font());
        p.setPen(shadow_);
        p.drawText(rect().translated(1, 1), Qt::AlignLeft | Qt::AlignTop, text());
        p.setPen(text_);
        p.drawText(rect(), Qt::AlignLeft | Qt::AlignTop, text());
    }

    // The click is run through RunFromEventLoop, and only for the left button; other buttons still
    // reach mouseReleaseEvent below.
    void mousePressEvent(QMouseEvent* event) override
    {
        if (event->button() == Qt::LeftButton && button_)
            fw::RunFromEventLoop([&] { button_->Click(); });
    }

    // Any release over the caption is reported as a release of its icon button, whichever mouse
    // button it was.
    void mouseReleaseEvent(QMouseEvent*) override
    {
        if (button_ && bar_)
            fw::RunFromEventLoop([&] { bar_->IconReleased(button_.get()); });
    }

    // Hovering the caption lights its button as if the pointer were over the button itself.
    void enterEvent(QEnterEvent*) override
    {
        if (button_)
            button_->MouseEntered();
    }

    void leaveEvent(QEvent*) override
    {
        if (button_)
            button_->MouseLeft();
    }

private:
    fw::Guard<Te3CustomNavigationBar> bar_;
    fw::Guard<Te3ColorSpeedButton> button_;
    QColor text_ = Qt::white;
    QColor shadow_ = Qt::black;
};

const fw::TClassInfo& TOutLookItem::StaticClass()
{
    using C = TOutLookItem;
    // MainButton is published read only: it has a getter and no setter.
    static const fw::TClassInfo info {
        "TOutLookItem",
        &fw::TPersistent::StaticClass(),
        fw::TRows<TOutLookItem> {
            fw::prop::Object("MainButton", Te3ColorSpeedButton::StaticClass(), &C::GetMainButton, nullptr)},
    };
    return info;
}

// ---------------------------------------------------------------------------

const fw::TClassInfo& Te3CustomNavigationBar::StaticClass()
{
    static const fw::TClassInfo info {"Te3CustomNavigationBar", &fw::TWinControl::StaticClass(), {}};
    return info;
}

// The surface is the bar's own window and the area panel holds the icons and the two scroll
// arrows; the context menu is parented to the surface.
Te3CustomNavigationBar::Te3CustomNavigationBar(fw::TComponent* owner)
    : Te3Control(owner, {kHintWords, &Te3NavigationBar::StaticClass}, EnabledRule::plain)
    , surface_(new Surface(this))
    , area_(new TPlainPanel(this))
    , up_(new Te3ColorSpeedButton(this))
    , down_(new Te3ColorSpeedButton(this))
    , iconMenu_(new QMenu(surface_))
{
    OwnWidget(surface_);
    SetBounds(0, 0, 185, 41);
    area_->SetParent(this);
    // Both arrows are built the same way: three glyph states, hidden until PlaceArrows finds icons
    // to scroll to.
    for (auto [button, name, upwards] : {std::tuple {up_, "BtnUp", true}, std::tuple {down_, "BtnDown", false}}) {
        button->SetName(name);
        button->SetParent(area_);
        button->SetBounds(0, 0, ArrowButton, ArrowButton);
        button->AssignGlyph(NamedBitmap(upwards ? "up_" : "down_"));
        button->SetNumGlyphs(3);
        button->SetVisible(false);
    }
    up_->OnClick = [this](fw::TObject*) { ScrollUp(); };
    down_->OnClick = [this](fw::TObject*) { ScrollDown(); };
    // SetSmallIcons reads the menu's actions by position, so Small Icon must stay first and Large
    // Icon second.
    QAction* small = iconMenu_->addAction(QStringLiteral("Small Icon"));
    QAction* large = iconMenu_->addAction(QStringLiteral("Large Icon"));
    small->setCheckable(true);
    large->setCheckable(true);
    large->setChecked(true);
    // The size change is deferred through RunFromEventLoop rather than run inside the menu's
    // signal.
    QObject::connect(small, &QAction::triggered, surface_,
                     [this] { fw::RunFromEventLoop([this] { SetSmallIcons(true); }); });
    QObject::connect(large, &QAction::triggered, surface_,
                     [this] { fw::RunFromEventLoop([this] { SetSmallIcons(false); }); });
    // SetBounds compares against these to tell which dimension changed.
    savedWidth_ = GetWidth();
    savedHeight_ = GetHeight();
    SetCtl3D(false);
    SetParentCtl3D(false);
}

TOutLookItem* Te3CustomNavigationBar::GetItem(int32_t index) const
{
    // Throws EListError for an index outside 0..GroupCount()-1 instead of returning null.
    CheckGroup(index);
    return groups_[static_cast<size_t>(index)].get();
}

void Te3CustomNavigationBar::CheckGroup(int32_t group) const
{
    if (group < 0 || group >= GroupCount())
        throw u3::EListError(group);
}

// Height taken by all headers above the area. Buttons pane: 1 plus gap + pitch per group, e.g.
// three groups with gap 2 and pitch 25 give 1 + 3*27 = 82, the same sum Arrange stacks. Other
// styles: count * pitch.
int32_t Te3CustomNavigationBar::TotalHeaderHeight() const
{
    if (style_ == lbsButtonsPane) {
        int32_t total = 1;
        for (const auto& g : groups_)
            total += g->gap_ + headerPitch_;
        return total;
    }
    return GroupCount() * headerPitch_;
}

// index is clamped into 0..GroupCount(), so any value inserts; the caption becomes the header's
// text and gap the space after the header.
void Te3CustomNavigationBar::AddGroup(int32_t index, const std::string& caption, int32_t gap)
{
    auto item = std::make_unique<TOutLookItem>();
    item->gap_ = gap;
    auto* header = new Te3ColorSpeedButton(this);
    item->mainButton_ = header;
    header->SetParent(this);
    header->SetText(caption);
    header->SetColor(GetColor());
    header->SetGrayedInactive(true);
    header->SetPressedColor(selectedColor_);
    header->SetSpacing(4);
    header->SetMargin(-1);
    header->SetLayout(blGlyphLeft);
    const bool first = groups_.empty();
    // A navigator header spans the bar's height with one pixel spare on each side, and the
    // separator panel gap pixels wide follows it.
    if (style_ == lbsNavigator) {
        header->SetFlat(true);
        header->SetTransparent(true);
        header->SetBounds(header->GetLeft(), -1, header->GetWidth(), GetHeight() + 2);
        auto* separator = new TPlainPanel(this);
        separator->SetParent(this);
        item->separator_ = separator;
        // A provisional place, replaced by ApplyAutoWidths further down: with ClientWidth 185 and
        // one group already present, 185 / 2 = 92.5 rounds to 92.
        const int32_t left =
            RoundEven(static_cast<double>(ClientWidth()) / (GroupCount() + 1)) + header->GetLeft() - gap + 1;
        separator->SetBounds(left, -1, gap, GetHeight() + 2);
    } else if (style_ == lbsButtonsPane) {
        header->SetBounds(1, header->GetTop(), GetWidth() - 2, heightButtons_);
    } else {
        header->SetBounds(0, header->GetTop(), GetWidth(), heightButtons_);
    }
    // In the pane and navigator styles the headers share group index 1 and the first header added
    // starts pressed and bold.
    if (style_ != lbsOutlookPane) {
        header->SetGroupIndex(1);
        header->SetGrayedInactive(false);
        header->SetMarkDropDown(false);
        if (first) {
            header->SetDown(true);
            MakeCurrent(header);
        }
    }
    // The header is passed to HeaderClicked, which finds its current index, so the handler stays
    // right after inserts and deletes.
    header->OnClick = [this, header](fw::TObject*) { HeaderClicked(header); };
    index = std::clamp(index, 0, GroupCount());
    // The band is fixed from the insert position here, and again from the group index when the
    // group's first icon is added.
    item->bandTop_ = index * BandHeight;
    groups_.insert(groups_.begin() + index, std::move(item));
    // All headers share one pitch, taken from the header just built; in the navigator it is the
    // bar's height minus 2.
    headerPitch_ = header->GetHeight();
    if (style_ == lbsNavigator) {
        headerPitch_ = GetHeight() - 2;
        // The header goes below its siblings so the separators stay on top of the overlap.
        header->Widget()->lower();
        ApplyAutoWidths();
        // The navigator shows no icon area, so the area panel is shrunk to nothing.
        area_->SetBounds(area_->GetLeft(), area_->GetTop(), 0, 0);
    } else {
        area_->SetBounds(area_->GetLeft(), area_->GetTop(), GetWidth(), GetHeight() - TotalHeaderHeight());
    }
    Arrange();
}

void Te3CustomNavigationBar::FreeGroup(TOutLookItem& item)
{
    // The group's icon buttons and captions go with it. An engine reply may
    // free a group from inside a click of its own buttons: they are released,
    // not deleted on the spot.
    for (const auto& icon : item.buttons_) {
        // deleteLater lets a caption that is still inside its own mouse event return before Qt
        // deletes it.
        icon.caption->hide();
        icon.caption->deleteLater();
        // Handlers are cleared so a late event on a released button no longer reaches the bar.
        icon.button->OnMouseUp = nullptr;
        icon.button->Release();
    }
    item.buttons_.clear();
    // current_ is cleared so MakeCurrent never changes the font of a released header.
    if (current_ == item.mainButton_)
        current_ = nullptr;
    item.mainButton_->OnClick = nullptr;
    item.mainButton_->Release();
    if (item.separator_)
        item.separator_->Release();
}

void Te3CustomNavigationBar::DeleteGroup(int32_t index)
{
    // An index out of range is ignored here, unlike GetItem and OpenGroup, which throw.
    if (index < 0 || index >= GroupCount())
        return;
    FreeGroup(*groups_[static_cast<size_t>(index)]);
    groups_.erase(groups_.begin() + index);
    ApplyAutoWidths();
    if (style_ != lbsNavigator)
        area_->SetBounds(area_->GetLeft(), area_->GetTop(), GetWidth(), GetHeight() - TotalHeaderHeight());
    Arrange();
    surface_->update();
    // The first remaining group is opened, which also raises OnClickLookBar with (0, -1).
    if (!groups_.empty())
        OpenGroup(0, nullptr);
}

void Te3CustomNavigationBar::ClearGroups()
{
    for (auto& item : groups_)
        FreeGroup(*item);
    groups_.clear();
    // After this PlaceArrows sees no groups and hides both arrows.
    active_ = 0;
    current_ = nullptr;
    scrollOffset_ = 0;
    PlaceArrows();
    surface_->update();
}

// Both images are kept with the icon, so SetSmallIcons can swap glyphs without the engine.
void Te3CustomNavigationBar::AddIconButton(int32_t group, const std::string& caption, const QImage& large,
                                           const QImage& small)
{
    CheckGroup(group);
    TOutLookItem& item = *groups_[static_cast<size_t>(group)];
    engineFed_ = true;
    auto* button = new Te3ColorSpeedButton(this);
    button->SetParent(area_);
    button->AssignGlyph(smallIcons_ ? small : large);
    button->SetNumGlyphs(0);
    button->SetGrayedInactive(false);
    button->SetTransparent(true);
    button->SetFlat(true);
    // The button's own mouse-up reports its release; a release on the caption goes through the
    // same IconReleased.
    button->OnMouseUp = [this, button](fw::TObject*, fw::TMouseButton, fw::TShiftState, int32_t, int32_t) {
        IconReleased(button);
    };
    auto* label = new Caption(this, button, area_->Widget());
    label->setFont(area_->Widget()->font());
    label->setText(QString::fromStdString(caption));
    // The buttons pane draws black text with a white shadow; the other styles draw white on black.
    label->SetShadow(style_ == lbsButtonsPane ? Qt::black : Qt::white,
                     style_ == lbsButtonsPane ? Qt::white : Qt::black);
    label->adjustSize();
    label->resize(label->width() + 1, label->height() + 1);
    label->show();
    // The band is reset from the group's current index when its first icon arrives.
    if (item.buttons_.empty())
        item.bandTop_ = group * BandHeight;
    item.buttons_.push_back({button, label, small, large});
    // The row pitch follows the font height of the newest caption, e.g. 16 + 41 = 57 for large
    // icons.
    textOffset_ = QFontMetrics(label->font()).height();
    itemPitch_ = textOffset_ + (smallIcons_ ? SmallIcon : LargeIcon + 1);
    PlaceIcon(item, item.buttons_.size() - 1);
    // Raised again so the new icon and caption do not cover the arrows.
    up_->Widget()->raise();
    down_->Widget()->raise();
}

// Row top = band top + j * pitch + scroll offset; for group 1, icon 2, pitch 57 and offset -2000
// it is 2000 + 114 - 2000 = 114, so only the open group's band comes near the top of the area.
void Te3CustomNavigationBar::PlaceIcon(const TOutLookItem& item, size_t j)
{
    const auto& icon = item.buttons_[j];
    const int32_t t = item.bandTop_ + static_cast<int32_t>(j) * itemPitch_ + scrollOffset_;
    const int32_t areaWidth = area_->GetWidth();
    if (smallIcons_) {
        icon.button->SetBounds(1, t + 1, SmallIcon, SmallIcon);
        // The small caption starts right of the 18-pixel icon and is centred on it vertically by
        // (18 - textOffset_) / 2.
        icon.caption->move(21, t + (SmallIcon - textOffset_) / 2 + 1);
    } else {
        // The large icon is centred across the area, its caption centred under it.
        icon.button->SetBounds((areaWidth - LargeIcon) / 2, t + 1, LargeIcon, LargeIcon);
        icon.caption->move((areaWidth - icon.caption->width()) / 2, t + LargeIcon + 1);
    }
}

void Te3CustomNavigationBar::PlaceIcons()
{
    for (const auto& item : groups_)
        for (size_t j = 0; j < item->buttons_.size(); ++j)
            PlaceIcon(*item, j);
}

void Te3CustomNavigationBar::SetSmallIcons(bool value)
{
    smallIcons_ = value;
    // Position 0 is Small Icon and position 1 Large Icon, as built in the constructor.
    const QList<QAction*> actions = iconMenu_->actions();
    actions[0]->setChecked(value);
    actions[1]->setChecked(!value);
    itemPitch_ = textOffset_ + (value ? SmallIcon : LargeIcon + 1);
    if (!groups_.empty() && active_ < GroupCount()) {
        const TOutLookItem& open = *groups_[static_cast<size_t>(active_)];
        // The offset is recomputed with the new pitch so the open group's first visible icon stays
        // at the top: firstVisible_ 2, pitch 36, band 2000 give -2072.
        scrollOffset_ = -(open.bandTop_ + open.firstVisible_ * itemPitch_);
    }
    for (const auto& item : groups_)
        for (const auto& icon : item->buttons_)
            icon.button->AssignGlyph(value ? icon.small : icon.large);
    PlaceIcons();
    Arrange();
}

void Te3CustomNavigationBar::Arrange()
{
    // The navigator lays out its headers in ApplyAutoWidths and has no icon area, so nothing is
    // done here for it.
    if (style_ == lbsNavigator || groups_.empty())
        return;
    const int32_t count = GroupCount();
    if (style_ == lbsButtonsPane) {
        int32_t sum = 0;
        for (const auto& item : groups_) {
            Te3ColorSpeedButton* h = item->mainButton_;
            // Headers are stacked from y = 1 with each group's gap below its header, and the area
            // starts after the last one.
            h->SetBounds(h->GetLeft(), sum + 1, h->GetWidth(), h->GetHeight());
            sum += item->gap_ + headerPitch_;
        }
        area_->SetBounds(0, sum + 1, area_->GetWidth(), area_->GetHeight());
    } else {
        for (int32_t i = 0; i < count; ++i) {
            Te3ColorSpeedButton* h = groups_[static_cast<size_t>(i)]->mainButton_;
            // Headers up to the open group sit at the top, the rest at the bottom: four groups,
            // active 1, pitch 25, height 300 give tops 0, 25, 250, 275 and the area at 50.
            const int32_t top = i <= active_ ? i * headerPitch_ : GetHeight() - headerPitch_ * (count - i);
            h->SetBounds(h->GetLeft(), top, h->GetWidth(), h->GetHeight());
        }
        area_->SetBounds(0, (active_ + 1) * headerPitch_, area_->GetWidth(), area_->GetHeight());
    }
    PlaceArrows();
}

void Te3CustomNavigationBar::PlaceArrows()
{
    // Both arrows sit 5 pixels in from the right edge; the down arrow is set a header pitch above
    // the area's bottom.
    const int32_t left = GetWidth() - ArrowButton - 5;
    up_->SetBounds(left, 5, ArrowButton, ArrowButton);
    down_->SetBounds(left, area_->GetHeight() - headerPitch_ - 5, ArrowButton, ArrowButton);
    if (groups_.empty() || active_ >= GroupCount()) {
        up_->SetVisible(false);
        down_->SetVisible(false);
        return;
    }
    const TOutLookItem& open = *groups_[static_cast<size_t>(active_)];
    // Up shows once the open group has scrolled; down while its remaining icons are taller than
    // the area, e.g. 6 icons, first visible 1, pitch 57: 285 > 200.
    up_->SetVisible(open.firstVisible_ > 0);
    down_->SetVisible(area_->GetHeight() < (open.ButtonCount() - open.firstVisible_) * itemPitch_);
    up_->Widget()->raise();
    down_->Widget()->raise();
}

// Runs from the down arrow, which PlaceArrows shows only while icons remain below the area; the
// step is one row.
void Te3CustomNavigationBar::ScrollDown()
{
    if (groups_.empty() || active_ >= GroupCount())
        return;
    ++groups_[static_cast<size_t>(active_)]->firstVisible_;
    scrollOffset_ -= itemPitch_;
    PlaceIcons();
    PlaceArrows();
}

// Runs from the up arrow, which PlaceArrows shows only while firstVisible_ is above zero.
void Te3CustomNavigationBar::ScrollUp()
{
    if (groups_.empty() || active_ >= GroupCount())
        return;
    --groups_[static_cast<size_t>(active_)]->firstVisible_;
    scrollOffset_ += itemPitch_;
    PlaceIcons();
    PlaceArrows();
}

// Only the current header is bold; its bit is cleared before another header gets it.
void Te3CustomNavigationBar::MakeCurrent(Te3ColorSpeedButton* header)
{
    if (current_ && current_ != header)
        current_->GetFont()->SetStyle(current_->GetFont()->GetStyle() & ~(1u << fw::fsBold));
    current_ = header;
    if (header)
        header->GetFont()->SetStyle(header->GetFont()->GetStyle() | (1u << fw::fsBold));
    // Caption widths depend on boldness, so the caption-width layout is redone when the bold
    // header changes.
    if (autoWidth_ == awsCaptionWidth)
        ApplyAutoWidths();
}

// Throws EListError for an unknown group. A null clickedHeader marks a call from code or the
// engine, not a click.
void Te3CustomNavigationBar::OpenGroup(int32_t group, Te3ColorSpeedButton* clickedHeader)
{
    CheckGroup(group);
    active_ = group;
    TOutLookItem& item = *groups_[static_cast<size_t>(group)];
    // A click has already pressed its header; an engine open must press it in the styles where
    // headers stay down.
    if (!clickedHeader && (style_ == lbsButtonsPane || style_ == lbsNavigator))
        item.mainButton_->SetDown(true);
    // The group's remembered scroll position is restored: band 2000 and firstVisible_ 1 at pitch
    // 57 give -2057.
    scrollOffset_ = -(item.firstVisible_ * itemPitch_ + item.bandTop_);
    PlaceIcons();
    Arrange();
    PlaceArrows();
    if (clickedHeader && clickedHeader->CanFocus())
        clickedHeader->SetFocus();
    // -1 means no icon was involved.
    Report(group, -1);
}

void Te3CustomNavigationBar::HeaderClicked(Te3ColorSpeedButton* header)
{
    for (int32_t i = 0; i < GroupCount(); ++i)
        if (groups_[static_cast<size_t>(i)]->mainButton_ == header) {
            OpenGroup(i, header);
            return;
        }
    // A header not found among the groups still raises the event, with (-1, -1).
    Report(-1, -1);
}

void Te3CustomNavigationBar::IconReleased(Te3ColorSpeedButton* button)
{
    if (active_ < 0 || active_ >= GroupCount())
        return;
    const auto& buttons = groups_[static_cast<size_t>(active_)]->buttons_;
    for (size_t j = 0; j < buttons.size(); ++j)
        if (buttons[j].button == button) {
            Report(active_, static_cast<int32_t>(j));
            return;
        }
    // A button that is not the open group's reports nothing.
}

// Only a valid group becomes current; the event is raised whatever the indexes are, as long as a
// handler is set.
void Te3CustomNavigationBar::Report(int32_t group, int32_t button)
{
    if (group >= 0 && group < GroupCount())
        MakeCurrent(groups_[static_cast<size_t>(group)]->mainButton_);
    if (OnClickLookBar)
        OnClickLookBar(this, group, button);
}

void Te3CustomNavigationBar::ApplyAutoWidths()
{
    if (style_ != lbsNavigator || groups_.empty())
        return;
    // Widths are measured in the bar's own font, not the header's.
    const QFontMetrics metrics(GetFont()->ToQFont());
    int32_t running = 0;
    switch (autoWidth_) {
    case awsProportional:
        for (const auto& item : groups_) {
            Te3ColorSpeedButton* h = item->mainButton_;
            const QString caption = QString::fromStdString(h->GetText());
            const int32_t glyph = h->GetGlyph() && !h->GetGlyph()->Empty() ? h->GetGlyph()->Image().width() : 0;
            // A proportional width is the caption padded by the width of a W on each side, plus
            // the glyph's width if any and the spacing; NormaliseWidths then scales all of them to
            // the bar.
            const int32_t w =
                metrics.horizontalAdvance(QLatin1Char('W') + caption + QLatin1Char('W')) + glyph + h->GetSpacing();
            // Each header starts one pixel left of its slot and is two pixels wider, overlapping
            // its neighbours' separators.
            h->SetBounds(running - 1, h->GetTop(), w + 2, h->GetHeight());
            item->separator_->SetBounds(running + w, item->separator_->GetTop(), item->gap_,
                                        item->separator_->GetHeight());
            running += w + item->gap_;
        }
        NormaliseWidths();
        break;
    case awsEqual: {
        // Equal slots: 185 pixels over 3 groups give 61 each, the rounding remainder being settled
        // by NormaliseWidths.
        const int32_t a = GetWidth() / GroupCount();
        for (const auto& item : groups_) {
            Te3ColorSpeedButton* h = item->mainButton_;
            h->SetBounds(running - 1, h->GetTop(), a + 2, h->GetHeight());
            item->separator_->SetBounds(running + a, item->separator_->GetTop(), item->gap_,
                                        item->separator_->GetHeight());
            running += a + item->gap_;
        }
        NormaliseWidths();
        break;
    }
    case awsCaptionWidth:
        for (const auto& item : groups_) {
            Te3ColorSpeedButton* h = item->mainButton_;
            QFont font = GetFont()->ToQFont();
            // The open header is measured bold, as MakeCurrent draws it.
            font.setBold(h == current_);
            // The caption-width style is not normalised: headers keep their text widths and need
            // not fill the bar.
            const int32_t width = QFontMetrics(font).horizontalAdvance(QString::fromStdString(h->GetText())) +
                captionMargin_ + h->GetSpacing() + 22;
            h->SetBounds(running - 1, h->GetTop(), width + 2, h->GetHeight());
            item->separator_->SetBounds(running + width, item->separator_->GetTop(), item->gap_,
                                        item->separator_->GetHeight());
            running += item->gap_ + width;
        }
        break;
    }
}

// Turns the raw widths into per-mille shares of their sum, stored in share_ for SetBounds, and
// gives the last header whatever width remains so the row ends at the bar's edge.
void Te3CustomNavigationBar::NormaliseWidths()
{
    int64_t sum = 0;
    for (const auto& item : groups_)
        sum += item->mainButton_->GetWidth() + item->gap_ - 2;
    // With no positive total there is nothing to scale by, and the widths stay as they are.
    if (sum <= 0)
        return;
    int32_t running = 0;
    const int32_t barWidth = GetWidth();
    for (size_t i = 0; i < groups_.size(); ++i) {
        TOutLookItem& item = *groups_[i];
        Te3ColorSpeedButton* h = item.mainButton_;
        const int32_t hw = h->GetWidth();
        int32_t width = 0;
        if (i + 1 == groups_.size()) {
            // Two headers of width 100 and gap 4 give sum 204; the first gets share 102*1000/204 +
            // 1 = 501 and width round(501*185/1000) - 4 + 2 = 91, and the last gets share
            // 98000/204 + 1 = 481.
            item.share_ = static_cast<int32_t>((static_cast<int64_t>(hw) * 1000 - 2000) / sum) + 1;
            // With the first header at -1 and 91 wide and its separator at 89 and 4 wide, running
            // is 93 and the last width 185 - 93 + 3 = 95.
            width = barWidth - running + 3;
        } else {
            item.share_ = static_cast<int32_t>(static_cast<int64_t>(hw + item.gap_ - 2) * 1000 / sum) + 1;
            width = RoundEven(static_cast<double>(item.share_) * barWidth / 1000) - item.gap_ + 2;
        }
        h->SetBounds(running - 1, h->GetTop(), width, h->GetHeight());
        item.separator_->SetBounds(h->GetLeft() + h->GetWidth() - 1, item.separator_->GetTop(), item.gap_,
                                   item.separator_->GetHeight());
        running = item.separator_->GetLeft() + item.separator_->GetWidth();
        // Lowered so the following separator, placed one pixel into this header, is drawn above
        // it.
        h->Widget()->lower();
    }
}

void Te3CustomNavigationBar::SetBounds(int32_t left, int32_t top, int32_t width, int32_t height)
{
    fw::TWinControl::SetBounds(left, top, width, height);
    // Until the area panel exists only the base bounds apply.
    if (!area_)
        return;
    const bool changed = width != savedWidth_ || height != savedHeight_;
    // Without groups, or without a size change, only the remembered size is updated.
    if (groups_.empty() || !changed) {
        savedWidth_ = width;
        savedHeight_ = height;
        return;
    }
    if (style_ != lbsNavigator) {
        if (height != savedHeight_)
            area_->SetBounds(area_->GetLeft(), area_->GetTop(), area_->GetWidth(), height - TotalHeaderHeight());
        if (width != savedWidth_) {
            area_->SetBounds(area_->GetLeft(), area_->GetTop(), width, area_->GetHeight());
            for (const auto& item : groups_) {
                Te3ColorSpeedButton* h = item->mainButton_;
                h->SetBounds(h->GetLeft(), h->GetTop(), style_ == lbsButtonsPane ? width - 2 : width, h->GetHeight());
            }
            // Small icons sit at fixed left positions; only large ones are centred on the area's
            // width.
            if (!smallIcons_)
                PlaceIcons();
        }
        Arrange();
    } else if (autoWidth_ != awsCaptionWidth) {
        int32_t running = 0;
        for (size_t i = 0; i < groups_.size(); ++i) {
            TOutLookItem& item = *groups_[i];
            Te3ColorSpeedButton* h = item.mainButton_;
            // A header with no share yet, because NormaliseWidths never ran for it, gets one from
            // its width against the old bar width.
            if (item.share_ == 0 && savedWidth_ > 0)
                item.share_ = (h->GetWidth() + item.gap_ - 2) * 1000 / savedWidth_ + 1;
            // Same split as NormaliseWidths: shares for all but the last header, the remainder for
            // the last.
            const int32_t w = i + 1 == groups_.size()
                ? width - running + 3
                : RoundEven(static_cast<double>(item.share_) * width / 1000) - item.gap_ + 2;
            // Headers and separators are also stretched to the new height, keeping their one pixel
            // spare.
            h->SetBounds(running - 1, h->GetTop(), w, height + 1);
            item.separator_->SetBounds(h->GetLeft() + h->GetWidth() - 1, item.separator_->GetTop(), item.gap_,
                                       height + 2);
            running = item.separator_->GetLeft() + item.separator_->GetWidth();
        }
    } else {
        return; // the caption-width layout keeps its widths and the old size
    }
    savedWidth_ = width;
    savedHeight_ = height;
}

// Paints background, border, bevels and caption, and returns the rectangle inside the border but
// outside the bevels, where Paint lays its gradient.
QRect Te3CustomNavigationBar::PaintFrame(QPainter& painter)
{
    QRect r = surface_->rect();
    painter.fillRect(r, fw::ToQColor(GetColor()));
    if (borderStyle_ == pbsSingle) {
        // A 3D border takes two pixels on each side, a flat one a single pixel.
        if (GetCtl3D()) {
            // The sunken two-pixel edge of a 3D window border.
            fw::DrawEdgeLines(painter, r, fw::ToQColor(fw::clBtnShadow), fw::ToQColor(fw::clBtnHighlight));
            fw::DrawEdgeLines(painter, r.adjusted(1, 1, -1, -1), fw::ToQColor(fw::cl3DDkShadow),
                              fw::ToQColor(fw::cl3DLight));
            r.adjust(2, 2, -2, -2);
        } else {
            painter.setPen(fw::ToQColor(fw::clWindowFrame));
            painter.setBrush(Qt::NoBrush);
            painter.drawRect(r.adjusted(0, 0, -1, -1));
            r.adjust(1, 1, -1, -1);
        }
    }
    const QRect inside = r;
    r = PaintPanelBevels(painter, r, bevelOuter_, bevelInner_, bevelWidth_, borderWidth_);
    const std::string caption = GetText();
    if (!caption.empty()) {
        const Qt::Alignment align = PanelCaptionAlignment(alignment_);
        painter.setFont(GetFont()->ToQFont());
        painter.setPen(fw::ToQColor(GetEnabled() ? GetFont()->GetColor() : fw::clGrayText));
        painter.drawText(r, static_cast<int>(align), QString::fromStdString(caption));
    }
    return inside;
}

void Te3CustomNavigationBar::Paint(QPainter& painter)
{
    const QRect r = PaintFrame(painter);
    const QColor color = fw::ToQColor(GetColor());
    if (style_ != lbsNavigator)
        return;
    // The gradient covers the top three quarters of the frame's inside; the rest is filled with
    // the bar's colour.
    const int gradient = static_cast<int>(r.height() * 0.75);
    const QColor top = fw::ToQColor(selectedColor_);
    // 255 bands from the selected colour down to the bar's colour.
    for (int i = 0; i < 255 && gradient > 0; ++i) {
        // With a gradient of 75 pixels many bands round to zero height and are skipped.
        const int y0 = gradient * i / 255;
        const int y1 = gradient * (i + 1) / 255;
        if (y1 <= y0)
            continue;
        // Dividing by 254 makes band 0 the selected colour and band 254 exactly the bar's colour.
        const auto mix = [&](int a, int b) { return a + (b - a) * i / 254; };
        painter.fillRect(
            QRect(r.left(), r.top() + y0, r.width(), y1 - y0),
            QColor(mix(top.red(), color.red()), mix(top.green(), color.green()), mix(top.blue(), color.blue())));
    }
    painter.fillRect(QRect(r.left(), r.top() + gradient, r.width(), r.height() - gradient), color);
    // Only the pressed header is opaque, so the gradient shows through the others.
    for (const auto& item : groups_)
        item->mainButton_->SetTransparent(!item->mainButton_->GetDown());
}

void Te3CustomNavigationBar::SetStyle(TLookBarStyle value)
{
    // The style can only change while the bar has no groups, since each group is built for the
    // style in force.
    if (!groups_.empty())
        return;
    if (value == lbsNavigator) {
        SetBevelInner(fw::bvNone);
        SetBevelOuter(fw::bvNone);
        SetBorderStyle(pbsSingle);
        SetCtl3D(false);
    } else {
        SetBorderStyle(pbsNone);
        SetCtl3D(true);
    }
    SetBevelWidth(1);
    SetBorderWidth(1);
    SetParentCtl3D(false);
    // The lowered inner bevel is set only when switching into the navigator; setting the navigator
    // again leaves the inner bevel at none.
    if (value == lbsNavigator && style_ != lbsNavigator)
        SetBevelInner(fw::bvLowered);
    style_ = value;
    surface_->update();
}

void Te3CustomNavigationBar::SetText(const std::string& text)
{
    Te3Control::SetText(text);
    surface_->update();
}

void Te3CustomNavigationBar::SetAlignment(TPanelAlignment value)
{
    alignment_ = value;
    surface_->update();
}

void Te3CustomNavigationBar::SetBevelInner(fw::TBevelCut value)
{
    bevelInner_ = value;
    surface_->update();
}

void Te3CustomNavigationBar::SetBevelOuter(fw::TBevelCut value)
{
    bevelOuter_ = value;
    surface_->update();
}

void Te3CustomNavigationBar::SetBevelWidth(int32_t value)
{
    // A bevel is at least one pixel wide.
    bevelWidth_ = std::max(1, value);
    surface_->update();
}

void Te3CustomNavigationBar::SetBorderWidth(int32_t value)
{
    // Negative widths are taken as 0.
    borderWidth_ = std::max(0, value);
    surface_->update();
}

void Te3CustomNavigationBar::SetBorderStyle(TPanelBorderStyle value)
{
    borderStyle_ = value;
    surface_->update();
}

void Te3CustomNavigationBar::SetFullRepaint(bool value)
{
    fullRepaint_ = value;
    // Qt's static contents are exactly a window without full redraw on resize.
    surface_->setAttribute(Qt::WA_StaticContents, !value);
}

void Te3CustomNavigationBar::Ctl3DChanged()
{
    if (surface_)
        surface_->update();
}

void Te3CustomNavigationBar::SetAutoWidthStyle(TAutoWidthStyle value)
{
    autoWidth_ = value;
    ApplyAutoWidths();
}

void Te3CustomNavigationBar::SetHeightButtons(int32_t value)
{
    // A non-positive height is ignored and the current one stays.
    if (value <= 0)
        return;
    heightButtons_ = value;
    for (const auto& item : groups_) {
        Te3ColorSpeedButton* h = item->mainButton_;
        h->SetBounds(h->GetLeft(), h->GetTop(), h->GetWidth(), value);
    }
    // The pitch follows the new height here even in the navigator, where Arrange does nothing.
    headerPitch_ = value;
    Arrange();
}

void Te3CustomNavigationBar::SetSelectedColor(fw::TColor value)
{
    selectedColor_ = value;
    for (const auto& item : groups_)
        item->mainButton_->SetPressedColor(value);
    surface_->update();
}

void Te3CustomNavigationBar::SetEnabled(bool value)
{
    // Header captions are greyed here, by font colour, before the control itself changes.
    for (const auto& item : groups_)
        item->mainButton_->GetFont()->SetColor(value ? fw::clWindowText : fw::clGrayText);
    Te3Control::SetEnabled(value);
}

// --- the engine's actions -------------------------------------------------------

void Te3CustomNavigationBar::ActAddButton(const std::string& value)
{
    // The value's field 0 is the caption and field 1 the gap; the group goes at the end.
    const int32_t gap = StrictInteger(Field(value, 1));
    AddGroup(GroupCount(), Field(value, 0), gap);
}

void Te3CustomNavigationBar::ActInsertButton(const std::string& value)
{
    // Fields are index, caption and gap; a negative index is ignored and a large one appends.
    const int32_t index = StrictInteger(Field(value, 0));
    const int32_t gap = StrictInteger(Field(value, 2));
    if (index < 0)
        return;
    AddGroup(std::min(index, GroupCount()), Field(value, 1), gap);
}

void Te3CustomNavigationBar::ActDeleteButton(const std::string& value)
{
    // An index out of range is ignored by DeleteGroup.
    DeleteGroup(StrictInteger(Field(value, 0)));
}

void Te3CustomNavigationBar::ActClearButtons()
{
    ClearGroups();
}

void Te3CustomNavigationBar::ActAddHExplorerButton(const std::string& value)
{
    // Fields are group, caption, large image name and small image name; an unknown group throws
    // EListError.
    const int32_t group = StrictInteger(Field(value, 0));
    CheckGroup(group);
    AddIconButton(group, Field(value, 1), EngineImage(Field(value, 2)), EngineImage(Field(value, 3)));
}

void Te3CustomNavigationBar::ActSetButtonGlyph(const std::string& value)
{
    const int32_t group = StrictInteger(Field(value, 0));
    if (group < 0 || group >= GroupCount())
        return;
    const std::string name = Field(value, 1);
    // An empty image name clears the header's glyph.
    groups_[static_cast<size_t>(group)]->mainButton_->AssignGlyph(name.empty() ? QImage() : EngineImage(name));
}

void Te3CustomNavigationBar::ActSetExplorerButtonGlyph(const std::string& value)
{
    // Fields are group, icon and image name; a bad group or icon index throws EListError, a blank
    // name leaves the glyph as it is.
    const int32_t group = StrictInteger(Field(value, 0));
    const int32_t button = StrictInteger(Field(value, 1));
    const std::string name = Field(value, 2);
    CheckGroup(group);
    const auto& buttons = groups_[static_cast<size_t>(group)]->buttons_;
    if (button < 0 || button >= static_cast<int32_t>(buttons.size()))
        throw u3::EListError(button);
    if (!u3::Trim(name).empty())
        buttons[static_cast<size_t>(button)].button->AssignGlyph(EngineImage(name));
}

void Te3CustomNavigationBar::ActClickLookBar(const std::string& value)
{
    // The whole value is the group index; opening raises OnClickLookBar with (group, -1).
    OpenGroup(StrictInteger(value), nullptr);
}

void Te3CustomNavigationBar::ActButtonClickN(int32_t value)
{
    OpenGroup(value, nullptr);
}

void Te3CustomNavigationBar::ActReDrawSize(const std::string&)
{
    // The value is ignored; only the navigator's header widths are redone.
    ApplyAutoWidths();
}

void Te3CustomNavigationBar::SetFocus()
{
    // Focus goes to the bar's surface window.
    surface_->setFocus(Qt::OtherFocusReason);
}

// ---------------------------------------------------------------------------

const fw::TClassInfo& Te3NavigationBar::StaticClass()
{
    using C = Te3NavigationBar;
    namespace sp = fw::std_props;
    // Properties published to form descriptions, in the order listed; Te3_NavigationBar adds the
    // style, events and engine actions on top.
    static const fw::TClassInfo info {
        "Te3NavigationBar",
        &Te3CustomNavigationBar::StaticClass(),
        fw::TRows<Te3NavigationBar> {
            fw::prop::Integer("HeightButtons", &C::GetHeightButtons, &C::SetHeightButtons),
            fw::prop::Integer("SelectedColor", &C::GetSelectedColor, &C::SetSelectedColor),
            sp::Caption(),
            sp::Color(),
            sp::Enabled(),
            fw::prop::Boolean("FullRepaint", &C::GetFullRepaint, &C::SetFullRepaint),
            sp::Font(),
            fw::prop::Boolean("Locked", &C::GetLocked, &C::SetLocked),
            fw::prop::Boolean("SmallIcons", &C::GetSmallIcons, &C::SetSmallIcons),
            sp::TabOrder(),
            sp::TabStop(),
            sp::Visible(),
        },
        fw::MakeFactory<Te3NavigationBar>(),
    };
    return info;
}

const fw::TClassInfo& Te3_NavigationBar::StaticClass()
{
    using C = Te3_NavigationBar;
    namespace sp = fw::std_props;
    // The underscore entries are the engine actions, each bound to the Act method of the same
    // name; Style only takes effect while the bar has no groups.
    static const fw::TClassInfo info {
        "Te3_NavigationBar",
        &Te3NavigationBar::StaticClass(),
        fw::TRows<Te3_NavigationBar> {
            fw::prop::Enum("Style", LookBarStyleType, &C::GetStyle, &C::SetStyle),
            fw::prop::Enum("AutoWidthStyle", AutoWidthStyleType, &C::GetAutoWidthStyle, &C::SetAutoWidthStyle),
            fw::prop::Event("OnClickLookBar", fw::LookBarClickEventType, &C::OnClickLookBar),
            sp::Align(),
            sp::Anchors(),
            sp::Constraints(),
            fw::prop::Enum("Alignment", PanelAlignmentType, &C::GetAlignment, &C::SetAlignment),
            fw::prop::Enum("BevelInner", fw::BevelCutType, &C::GetBevelInner, &C::SetBevelInner),
            fw::prop::Enum("BevelOuter", fw::BevelCutType, &C::GetBevelOuter, &C::SetBevelOuter),
            fw::prop::Integer("BevelWidth", &C::GetBevelWidth, &C::SetBevelWidth),
            fw::prop::Integer("BorderWidth", &C::GetBorderWidth, &C::SetBorderWidth),
            fw::prop::Enum("BorderStyle", PanelBorderStyleType, &C::GetBorderStyle, &C::SetBorderStyle),
            sp::DockSite(),
            sp::DragMembers(),
            sp::Parent(),
            sp::ParentColor(),
            sp::ParentFont(),
            sp::ParentShowHint(),
            sp::PopupMenu(),
            sp::ShowHint(),
            sp::UseDockManager(),
            fw::prop::StringAction("_AddButton", &C::ActAddButton),
            fw::prop::StringAction("_InsertButton", &C::ActInsertButton),
            fw::prop::StringAction("_DeleteButton", &C::ActDeleteButton),
            fw::prop::BoolAction("_ClearButtons", &C::ActClearButtons),
            fw::prop::StringAction("_AddHExplorerButton", &C::ActAddHExplorerButton),
            fw::prop::StringAction("_SetButtonGlyph", &C::ActSetButtonGlyph),
            fw::prop::StringAction("_SetExplorerButtonGlyph", &C::ActSetExplorerButtonGlyph),
            fw::prop::StringAction("_ClickLookBar", &C::ActClickLookBar),
            fw::prop::Ordinal<C, int32_t>("_ButtonClickN", fw::TypeKind::Integer, nullptr, &C::ActButtonClickN),
            fw::prop::StringAction("_ReDrawSize", &C::ActReDrawSize),
            SetFocusAction(&C::SetFocus),
            sp::ResizeQuestions(),
            sp::OnClick(),
            sp::OnContextPopup(),
            sp::OnDblClick(),
            sp::DockSiteEvents(),
            sp::DragEvents(),
            sp::DockEvents(),
            sp::FocusEvents(),
            sp::MouseEvents(),
            sp::OnResize(),
        },
        fw::MakeFactory<Te3_NavigationBar>(),
    };
    return info;
}

} // namespace e3
