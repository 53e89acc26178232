/*
 * Binds a collection of heading sections to a horizontal QHeaderView whose QStandardItemModel has
 * no rows and one column per section. Section setters store their value and call Changed, which
 * pushes text, alignment, icon and width into the model and view through SyncSection; any change
 * to the collection runs SyncSections, which first sets the column count. User input flows the
 * other way: the View turns Qt signals and mouse events into calls on the owning control, which
 * clamps widths, writes them back into the sections and raises the engine events. While enforcing_
 * is set, the control is resizing or moving sections itself, so the signals that result are
 * ignored rather than reported. The class tables at the end publish the properties, engine actions
 * and events.
 */
#include "e3/grids/HeaderControl.h"

#include "framework/ApplicationException.h"
#include "framework/StandardProps.h"

#include "u3/Exceptions.h"

#include <QIcon>
#include <QMouseEvent>
#include <QPalette>
#include <QPixmap>
#include <QStyle>
#include <QStandardItemModel>

#include <algorithm>

namespace e3 {

// The name lists are in the same order as the enumerators declared in the header.
const fw::TEnumType HeaderStyleType {"THeaderStyle", {"hsButtons", "hsFlat"}};
const fw::TEnumType HeaderSectionStyleType {"THeaderSectionStyle", {"hsText", "hsOwnerDraw"}};
const fw::TEnumType SectionTrackStateType {"TSectionTrackState", {"tsTrackBegin", "tsTrackMove", "tsTrackEnd"}};
const fw::TEventType DrawSectionEventType {"TDrawSectionEvent", typeid(TDrawSectionEvent)};
const fw::TEventType SectionTrackEventType {"TSectionTrackEvent", typeid(TSectionTrackEvent)};
const fw::TEventType SectionDragEventType {"TSectionDragEvent", typeid(TSectionDragEvent)};
const fw::TEventType CreateSectionClassEventType {"TCustomHCCreateSectionClassEvent", typeid(TCreateSectionClassEvent)};

namespace {

// Minimum and starting width for sections added by the engine's _SectionsAdd action.
constexpr int32_t EngineSectionMinWidth = 150;

// Only the horizontal part varies: taCenter gives AlignHCenter|AlignVCenter, and any value other
// than taRightJustify or taCenter gives AlignLeft|AlignVCenter.
Qt::Alignment QtAlignment(TAlignment alignment)
{
    const Qt::Alignment horizontal = alignment == taRightJustify ? Qt::AlignRight
        : alignment == taCenter                                  ? Qt::AlignHCenter
                                                                 : Qt::AlignLeft;
    return horizontal | Qt::AlignVCenter;
}

} // namespace

// --- sections -------------------------------------------------------------------

const fw::TClassInfo& THeaderSection::StaticClass()
{
    using C = THeaderSection;
    static const fw::TClassInfo info {
        "THeaderSection",
        &fw::TCollectionItem::StaticClass(),
        fw::TRows<THeaderSection> {
            fw::prop::Enum("Alignment", AlignmentType, &C::GetAlignment, &C::SetAlignment),
            fw::prop::Boolean("AllowClick", &C::GetAllowClick, &C::SetAllowClick),
            fw::prop::Integer("ImageIndex", &C::GetImageIndex, &C::SetImageIndex),
            fw::prop::Integer("MaxWidth", &C::GetMaxWidth, &C::SetMaxWidth),
            fw::prop::Integer("MinWidth", &C::GetMinWidth, &C::SetMinWidth),
            fw::prop::Enum("Style", HeaderSectionStyleType, &C::GetStyle, &C::SetStyle),
            fw::prop::String("Text", &C::GetText, &C::SetText),
            fw::prop::Integer("Width", &C::GetWidth, &C::SetWidth),
        },
    };
    return info;
}

// Pushes this section to the view; does nothing while the section has no control or a negative
// index.
void THeaderSection::Changed()
{
    const int32_t index = GetIndex();
    if (control_ && index >= 0)
        control_->SyncSection(index);
}

void THeaderSection::SetText(const std::string& value)
{
    text_ = value;
    Changed();
}

// While the view has this column, the view's size is the true width because a user's drag changes
// it there first; otherwise the stored width_ is returned.
int32_t THeaderSection::GetWidth() const
{
    const int32_t index = GetIndex();
    if (control_ && index >= 0 && index < control_->model_->columnCount())
        return control_->Header()->sectionSize(index);
    return width_;
}

void THeaderSection::SetWidth(int32_t value)
{
    // The upper bound is max(min, max) so a maximum below the minimum yields the minimum, e.g. min
    // 100, max 40, value 60 gives 100; it also keeps std::clamp's high bound from falling below
    // its low bound.
    width_ = std::clamp(value, minWidth_, std::max(minWidth_, maxWidth_));
    Changed();
}

void THeaderSection::SetMinWidth(int32_t value)
{
    minWidth_ = std::max(0, value);
    // Re-applies the current width, as read from the view, so that it obeys the new bound.
    SetWidth(GetWidth());
}

void THeaderSection::SetMaxWidth(int32_t value)
{
    maxWidth_ = std::max(0, value);
    // Same as SetMinWidth: the current width is clamped again against the new maximum.
    SetWidth(GetWidth());
}

void THeaderSection::SetImageIndex(int32_t value)
{
    imageIndex_ = value;
    Changed();
}

void THeaderSection::SetAlignment(TAlignment value)
{
    alignment_ = value;
    Changed();
}

void THeaderSection::SetStyle(THeaderSectionStyle value)
{
    style_ = value;
    Changed();
}

const fw::TClassInfo& THeaderSections::StaticClass()
{
    static const fw::TClassInfo info {"THeaderSections", &fw::TCollection::StaticClass(), {}};
    return info;
}

// Each item the collection creates comes from the control's MakeSection, and each change runs
// SyncSections, so the model's column count follows the item count.
THeaderSections::THeaderSections(Te3CustomHeaderControl* control)
    : fw::TCollection([control] { return control->MakeSection(); })
{
    OnChange = [control] { control->SyncSections(); };
}

// --- the control --------------------------------------------------------------------

const fw::TClassInfo& Te3CustomHeaderControl::StaticClass()
{
    static const fw::TClassInfo info {"Te3CustomHeaderControl", &fw::TWinControl::StaticClass(), {}};
    return info;
}

// The heading row; once the control is gone it forwards nothing.
class Te3CustomHeaderControl::View : public QHeaderView, public DisownableWidget {
public:
    // Every signal handler checks owner_ first, so once Disown has run, nothing reaches the
    // control.
    explicit View(Te3CustomHeaderControl* owner) : QHeaderView(Qt::Horizontal), owner_(owner)
    {
        // Clicks, sizing and moves come from the event loop and may call the
        // engine.
        connect(this, &QHeaderView::sectionClicked, this, [this](int logical) {
            if (owner_)
                fw::RunFromEventLoop([&] { owner_->SectionClicked(logical); });
        });
        connect(this, &QHeaderView::sectionResized, this, [this](int logical, int, int newSize) {
            if (owner_)
                fw::RunFromEventLoop([&] { owner_->SectionResized(logical, newSize); });
        });
        connect(this, &QHeaderView::sectionMoved, this, [this](int logical, int oldVisual, int newVisual) {
            if (owner_)
                fw::RunFromEventLoop([&] { owner_->SectionMoved(logical, oldVisual, newVisual); });
        });
    }

    // Clears the back pointer that every handler below tests before forwarding.
    void Disown() final { owner_ = nullptr; }
    void SetBorder(int width) { setViewportMargins(width, width, width, width); }
    bool ButtonHeld() const { return held_; }
    int Pressed() const { return pressed_; }

protected:
    void mousePressEvent(QMouseEvent* event) override
    {
        held_ = true;
        const int x = event->position().toPoint().x();
        // A press is recorded only when sections are clickable, so a flat header never paints a
        // section as pressed.
        pressed_ = sectionsClickable() ? logicalIndexAt(x) : -1;
        // Hand sizing happens only without full drag and with the left button; with full drag Qt
        // resizes the section itself and sectionResized reports every step.
        if (owner_ && !owner_->fullDrag_ && event->button() == Qt::LeftButton) {
            sizing_ = HandleAt(x);
            if (sizing_ >= 0) {
                // Without full drag a line follows the pointer and the
                // section takes its width on release.
                pressed_ = -1;
                // The new width is later derived as the starting width plus the pointer's travel
                // since pressX_.
                sizingWidth_ = sizingFrom_ = sectionSize(sizing_);
                pressX_ = x;
                ShowLine();
                // Reports the track's beginning with the width still unchanged.
                fw::RunFromEventLoop([&] { owner_->Track(sizing_, sizingWidth_); });
                return;
            }
        }
        // Anything else, such as a click, a section move or a press away from a grip, goes to Qt.
        QHeaderView::mousePressEvent(event);
    }

    void mouseMoveEvent(QMouseEvent* event) override
    {
        if (sizing_ < 0 || !owner_) {
            QHeaderView::mouseMoveEvent(event);
            return;
        }
        // E.g. width 80 at the press, pressed at x 200, pointer now at 230: 80 + 30 = 110, then
        // clamped to the section's bounds.
        sizingWidth_ = owner_->Clamped(sizing_, sizingFrom_ + event->position().toPoint().x() - pressX_);
        ShowLine();
        fw::RunFromEventLoop([&] { owner_->Track(sizing_, sizingWidth_); });
    }

    void mouseReleaseEvent(QMouseEvent* event) override
    {
        // sizing_ is cleared at once so later moves go back to Qt.
        const int sized = sizing_;
        sizing_ = -1;
        if (line_)
            line_->hide();
        // Qt never saw a press that started hand sizing, so its release handler is skipped for
        // one.
        if (sized < 0)
            QHeaderView::mouseReleaseEvent(event);
        // held_ is cleared before resizeSection below, so the final resize is not reported to
        // SectionResized as another track move.
        held_ = false;
        pressed_ = -1;
        if (sized >= 0 && owner_)
            resizeSection(sized, sizingWidth_);
        if (owner_) {
            // TrackEnded does nothing when no track is running; owner_ is tested again because the
            // first call runs engine code.
            fw::RunFromEventLoop([&] { owner_->TrackEnded(); });
            if (owner_)
                fw::RunFromEventLoop([&] { owner_->DragEnded(); });
        }
        viewport()->update();
    }

    void paintSection(QPainter* painter, const QRect& rect, int logical) const override
    {
        // An owner-drawn section has empty text, so Qt paints only its frame before the handler
        // draws over it.
        QHeaderView::paintSection(painter, rect, logical);
        if (owner_)
            owner_->DrawSection(logical, rect, held_ && pressed_ == logical);
    }

private:
    // The section whose right edge is at x, as Qt's own header finds it: the
    // grip margin either side of an edge.
    int HandleAt(int x) const
    {
        // A point inside a section's right grip margin picks that section; inside its left margin
        // it picks the nearest visible section to its left, whose right edge this is. Only
        // sections in Interactive mode can be picked.
        int visual = visualIndexAt(x);
        if (visual < 0)
            return -1;
        const int logical = logicalIndex(visual);
        const int pos = sectionViewportPosition(logical);
        const int grip = style()->pixelMetric(QStyle::PM_HeaderGripMargin, nullptr, this);
        if (x > pos + sectionSize(logical) - grip)
            return sectionResizeMode(logical) == Interactive ? logical : -1;
        if (x < pos + grip) {
            while (--visual >= 0) {
                const int previous = logicalIndex(visual);
                if (!isSectionHidden(previous))
                    return sectionResizeMode(previous) == Interactive ? previous : -1;
            }
        }
        return -1;
    }

    void ShowLine()
    {
        // Created on first use as a black, one-pixel child of the viewport that lets mouse events
        // through.
        if (!line_) {
            line_ = new QWidget(viewport());
            line_->setAttribute(Qt::WA_TransparentForMouseEvents);
            line_->setAutoFillBackground(true);
            QPalette palette = line_->palette();
            palette.setColor(QPalette::Window, Qt::black);
            line_->setPalette(palette);
        }
        // Placed on the right edge of the width being dragged, e.g. section at 80 with width 110
        // puts the line at x 189.
        line_->setGeometry(sectionViewportPosition(sizing_) + sizingWidth_ - 1, 0, 1, viewport()->height());
        line_->show();
        line_->raise();
    }

    Te3CustomHeaderControl* owner_;
    // Set from press to release.
    bool held_ = false;
    // The logical section painted as pressed, or -1.
    int pressed_ = -1;
    int sizing_ = -1; // the section sized by hand, without full drag
    int sizingWidth_ = 0;
    int sizingFrom_ = 0; // its width when the drag began
    int pressX_ = 0;
    QWidget* line_ = nullptr;
};

// The model is a child of the view and goes with it; it starts with no columns, which come from
// SyncSections.
Te3CustomHeaderControl::Te3CustomHeaderControl(fw::TComponent* owner)
    : Te3Control(owner, {kHintWords, &Te3HeaderControl::StaticClass}, EnabledRule::plain)
    , header_(OwnWidget(new View(this)))
    , model_(new QStandardItemModel(0, 0, header_))
    , sections_(std::make_unique<THeaderSections>(this))
{
    header_->setModel(model_);
    header_->setSectionsClickable(true);
    // The last section keeps its own width rather than filling the header.
    header_->setStretchLastSection(false);
    header_->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // With Qt's own minimum at 0, only a section's MinWidth limits how narrow it gets.
    header_->setMinimumSectionSize(0);
    SetBounds(0, 0, 185, 17);
}

Te3CustomHeaderControl::~Te3CustomHeaderControl()
{
    // The sections go first: they no longer reach a view that is going.
    if (sections_)
        sections_->OnChange = nullptr;
    // With OnChange cleared, destroying the items does not run SyncSections during teardown.
    sections_.reset();
}

QHeaderView* Te3CustomHeaderControl::Header() const
{
    return header_;
}

std::unique_ptr<fw::TCollectionItem> Te3CustomHeaderControl::MakeSection()
{
    // Starts from THeaderSection's class, so with no handler the check below passes.
    const fw::TClassInfo* sectionClass = &THeaderSection::StaticClass();
    if (OnCreateSectionClass)
        OnCreateSectionClass(this, sectionClass);
    // Sections are built as THeaderSection, the one section class there is;
    // an answer that is not a section class is refused.
    if (!sectionClass || !sectionClass->InheritsFrom(THeaderSection::StaticClass()))
        throw u3::Exception("Invalid header section class");
    return std::make_unique<THeaderSection>(this);
}

THeaderSection* Te3CustomHeaderControl::SectionAt(int32_t index) const
{
    // Out-of-range indexes, including tracking_'s -1, give null.
    if (index < 0 || index >= sections_->GetCount())
        return nullptr;
    return sections_->Section(index);
}

void Te3CustomHeaderControl::SyncSections()
{
    if (!sections_)
        return;
    // Columns added or removed by setColumnCount can emit resize and move signals; enforcing_
    // makes SectionResized and SectionMoved ignore them.
    enforcing_ = true;
    model_->setColumnCount(sections_->GetCount());
    enforcing_ = false;
    for (int32_t i = 0; i < sections_->GetCount(); ++i)
        SyncSection(i);
}

void Te3CustomHeaderControl::SyncSection(int32_t index)
{
    THeaderSection* section = SectionAt(index);
    // Also skips a section whose column the model does not have yet.
    if (!section || index >= model_->columnCount())
        return;
    const bool ownerDraw = section->style_ == hsOwnerDraw;
    // An owner-drawn section shows only its frame; the handler draws the rest.
    model_->setHeaderData(index, Qt::Horizontal, ownerDraw ? QString() : QString::fromStdString(section->text_));
    model_->setHeaderData(index, Qt::Horizontal, static_cast<int>(QtAlignment(section->alignment_)),
                          Qt::TextAlignmentRole);
    QIcon icon;
    // The icon needs an image list, an index of 0 or more and a non-null image; otherwise the
    // empty icon clears any earlier one.
    if (!ownerDraw && images_ && section->imageIndex_ >= 0) {
        const QImage image = images_->GetImage(section->imageIndex_);
        if (!image.isNull())
            icon = QIcon(QPixmap::fromImage(image));
    }
    model_->setHeaderData(index, Qt::Horizontal, icon, Qt::DecorationRole);
    // Pushing width_ must not come back through SectionResized as a user's resize.
    enforcing_ = true;
    header_->resizeSection(index, section->width_);
    enforcing_ = false;
}

void Te3CustomHeaderControl::DrawSection(int32_t index, const QRect& rect, bool pressed)
{
    THeaderSection* section = SectionAt(index);
    if (!section || section->style_ != hsOwnerDraw || !OnDrawSection)
        return;
    // Converts to left, top, right, bottom with right = left + width, e.g. a QRect at 10,0 of size
    // 80x17 becomes {10, 0, 90, 17}.
    const fw::TRect r {rect.left(), rect.top(), rect.left() + rect.width(), rect.top() + rect.height()};
    // The handler is tested again inside because the callback runs later through the event loop.
    fw::RunFromEventLoop([&] {
        if (OnDrawSection)
            OnDrawSection(this, section, r, pressed);
    });
}

void Te3CustomHeaderControl::SectionClicked(int32_t index)
{
    const THeaderSection* section = SectionAt(index);
    // Only a section with AllowClick off is silenced; an index with no section is still reported.
    if (section && !section->allowClick_)
        return;
    if (OnSectionClick)
        OnSectionClick(this, index);
}

void Te3CustomHeaderControl::SectionResized(int32_t index, int32_t newSize)
{
    THeaderSection* section = SectionAt(index);
    // Resizes the control makes itself are ignored.
    if (enforcing_ || !section)
        return;
    // A section stays between its minimum and maximum, however it is dragged.
    const int32_t width = Clamped(index, newSize);
    // E.g. min 30 and a drag to 20: 30 is written back to the view, with enforcing_ set so it is
    // not handled twice.
    if (width != newSize) {
        enforcing_ = true;
        header_->resizeSection(index, width);
        enforcing_ = false;
    }
    section->width_ = width;
    // Only a resize made while the button is down counts as a track move; programmatic resizes do
    // not.
    if (header_->ButtonHeld())
        Track(index, width);
    if (OnSectionResize)
        OnSectionResize(this);
}

int32_t Te3CustomHeaderControl::Clamped(int32_t index, int32_t width) const
{
    const THeaderSection* section = SectionAt(index);
    // Without a section, only negative widths are raised to 0.
    return section ? std::clamp(width, section->minWidth_, std::max(section->minWidth_, section->maxWidth_))
                   : std::max(0, width);
}

void Te3CustomHeaderControl::Track(int32_t index, int32_t width)
{
    // A report for a section other than tracking_ begins a track; after TrackEnded resets
    // tracking_ to -1, the next report begins again.
    const TSectionTrackState state = tracking_ == index ? tsTrackMove : tsTrackBegin;
    tracking_ = index;
    THeaderSection* section = SectionAt(index);
    if (section && OnSectionTrack)
        OnSectionTrack(this, section, width, state);
}

void Te3CustomHeaderControl::TrackEnded()
{
    // The section is found before the reset; the reported width is the view's width at release.
    THeaderSection* section = SectionAt(tracking_);
    tracking_ = -1;
    if (section && OnSectionTrack)
        OnSectionTrack(this, section, section->GetWidth(), tsTrackEnd);
}

void Te3CustomHeaderControl::SectionMoved(int32_t logical, int32_t oldVisual, int32_t newVisual)
{
    if (enforcing_)
        return;
    // Set before the handler runs, so OnSectionEndDrag follows on release whether or not the drop
    // is allowed.
    moved_ = true;
    // The section that stood where this one was dropped has stepped aside.
    const int32_t toVisual = newVisual > oldVisual ? newVisual - 1 : newVisual + 1;
    THeaderSection* to = SectionAt(header_->logicalIndex(toVisual));
    bool allow = true;
    if (OnSectionDrag)
        OnSectionDrag(this, SectionAt(logical), to, allow);
    if (!allow) {
        enforcing_ = true;
        // Puts the section back from newVisual to oldVisual; enforcing_ stops that move from being
        // reported again.
        header_->moveSection(newVisual, oldVisual);
        enforcing_ = false;
    }
}

void Te3CustomHeaderControl::DragEnded()
{
    // Reports at most once per press, on release.
    if (!moved_)
        return;
    moved_ = false;
    if (OnSectionEndDrag)
        OnSectionEndDrag(this);
}

int32_t Te3CustomHeaderControl::SectionCount() const
{
    return sections_->GetCount();
}

std::string Te3CustomHeaderControl::SectionText(int32_t index) const
{
    const THeaderSection* section = SectionAt(index);
    return section ? section->text_ : std::string();
}

int32_t Te3CustomHeaderControl::SectionWidth(int32_t index) const
{
    const THeaderSection* section = SectionAt(index);
    return section ? section->GetWidth() : 0;
}

int32_t Te3CustomHeaderControl::SectionMinWidth(int32_t index) const
{
    const THeaderSection* section = SectionAt(index);
    return section ? section->minWidth_ : 0;
}

void Te3CustomHeaderControl::AddSection(const std::string& text, int32_t minWidth)
{
    // The collection builds the item through MakeSection; text_ is set directly because
    // SetMinWidth ends in Changed, which pushes the text as well.
    auto* section = static_cast<THeaderSection*>(sections_->Add());
    section->text_ = text;
    section->SetMinWidth(minWidth);
}

void Te3CustomHeaderControl::ClearSections()
{
    sections_->Clear();
}

bool Te3CustomHeaderControl::GetFullDrag() const
{
    return fullDrag_;
}

void Te3CustomHeaderControl::SetFullDrag(bool value)
{
    // Read by the View only when a press begins.
    fullDrag_ = value;
}

bool Te3CustomHeaderControl::GetHotTrack() const
{
    return header_->highlightSections();
}

void Te3CustomHeaderControl::SetHotTrack(bool value)
{
    header_->setHighlightSections(value);
}

bool Te3CustomHeaderControl::GetDragReorder() const
{
    return header_->sectionsMovable();
}

void Te3CustomHeaderControl::SetDragReorder(bool value)
{
    header_->setSectionsMovable(value);
}

void Te3CustomHeaderControl::SetImages(fw::TCustomImageList* value)
{
    images_ = value;
    // Icons take the list's image size; SyncSections then adds or clears every section's icon.
    if (value)
        header_->setIconSize(QSize(value->GetWidth(), value->GetHeight()));
    SyncSections();
}

void Te3CustomHeaderControl::SetStyle(THeaderStyle value)
{
    style_ = value;
    // Flat turns clicking off, so no sectionClicked is emitted and no section is painted pressed.
    header_->setSectionsClickable(value == hsButtons);
    header_->viewport()->update();
}

void Te3CustomHeaderControl::SetBorderWidth(int32_t value)
{
    // Negative values become 0; the width is applied as a viewport margin on all four sides.
    borderWidth_ = std::max(0, value);
    header_->SetBorder(borderWidth_);
}

void Te3CustomHeaderControl::ActSectionsAdd(const std::string& value)
{
    // Fields after the first are ignored.
    const std::string::size_type end = value.find("<|>");
    // E.g. "Name<|>rest" adds "Name"; the section starts at 150 wide because its default width of
    // 50 is clamped up to the minimum.
    AddSection(end == std::string::npos ? value : value.substr(0, end), EngineSectionMinWidth);
}

void Te3CustomHeaderControl::ActSectionsClear()
{
    ClearSections();
}

void Te3CustomHeaderControl::ActSetFocus()
{
    header_->setFocus(Qt::OtherFocusReason);
}

// ---------------------------------------------------------------------------

const fw::TClassInfo& Te3HeaderControl::StaticClass()
{
    using C = Te3HeaderControl;
    namespace sp = fw::std_props;
    // Sections is published read-only, with a null setter; the collection itself is edited.
    static const fw::TClassInfo info {
        "Te3HeaderControl",
        &Te3CustomHeaderControl::StaticClass(),
        fw::TRows<Te3HeaderControl> {
            sp::Enabled(),
            sp::Font(),
            fw::prop::Boolean("FullDrag", &C::GetFullDrag, &C::SetFullDrag),
            fw::prop::Boolean("HotTrack", &C::GetHotTrack, &C::SetHotTrack),
            fw::prop::Object("Images", fw::TCustomImageList::StaticClass(), &C::GetImages, &C::SetImages),
            fw::prop::Object<C, THeaderSections>("Sections", THeaderSections::StaticClass(), &C::GetSections, nullptr),
            fw::prop::Enum("Style", HeaderStyleType, &C::GetStyle, &C::SetStyle),
            sp::TabOrder(),
            sp::Visible(),
        },
        fw::MakeFactory<Te3HeaderControl>(),
    };
    return info;
}

const fw::TClassInfo& Te3_HeaderControl::StaticClass()
{
    using C = Te3_HeaderControl;
    namespace sp = fw::std_props;
    // Adds layout, the engine actions whose names begin with an underscore, and the header's
    // events to the published set.
    static const fw::TClassInfo info {
        "Te3_HeaderControl",
        &Te3HeaderControl::StaticClass(),
        fw::TRows<Te3_HeaderControl> {
            sp::LayoutMembers(),
            fw::prop::Integer("BorderWidth", &C::GetBorderWidth, &C::SetBorderWidth),
            sp::DragMembers(),
            fw::prop::Boolean("DragReorder", &C::GetDragReorder, &C::SetDragReorder),
            sp::Parent(),
            sp::ParentBiDiMode(),
            sp::ParentFont(),
            sp::ParentShowHint(),
            sp::PopupMenu(),
            sp::ShowHint(),
            fw::prop::StringAction("_SectionsAdd", &C::ActSectionsAdd),
            fw::prop::BoolAction("_SectionsClear", &C::ActSectionsClear),
            SetFocusAction(&C::ActSetFocus),
            fw::prop::Event("OnSectionClick", fw::SectionClickEventType, &C::OnSectionClick),
            fw::prop::Event("OnSectionResize", fw::NotifyEventType, &C::OnSectionResize),
            fw::prop::Event("OnDrawSection", DrawSectionEventType, &C::OnDrawSection),
            fw::prop::Event("OnSectionTrack", SectionTrackEventType, &C::OnSectionTrack),
            fw::prop::Event("OnSectionDrag", SectionDragEventType, &C::OnSectionDrag),
            fw::prop::Event("OnSectionEndDrag", fw::NotifyEventType, &C::OnSectionEndDrag),
            fw::prop::Event("OnCreateSectionClass", CreateSectionClassEventType, &C::OnCreateSectionClass),
            sp::OnContextPopup(),
            sp::DragEvents(),
            sp::DockEvents(),
            sp::MouseEvents(),
        },
        fw::MakeFactory<Te3_HeaderControl>(),
    };
    return info;
}

} // namespace e3
