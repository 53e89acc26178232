/*
 * Builds two stay-on-top info windows from engine panels, labels and bevels: a centred message,
 * and a text with a dot-animated progress label below it. Each constructor lays out a bottom
 * button panel and a client panel holding the label and a bottom line, and makes the window
 * draggable by its surface. The Prepare functions create a form when given none, hide the button
 * panel, set the window flags, size the form to the text measured in a 320-pixel column, then
 * place the labels. A form can be passed back in to reuse it, and hiding the progress form stops
 * its dots.
 */
#include "client/forms/InfoForms.h"

#include "client/forms/MessageDialog.h"
#include "e3/buttons/SpeedButton.h"
#include "e3/display/Bevel.h"
#include "e3/display/Label.h"
#include "framework/ApplicationException.h"

#include <QFontMetrics>

namespace client {

namespace {

// The word-wrapped size of text in a 320-pixel column, without prefix
// processing.
QSize MeasureWrapped(const QFont& font, const std::string& text)
{
    // The 1 << 20 height leaves the rectangle in effect unbounded downwards, so only the 320-pixel
    // width decides where lines wrap.
    return QFontMetrics(font)
        .boundingRect(QRect(0, 0, 320, 1 << 20), Qt::TextWordWrap, QString::fromStdString(text))
        .size();
}

e3::Te3_Panel* MakePanel(fw::TCustomForm* form, fw::TAlign align, int height)
{
    // The panel is created with the form as its owner and parent, so it lives as long as the form.
    auto* panel = new e3::Te3_Panel(form);
    panel->SetParent(form);
    panel->SetBevelOuter(e3::bvNone);
    panel->SetHeight(height);
    panel->SetAlign(align);
    return panel;
}

// The panel's bottom line.
e3::Te3_Bevel* BottomLine(fw::TCustomForm* form, e3::Te3_Panel* panel)
{
    auto* line = new e3::Te3_Bevel(form);
    // Every form built here names its line the same, which is harmless because each form owns its
    // own.
    line->SetName("Bevel3");
    line->SetParent(panel);
    line->SetShape(e3::bsBottomLine);
    line->SetHeight(2);
    line->SetAlign(fw::alBottom);
    return line;
}

// A word-wrapped label that shows its text as it is ("&" is no accelerator).
e3::Te3_Label* TextLabel(fw::TCustomForm* form, e3::Te3_Panel* panel, const char* name, e3::TAlignment alignment)
{
    auto* label = new e3::Te3_Label(form);
    label->SetName(name);
    label->SetParent(panel);
    label->SetAutoSize(false);
    label->SetWordWrap(true);
    label->SetShowAccelChar(false);
    label->SetAlignment(alignment);
    // Starts empty; the Prepare functions set the text after they have sized the form.
    label->SetText("");
    return label;
}

QFont FontOfSize(const fw::TControl& control, int points)
{
    // A copy of the control's font with only the point size changed, used to measure text as the
    // label will draw it.
    QFont f = control.GetFont()->ToQFont();
    f.setPointSize(points);
    return f;
}

} // namespace

const fw::TClassInfo& TFormMessage::StaticClass()
{
    static const fw::TClassInfo info {"TFormMessage", &fw::TCustomForm::StaticClass(), {}};
    return info;
}

TFormMessage::TFormMessage(fw::TComponent* owner) : fw::TCustomForm(owner)
{
    SetBorderStyle(fw::bsDialog);
    SetPosition(fw::poScreenCenter);
    SetStaysOverWorkingForm(true);
    SetKeyPreview(true);
    Widget()->setWindowFlags(Widget()->windowFlags() | Qt::WindowStaysOnTopHint);
    // The bottom panel is aligned before the client panel, so the client panel fills whatever
    // height the bottom one leaves.
    Panel2 = MakePanel(this, fw::alBottom, 22);
    Panel1 = MakePanel(this, fw::alClient, 0);
    Label1 = TextLabel(this, Panel1, "Label1", e3::taCenter);
    Bevel3 = BottomLine(this, Panel1);
    // Key preview lets the form see keys before its children, and this hook sends them to
    // FormKeyDown.
    DragBySurface(*this);
    OnKeyDown = [this](fw::TObject*, uint16_t& key, fw::TShiftState shift) { FormKeyDown(key, shift); };
    // Result starts at -1 so that closing the window other than by a button reads as no choice.
    FormCreate();
}

void TFormMessage::FormCreate()
{
    Result = -1;
}

void TFormMessage::btnClick(fw::TObject* sender)
{
    const auto* button = dynamic_cast<e3::Te3SpeedButton*>(sender);
    // A button's Tag is its answer; any other sender gives -1.
    Result = button ? button->GetTag() : -1;
    Close();
}

void TFormMessage::FormKeyDown(uint16_t& key, fw::TShiftState shift)
{
    constexpr uint16_t escape = 27;
    // Only a bare Escape counts; Shift+Escape or Ctrl+Escape does nothing.
    if (key == escape && shift == 0)
        if (e3::Te3SpeedButton* cancel = CancelButton.get())
            cancel->Click();
}

TFormMessage* PrepareInfoMessage(TFormMessage* form, const std::string& caption, const std::string& text)
{
    if (!form)
        form = new TFormMessage(nullptr);
    // The info message has no buttons: the button panel is hidden and Escape is left with no
    // cancel button to press.
    form->Panel2->SetVisible(false);
    form->CancelButton = nullptr;
    QWidget* w = form->Widget();
    w->setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowStaysOnTopHint);
    ApplyDialogFont(*form);
    const QFont font = FontOfSize(*form, 9);
    const QSize measured = MeasureWrapped(font, text);
    // The label is the measured text plus 4 pixels of width and 14 of height; for text measuring
    // 200×30 it is 204×44, the form 250 wide (234 is under the 250 minimum) and 124 high.
    const int width = measured.width() + 4, height = measured.height() + 14;
    form->SetBounds(form->GetLeft(), form->GetTop(), std::max(width + 30, 250), measured.height() + 94);
    form->SetCaption(caption);
    // Aligning first gives Panel1 its final size, which the centring of the label below depends
    // on.
    form->AlignTree();
    fw::TControl* panel = form->Panel1;
    // Centres the label within Panel1 on both axes.
    form->Label1->SetBounds((panel->GetWidth() - width) / 2, (panel->GetHeight() - height) / 2, width, height);
    form->Label1->SetText(text);
    form->Label1->GetFont()->SetSize(9);
    ApplyDialogFont(*form);
    return form;
}

// ---------------------------------------------------------------------------

const fw::TClassInfo& TFormProgressInfo::StaticClass()
{
    static const fw::TClassInfo info {"TFormProgressInfo", &fw::TCustomForm::StaticClass(), {}};
    return info;
}

TFormProgressInfo::TFormProgressInfo(fw::TComponent* owner) : fw::TCustomForm(owner)
{
    SetCaption("FormProgress");
    SetStaysOverWorkingForm(true);
    SetKeyPreview(true);
    Panel2 = MakePanel(this, fw::alBottom, 22);
    Panel1 = MakePanel(this, fw::alClient, 0);
    Bevel3 = BottomLine(this, Panel1);
    lblStaticText = TextLabel(this, Panel1, "lblStaticText", e3::taLeftJustify);
    OnHide = [this](fw::TObject*) { FormHide(); };
    DragBySurface(*this);
}

void TFormProgressInfo::FormHide()
{
    if (ProgressLabel)
        ProgressLabel->SetShowProgress(false);
}

void TFormProgressInfo::Button1Click()
{
    if (ProgressLabel)
        ProgressLabel->SetShowProgress(false);
}

TFormProgressInfo* PrepareProgressInfo(TFormProgressInfo* form, const std::string& caption, const std::string& text,
                                       const std::string& progressText)
{
    if (!form)
        form = new TFormProgressInfo(nullptr);
    form->Panel2->SetVisible(false);
    // With CustomizeWindowHint only the listed buttons appear, so the window offers no close
    // button and is meant to be hidden by the caller.
    form->Widget()->setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                   Qt::WindowMinMaxButtonsHint | Qt::WindowStaysOnTopHint);
    const QSize measured = MeasureWrapped(form->lblStaticText->GetFont()->ToQFont(), text);
    const int width = measured.width() + 4, height = measured.height() + 14;
    // Twenty pixels taller than the info message, to leave room for the progress line below the
    // text.
    form->SetBounds(form->GetLeft(), form->GetTop(), std::max(width + 30, 250), measured.height() + 114);
    form->SetCaption(caption);
    form->AlignTree();
    form->lblStaticText->SetText(text);
    // The progress label is made once and kept across reuses, so each later call only moves it and
    // changes its text.
    if (!form->ProgressLabel) {
        auto* label = new e3::Te3_ProgressLabel(form);
        label->SetParent(form->Panel1);
        label->GetFont()->SetSize(9);
        label->SetWordWrap(true);
        // One step every 1000 ms, up to 20 dots.
        label->SetInterval(1000);
        label->SetMaxDotCount(20);
        label->SetWidth(250);
        form->ProgressLabel = label;
    }
    form->lblStaticText->SetBounds(4, 16, width, height);
    e3::Te3_ProgressLabel* progress = form->ProgressLabel;
    // Sits 8 pixels below the static text: with a label height of 44 its top is 68.
    progress->SetBounds(4, 16 + height + 8, progress->GetWidth(), progress->GetHeight());
    progress->SetText(progressText);
    // Starts the dots; FormHide turns them off again when the form is hidden.
    progress->SetShowProgress(true);
    return form;
}

} // namespace client
