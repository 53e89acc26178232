#pragma once
// A row of column headings that the engine fills section by section; a click
// on a section reaches the engine with the section's index.
#include "e3/common/ControlBase.h"
#include "e3/edits/Edit.h"
#include "framework/Actions.h"
#include "framework/Collection.h"
#include "framework/Events.h"

#include <QHeaderView>

#include <memory>

class QStandardItemModel;

namespace e3 {

class Te3CustomHeaderControl;
class THeaderSection;

enum THeaderStyle { hsButtons, hsFlat };
enum THeaderSectionStyle { hsText, hsOwnerDraw };
enum TSectionTrackState { tsTrackBegin, tsTrackMove, tsTrackEnd };

extern const fw::TEnumType HeaderStyleType;
extern const fw::TEnumType HeaderSectionStyleType;
extern const fw::TEnumType SectionTrackStateType;

// An owner-drawn section is about to show: its place in the header's window
// and whether it is held down.
using TDrawSectionEvent =
    std::function<void(fw::TObject* headerControl, THeaderSection* section, const fw::TRect& rect, bool pressed)>;
// The user drags a section's right edge: begin, every move, end.
using TSectionTrackEvent =
    std::function<void(fw::TObject* headerControl, THeaderSection* section, int32_t width, TSectionTrackState state)>;
// The user dropped section from on the place of section to; allowDrag false
// puts it back.
using TSectionDragEvent =
    std::function<void(fw::TObject* sender, THeaderSection* fromSection, THeaderSection* toSection, bool& allowDrag)>;
// The class of the sections made from now on: THeaderSection or one derived
// from it.
using TCreateSectionClassEvent = std::function<void(fw::TObject* sender, const fw::TClassInfo*& sectionClass)>;

extern const fw::TEventType DrawSectionEventType;
extern const fw::TEventType SectionTrackEventType;
extern const fw::TEventType SectionDragEventType;
extern const fw::TEventType CreateSectionClassEventType;

// One heading. Its width is the header's: a user's drag changes it.
class THeaderSection : public fw::TCollectionItem {
    FW_CLASS()
public:
    explicit THeaderSection(Te3CustomHeaderControl* control) : control_(control) {}

    std::string GetText() const { return text_; }
    void SetText(const std::string& value);
    int32_t GetWidth() const;
    // Kept between MinWidth and MaxWidth.
    void SetWidth(int32_t value);
    int32_t GetMinWidth() const { return minWidth_; }
    void SetMinWidth(int32_t value);
    int32_t GetMaxWidth() const { return maxWidth_; }
    void SetMaxWidth(int32_t value);
    int32_t GetImageIndex() const { return imageIndex_; }
    void SetImageIndex(int32_t value);
    TAlignment GetAlignment() const { return alignment_; }
    void SetAlignment(TAlignment value);
    THeaderSectionStyle GetStyle() const { return style_; }
    void SetStyle(THeaderSectionStyle value);
    bool GetAllowClick() const { return allowClick_; }
    void SetAllowClick(bool value) { allowClick_ = value; }

private:
    friend class Te3CustomHeaderControl;
    void Changed();

    Te3CustomHeaderControl* control_;
    std::string text_;
    int32_t width_ = 50;
    int32_t minWidth_ = 0;
    int32_t maxWidth_ = 10000;
    int32_t imageIndex_ = -1;
    TAlignment alignment_ = taLeftJustify;
    THeaderSectionStyle style_ = hsText;
    bool allowClick_ = true;
};

class THeaderSections : public fw::TCollection {
    FW_CLASS()
public:
    explicit THeaderSections(Te3CustomHeaderControl* control);
    THeaderSection* Section(int32_t index) const { return static_cast<THeaderSection*>(Items(index)); }
};

class Te3CustomHeaderControl : public Te3Control<fw::TWinControl> {
    FW_CLASS()
public:
    explicit Te3CustomHeaderControl(fw::TComponent* owner);
    ~Te3CustomHeaderControl() override;

    THeaderSections* GetSections() const { return sections_.get(); }
    // Sections: text, width and the width a section never goes below.
    int32_t SectionCount() const;
    std::string SectionText(int32_t index) const;
    int32_t SectionWidth(int32_t index) const;
    int32_t SectionMinWidth(int32_t index) const;
    void AddSection(const std::string& text, int32_t minWidth);
    void ClearSections();

    // Off: dragging a section's edge moves a line, and the section takes the
    // width when the button is released.
    bool GetFullDrag() const;
    void SetFullDrag(bool value);
    bool GetHotTrack() const;
    void SetHotTrack(bool value);
    bool GetDragReorder() const;
    void SetDragReorder(bool value);
    fw::TCustomImageList* GetImages() const { return images_.get(); }
    void SetImages(fw::TCustomImageList* value);
    // Flat sections are headings only: they neither press nor report clicks.
    THeaderStyle GetStyle() const { return style_; }
    void SetStyle(THeaderStyle value);
    // Space between the control's edge and its sections.
    int32_t GetBorderWidth() const { return borderWidth_; }
    void SetBorderWidth(int32_t value);

    // Engine actions.
    void ActSectionsAdd(const std::string& value);
    void ActSectionsClear();
    void ActSetFocus();

    QHeaderView* Header() const;

    fw::TSectionClickEvent OnSectionClick;
    fw::TNotifyEvent OnSectionResize;
    TDrawSectionEvent OnDrawSection;
    TSectionTrackEvent OnSectionTrack;
    TSectionDragEvent OnSectionDrag;
    fw::TNotifyEvent OnSectionEndDrag;
    TCreateSectionClassEvent OnCreateSectionClass;

private:
    class View;
    friend class THeaderSection;
    friend class THeaderSections;
    std::unique_ptr<fw::TCollectionItem> MakeSection();
    THeaderSection* SectionAt(int32_t index) const;
    void SectionClicked(int32_t index);
    void SectionResized(int32_t index, int32_t newSize);
    void SectionMoved(int32_t logical, int32_t oldVisual, int32_t newVisual);
    void DragEnded();
    void TrackEnded();
    // A drag of a section's edge reached width: the first report of a drag
    // begins the track, the others move it.
    void Track(int32_t index, int32_t width);
    int32_t Clamped(int32_t index, int32_t width) const;
    // The view shows what the sections say.
    void SyncSections();
    void SyncSection(int32_t index);
    void DrawSection(int32_t index, const QRect& rect, bool pressed);

    View* header_;
    QStandardItemModel* model_;
    std::unique_ptr<THeaderSections> sections_;
    fw::Guard<fw::TCustomImageList> images_;
    THeaderStyle style_ = hsButtons;
    int32_t borderWidth_ = 0;
    int32_t tracking_ = -1; // the section whose edge the user drags
    bool moved_ = false;    // a section was dropped elsewhere during this press
    bool fullDrag_ = true;
    bool enforcing_ = false;
};

class Te3HeaderControl : public Te3CustomHeaderControl {
    FW_CLASS()
public:
    using Te3CustomHeaderControl::Te3CustomHeaderControl;
};

class Te3_HeaderControl : public Te3HeaderControl {
    FW_CLASS()
public:
    using Te3HeaderControl::Te3HeaderControl;
};

} // namespace e3
