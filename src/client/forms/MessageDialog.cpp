/*
 * Lays out, builds and runs the client's modal message dialog. CreateMessageForm measures the font
 * and the screen, hands them to the pure function LayoutMessageForm, and places the label (inside
 * a scroll box when the text is too tall), the optional check box and one speed button per
 * caption, each tagged with its index. ExecuteMessageForm runs the form through the installed
 * seam, or the modal one when none is installed, and reads back the pressed index and the check
 * state. Two event filters on the form's widget turn presses on its surface into window moves and
 * route key presses to HandleKeyDown for Ctrl+C and Escape.
 */
#include "client/forms/MessageDialog.h"

#include "framework/ApplicationException.h"
#include "framework/ApplicationTitle.h"
#include "framework/KeyCodes.h"
#include "e3/buttons/CheckBox.h"
#include "e3/buttons/SpeedButton.h"
#include "e3/containers/ScrollBox.h"
#include "e3/display/Label.h"

#include <QApplication>
#include <QClipboard>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScreen>
#include <QStyle>
#include <QWindow>

#include <algorithm>
#include <memory>

namespace client {

namespace {

// a·b/c to the nearest integer.
int MulDiv(int a, int b, int c)
{
    // The product is taken in 64 bits so that it cannot overflow int before the division.
    const long long p = static_cast<long long>(a) * b;
    // Halves round away from zero: MulDiv(14, 13, 8) is 182/8 = 22.75, giving 23, and MulDiv(10,
    // 13, 8) is 16.25, giving 16.
    return static_cast<int>(p >= 0 ? (p + c / 2) / c : (p - c / 2) / c);
}

QString Q(const std::string& s)
{
    return QString::fromStdString(s);
}

} // namespace

QString FitTextToWidth(const QString& text, int maxWidth, const std::function<int(const QString&)>& width)
{
    // Working on UTF-32 code points keeps a cut from splitting a surrogate pair.
    const std::u32string chars = text.toStdU32String();
    auto prefix = [&](size_t n) { return QString::fromStdU32String(chars.substr(0, n)); };
    // The widths of longer prefixes never shrink: bisect for the longest one
    // that fits, down to a single character.
    size_t lo = 0, hi = chars.size();
    while (lo < hi) {
        // Rounding mid up makes it always greater than lo, so the loop shrinks on every step; with
        // six 6-pixel letters and a 20-pixel limit mid goes 3, 5, 4 and the result is the first 3
        // letters.
        const size_t mid = lo + (hi - lo + 1) / 2;
        if (width(prefix(mid)) <= maxWidth)
            lo = mid;
        else
            hi = mid - 1;
    }
    return prefix(lo);
}

MessageLayout LayoutMessageForm(const MessageLayoutInput& in)
{
    const int x = in.avgCharWidth, y = in.charHeight;
    // Dialog units scaled by the font: with the default 6×13 character the margins are 12 and 13,
    // the spacing 16, a button 75×23 and the gap between buttons 6.
    const int horzMargin = MulDiv(8, x, 4);
    const int vertMargin = MulDiv(8, y, 8);
    const int vertSpacing = MulDiv(10, y, 8);
    int buttonWidth = MulDiv(50, x, 4);
    const int buttonHeight = MulDiv(14, y, 8);
    int buttonSpacing = MulDiv(4, x, 4);
    const int n = static_cast<int>(in.captions.size());

    for (const std::string& c : in.captions)
        buttonWidth = std::max(buttonWidth, in.textWidth(Q(c)) + 20);
    // 75 pixels is the floor even when every caption is short.
    buttonWidth = std::max(buttonWidth, 75);

    // The text wraps within half the screen less both margins: 488 pixels on a 1024-wide screen
    // with 12-pixel margins.
    const int wrapWidth = in.screenWidth / 2 - 2 * horzMargin;
    const QSize textSize = in.wrappedSize(Q(in.text), wrapWidth);
    int buttonGroupWidth = n > 0 ? n * buttonWidth + (n - 1) * buttonSpacing : 0;

    MessageLayout out;
    out.label = QRect(horzMargin, vertMargin, textSize.width(), textSize.height());

    int checkWidth = 0, checkHeight = 0;
    if (!in.checkCaption.empty()) {
        // 40 pixels are added to the caption's width for the box and its gap; a caption wider than
        // the wrap width is cut to it and its full text becomes the hint.
        checkWidth = in.textWidth(Q(in.checkCaption)) + 40;
        if (checkWidth > wrapWidth) {
            checkWidth = wrapWidth;
            out.checkHint = in.checkCaption;
        }
        out.checkBox = QRect(horzMargin, out.label.bottom() + 1 + vertSpacing, checkWidth, in.checkBoxHeight);
        checkHeight = in.checkBoxHeight + vertSpacing;
    }

    // Outer size within its limits: at least 200 wide, at most half the screen.
    int clientWidth = std::max({textSize.width(), buttonGroupWidth, checkWidth}) + 2 * horzMargin;
    int clientHeight = textSize.height() + buttonHeight + vertSpacing + 2 * vertMargin + checkHeight;
    const int outerWidth =
        std::clamp(clientWidth + in.frameWidth, std::min(200, in.screenWidth / 2), in.screenWidth / 2);
    const int outerHeight = std::min(clientHeight + in.frameHeight, in.screenHeight / 2);
    // The client size is taken back from the clamped outer size, so everything below is laid out
    // in the space the form will really have.
    clientWidth = outerWidth - in.frameWidth;
    clientHeight = outerHeight - in.frameHeight;
    out.clientWidth = clientWidth;
    out.clientHeight = clientHeight;
    out.position = QPoint(in.screenWidth / 2 - outerWidth / 2, in.screenHeight / 2 - outerHeight / 2);

    // Too many or too wide captions share the width there is; every button
    // stays inside the form, however short the captions.
    if (n > 0 && clientWidth < buttonGroupWidth + 2 * horzMargin) {
        buttonGroupWidth = clientWidth - 2 * horzMargin;
        buttonWidth = (buttonGroupWidth - (n - 1) * buttonSpacing) / n;
        if (buttonWidth < 1) {
            // So many captions that the gaps alone are too wide: the gaps give
            // way first, so that every button keeps at least one pixel.
            buttonSpacing = n > 1 ? std::max(0, (buttonGroupWidth - n) / (n - 1)) : 0;
            buttonWidth = std::max(1, (buttonGroupWidth - (n - 1) * buttonSpacing) / n);
        }
    }
    // The button row is centred in the client area.
    int bx = (clientWidth - buttonGroupWidth) / 2;
    int by = vertMargin + textSize.height() + vertSpacing + checkHeight;

    // Reached only when the height was capped at half the screen.
    if (clientHeight < by + buttonHeight + vertMargin) {
        // The text is taller than the form may be: it scrolls, the buttons stay below.
        out.scrolls = true;
        const QPoint at = out.label.topLeft();
        out.scrollBox = QRect(at.x(), at.y(), clientWidth - at.x() - horzMargin,
                              clientHeight - at.y() - vertSpacing - checkHeight - buttonHeight - vertMargin);
        if (!in.checkCaption.empty())
            out.checkBox.moveTop(out.scrollBox.bottom() + 1 + vertSpacing);
        by = out.scrollBox.bottom() + 1 + vertSpacing + checkHeight;
        // The text is wrapped again to the box's width minus its scroll bar, and the label now
        // sits at the box's own origin.
        const int inner = out.scrollBox.width() - in.scrollBarWidth;
        const QSize rewrapped = in.wrappedSize(Q(in.text), inner);
        out.label = QRect(0, 0, inner, rewrapped.height());
    }

    // Before any squeeze each button is at least as wide as its caption plus 20, so no caption is
    // cut there; a squeezed button under 75 pixels keeps 20 of them as padding.
    const int captionLimit = buttonWidth < 75 ? buttonWidth - 20 : buttonWidth;
    const int ellipsis = in.textWidth("...");
    for (int i = 0; i < n; ++i) {
        MessageLayout::Button b;
        b.caption = in.captions[static_cast<size_t>(i)];
        if (in.textWidth(Q(b.caption)) + 20 > captionLimit) {
            b.hint = b.caption;
            // The kept prefix leaves room for the "..." that is appended; the full caption becomes
            // the hint.
            b.caption = FitTextToWidth(Q(b.caption), captionLimit - ellipsis, in.textWidth).toStdString() + "...";
        }
        b.rect = QRect(bx, by, buttonWidth, buttonHeight);
        bx += buttonWidth + buttonSpacing;
        out.buttons.push_back(std::move(b));
    }
    return out;
}

std::string BuildClipboardText(const std::string& caption, const std::string& message,
                               const std::vector<std::string>& buttonCaptions)
{
    const std::string crlf = "\r\n";
    // Each section is closed by a line of 27 dashes and CRLF.
    const std::string dashes = std::string(27, '-') + crlf;
    std::string buttons;
    for (const std::string& c : buttonCaptions) {
        // Every "&" is dropped, so accelerator marks do not reach the clipboard.
        for (char ch : c)
            if (ch != '&')
                buttons += ch;
        // Three spaces follow every caption, the last one included.
        buttons += "   ";
    }
    return dashes + caption + crlf + dashes + message + crlf + dashes + buttons + crlf + dashes;
}

// ---------------------------------------------------------------------------

namespace {

class ModalSeam final : public MessageDialogSeam {
public:
    // Returns only once the modal loop ends, which is what the seam's Run promises.
    void Run(TMessageForm& form) override { form.ShowModal(); }
    void Beep() override { QApplication::beep(); }
};

// Not owned; nullptr means the modal seam is used.
MessageDialogSeam* installedSeam = nullptr;

// Turns a press anywhere on the window's own surface into a move of the window.
class SurfaceDrag : public QObject {
public:
    // Parenting the filter to the window's widget deletes it together with the window.
    explicit SurfaceDrag(fw::TCustomForm* form) : QObject(form->Widget()), form_(form) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        QWidget* window = form_->Widget();
        // Only events addressed to the window itself start a drag; presses taken by child widgets
        // are left to them.
        if (watched != window)
            return false;
        switch (event->type()) {
        case QEvent::MouseButtonPress: {
            auto* e = static_cast<QMouseEvent*>(event);
            if (e->button() != Qt::LeftButton)
                return false;
            // The window system moves the window itself when it can; the manual drag below is the
            // fallback.
            if (window->windowHandle() && window->windowHandle()->startSystemMove())
                return true;
            // The offset between the cursor and the window's top-left corner, kept so the window
            // does not jump to the cursor on the first move.
            grab_ = e->globalPosition().toPoint() - window->pos();
            dragging_ = true;
            return true;
        }
        case QEvent::MouseMove:
            if (dragging_) {
                const QPoint to = static_cast<QMouseEvent*>(event)->globalPosition().toPoint() - grab_;
                // Keeps the size and moves the origin to follow the cursor.
                fw::RunFromEventLoop([&] { form_->SetBounds(to.x(), to.y(), form_->GetWidth(), form_->GetHeight()); });
                return true;
            }
            return false;
        case QEvent::MouseButtonRelease:
            if (dragging_) {
                dragging_ = false;
                return true;
            }
            return false;
        default: return false;
        }
    }

private:
    fw::TCustomForm* form_;
    QPoint grab_;
    bool dragging_ = false;
};

// The dialog's own keys, before the window or its children see them.
class DialogKeys : public QObject {
public:
    explicit DialogKeys(TMessageForm* form) : QObject(form->Widget()), form_(form) {}

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        auto* e = static_cast<QKeyEvent*>(event);
        // Qt's key and modifiers are turned into the framework's virtual key, which HandleKeyDown
        // takes by reference.
        uint16_t key = fw::VirtualKeyFromQt(e->key(), e->modifiers());
        const uint16_t pressed = key;
        fw::RunFromEventLoop([&] { form_->HandleKeyDown(key, fw::ShiftStateFromQt(e->modifiers())); });
        // The event is swallowed only when the handler changed the key; otherwise the window and
        // its children still receive it.
        return key != pressed;
    }

private:
    TMessageForm* form_;
};

constexpr uint16_t VK_ESCAPE = 27;
constexpr uint16_t VK_C = 'C';

} // namespace

MessageDialogSeam& CurrentMessageDialogSeam()
{
    static ModalSeam modal;
    // A function-local static, created on first use and shared by every dialog.
    return installedSeam ? *installedSeam : modal;
}

void SetMessageDialogSeam(MessageDialogSeam* seam)
{
    installedSeam = seam;
}

MessageDialogSeam* InstalledMessageDialogSeam()
{
    return installedSeam;
}

void DragBySurface(fw::TCustomForm& form)
{
    // Does nothing for a form without a widget.
    if (QWidget* w = form.Widget())
        w->installEventFilter(new SurfaceDrag(&form));
}

const fw::TClassInfo& TMessageForm::StaticClass()
{
    static const fw::TClassInfo info {"TMessageForm", &fw::TCustomForm::StaticClass(), {}};
    return info;
}

TMessageForm::TMessageForm(fw::TComponent* owner) : fw::TCustomForm(owner)
{
    const QFont message = QApplication::font("QMessageBox");
    GetFont()->SetName(message.family().toStdString());
    // A font sized in pixels reports pointSize() as -1, and then the form's size is left as it is.
    if (message.pointSize() > 0)
        GetFont()->SetSize(message.pointSize());
    Widget()->installEventFilter(new DialogKeys(this));
    DragBySurface(*this);
}

void ApplyDialogFont(fw::TCustomForm& form)
{
    // 1 is the default character set.
    constexpr int32_t defaultCharset = 1;
    form.GetFont()->SetCharset(defaultCharset);
    const fw::TCustomForm* main = fw::TCustomForm::MainForm();
    for (fw::TControl* child : form.ChildControls()) {
        child->GetFont()->SetCharset(defaultCharset);
        // Only windowed children take the main form's size, and only when there is a main form and
        // it is another form.
        if (main && main != &form && dynamic_cast<fw::TWinControl*>(child))
            child->GetFont()->SetSize(main->GetFont()->GetSize());
    }
}

void TMessageForm::ApplyLanguageFont()
{
    // The form itself keeps the system's message font, and its texts take it
    // from there, whatever size the main form uses.
    ApplyDialogFont(*this);
    Widget()->setFont(GetFont()->ToQFont());
    // Every control the form owns then takes the form's font, so labels, check box and buttons all
    // end up in the message font.
    for (int i = 0; i < ComponentCount(); ++i)
        if (auto* control = dynamic_cast<fw::TControl*>(Components(i)))
            control->GetFont()->Assign(*GetFont());
}

void TMessageForm::HandleKeyDown(uint16_t& key, fw::TShiftState shift)
{
    // Ctrl alone: the shift state must equal exactly the Ctrl bit, so Ctrl+Shift+C is ignored.
    if (key == VK_C && shift == (1u << fw::ssCtrl)) {
        CurrentMessageDialogSeam().Beep();
        CopyTextToClipboard();
    } else if (key == VK_ESCAPE && shift == 0 && cancelButton_) {
        cancelButton_->Click();
    }
}

void TMessageForm::ButtonClick(fw::TObject* sender)
{
    const auto* button = dynamic_cast<e3::Te3_SpeedButton*>(sender);
    // CreateMessageForm sets each button's Tag to its index, so the result is the index of the
    // pressed button.
    result_ = button ? button->GetTag() : -1;
    Close();
}

void TMessageForm::CheckBoxClick()
{
    // Read after the click has toggled the box; false when there is no check box.
    checked_ = checkBox_ && checkBox_->GetChecked();
}

std::string TMessageForm::BuildClipboardText() const
{
    std::vector<std::string> captions;
    // Uses the captions as shown, so cut captions are copied with their "...".
    for (const e3::Te3_SpeedButton* b : buttons_)
        captions.push_back(b->GetText());
    return client::BuildClipboardText(GetCaption(), label_ ? label_->GetText() : std::string(), captions);
}

void TMessageForm::CopyTextToClipboard()
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard)
        throw u3::Exception("Cannot open clipboard");
    // Clears before setting, so the clipboard ends up holding only this text.
    clipboard->clear();
    clipboard->setText(Q(BuildClipboardText()));
}

TMessageForm* CreateMessageForm(const std::string& text, const std::vector<std::string>& buttons,
                                const std::string& checkCaption)
{
    auto* form = new TMessageForm(nullptr);
    // Applied first so the metrics below measure the font the dialog will draw with.
    form->ApplyLanguageFont();
    form->Widget()->setLayoutDirection(QGuiApplication::layoutDirection());
    form->SetBorderStyle(fw::bsDialog);
    form->SetKeyPreview(true);

    const QFont font = form->GetFont()->ToQFont();
    const QFontMetrics metrics(font);
    const QString letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    MessageLayoutInput in;
    in.text = text;
    in.captions = buttons;
    in.checkCaption = checkCaption;
    // The width of the 52 letters divided by 52 gives the average letter width the layout scales
    // by.
    in.avgCharWidth = metrics.horizontalAdvance(letters) / 52;
    in.charHeight = metrics.height();
    // Without a primary screen the layout keeps its 1024×768 defaults.
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        in.screenWidth = screen->geometry().width();
        in.screenHeight = screen->geometry().height();
    }
    // The frame sizes are read from the new form, outer size minus client size.
    in.frameWidth = form->GetWidth() - form->ClientWidth();
    in.frameHeight = form->GetHeight() - form->ClientHeight();
    in.scrollBarWidth = QApplication::style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    in.textWidth = [&](const QString& s) { return metrics.horizontalAdvance(s); };
    in.wrappedSize = [&](const QString& s, int width) {
        // The width is kept at least 1, and the 1 << 20 height makes the box in effect unbounded
        // downwards.
        return metrics.boundingRect(QRect(0, 0, std::max(1, width), 1 << 20), Qt::TextWordWrap | Qt::TextExpandTabs, s)
            .size();
    };

    if (!checkCaption.empty()) {
        // The check box's own default height in the dialog's font.
        e3::Te3_CheckBox probe(nullptr);
        probe.GetFont()->Assign(*form->GetFont());
        in.checkBoxHeight = std::max(17, probe.Widget()->sizeHint().height());
    }
    const MessageLayout layout = LayoutMessageForm(in);

    form->SetBounds(layout.position.x(), layout.position.y(), layout.clientWidth + in.frameWidth,
                    layout.clientHeight + in.frameHeight);
    form->SetCaption(fw::ApplicationTitle());

    fw::TWinControl* labelParent = form;
    QRect labelRect = layout.label;
    if (layout.scrolls) {
        auto* scroll = new e3::Te3_ScrollBox(form);
        scroll->SetName("ScrollBox");
        scroll->SetParent(form);
        scroll->SetBorderStyle(e3::bsNone);
        scroll->SetCtl3D(false);
        scroll->SetBounds(layout.scrollBox.x(), layout.scrollBox.y(), layout.scrollBox.width(),
                          layout.scrollBox.height());
        form->scrollBox_ = scroll;
        labelParent = scroll;
    } else if (form->Widget()->layoutDirection() == Qt::RightToLeft) {
        // Right-to-left mirrors the label within the client area: with a client width of 300, a
        // label at 12 that is 200 wide moves to 88.
        labelRect.moveLeft(layout.clientWidth - labelRect.left() - labelRect.width());
    }
    auto* label = new e3::Te3_Label(form);
    label->SetName("Message");
    label->SetAutoSize(false);
    label->SetWordWrap(true);
    // The text is shown as it is: an "&" in it is no accelerator.
    label->SetShowAccelChar(false);
    label->SetLayout(e3::tlTop);
    label->SetParent(labelParent);
    label->SetBounds(labelRect.x(), labelRect.y(), labelRect.width(), labelRect.height());
    label->SetText(text);
    form->label_ = label;

    if (!checkCaption.empty()) {
        auto* check = new e3::Te3_CheckBox(form);
        check->SetName("CheckBox");
        check->SetParent(form);
        check->SetText(checkCaption);
        check->SetChecked(false);
        check->SetBounds(layout.checkBox.x(), layout.checkBox.y(), layout.checkBox.width(), layout.checkBox.height());
        if (!layout.checkHint.empty()) {
            check->SetHint(layout.checkHint);
            check->SetShowHint(true);
        }
        check->OnClick = [form](fw::TObject*) { form->CheckBoxClick(); };
        form->checkBox_ = check;
    }

    for (size_t i = 0; i < layout.buttons.size(); ++i) {
        const MessageLayout::Button& b = layout.buttons[i];
        auto* button = new e3::Te3_SpeedButton(form);
        button->SetName("Button" + std::to_string(i));
        button->SetParent(form);
        // The Tag is the button's index, which ButtonClick turns into the dialog's result.
        button->SetTag(static_cast<int32_t>(i));
        button->SetText(b.caption);
        if (!b.hint.empty()) {
            button->SetHint(b.hint);
            button->SetShowHint(true);
        }
        button->SetBounds(b.rect.x(), b.rect.y(), b.rect.width(), b.rect.height());
        button->OnClick = [form](fw::TObject* sender) { form->ButtonClick(sender); };
        // The Escape button is chosen by the caption passed in, and it must read exactly
        // "&Cancel".
        if (buttons[i] == "&Cancel")
            form->cancelButton_ = button;
        form->buttons_.push_back(button);
    }
    // Run again so the controls created above also take the dialog's font.
    form->ApplyLanguageFont();
    return form;
}

int ExecuteMessageForm(const std::string& caption, const std::string& text, const std::vector<std::string>& buttons,
                       const std::string& checkCaption, bool* checked)
{
    // The unique_ptr deletes the form on every return and on an exception while it runs.
    std::unique_ptr<TMessageForm> form(CreateMessageForm(text, buttons, checkCaption));
    form->SetPosition(fw::poScreenCenter);
    form->SetStaysOverWorkingForm(true);
    form->SetBorderStyle(fw::bsDialog);
    QWidget* w = form->Widget();
    w->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint);
    form->SetCaption(caption);
    // The guard tracks the form while it runs, so a deletion by someone else can be seen
    // afterwards.
    fw::Guard<TMessageForm> alive(form.get());
    CurrentMessageDialogSeam().Run(*form);
    if (!alive) {
        // Freed by someone else while it ran: deletion is theirs.
        (void)form.release();
        return -1;
    }
    if (checked)
        *checked = form->CheckState();
    // -1 when the form closed without a button press, since result_ starts at -1.
    return form->ResultIndex();
}

int MessageDialog(const std::string& caption, const std::string& text, const std::vector<std::string>& buttons)
{
    return ExecuteMessageForm(caption, text, buttons, std::string(), nullptr);
}

int MessageDialogCheck(const std::string& caption, const std::string& text, const std::string& checkCaption,
                       bool& checked, const std::vector<std::string>& buttons)
{
    return ExecuteMessageForm(caption, text, buttons, checkCaption, &checked);
}

int MessageDialogPos(int, int, int, int, int, const std::string& caption, const std::string& text,
                     const std::vector<std::string>& buttons)
{
    return ExecuteMessageForm(caption, text, buttons, std::string(), nullptr);
}

} // namespace client
