/*
 * Builds the PIN and password dialog in code, registers it with the client core when there is one,
 * and runs it modally through three wrappers. FormShow sets the translated texts on every show and
 * switches to password wording when Mode is pmPassword. In password mode, OK opens the key file
 * with the typed password and checks the certificate before closing with mrOk. Key preview routes
 * Enter and Escape to the same handlers as the buttons. RunPinForm fills the form's fields before
 * ShowModal, copies the typed text only on mrOk, then destroys the form and drains the message
 * queue.
 */
#include "client/forms/FrmPin.h"

#include "client/road/ClientCore.h"
#include "client/road/Globals.h"
#include "client/forms/MessageDialog.h"
#include "client/forms/OwnFormParts.h"
#include "e3/buttons/SpeedButton.h"
#include "e3/containers/Panel.h"
#include "e3/display/Label.h"
#include "e3/edits/UnicodeEdit.h"
#include "framework/MessagePump.h"
#include "submission/crypto/Crypto.h"
#include "submission/ssl/SSLContext.h"
#include "u3/StrLib.h"

#include <memory>

namespace client {

namespace {

std::string Lang(const std::string& key, const std::string& defaultText)
{
    return OwnFormText(key, defaultText);
}

using KeyRecordPtr = std::unique_ptr<submission::KEY_RECORD, void (*)(submission::KEY_RECORD*)>;

} // namespace

const fw::TClassInfo& TFormPin::StaticClass()
{
    static const fw::TClassInfo info {"TFormPin", &fw::TCustomForm::StaticClass(), {}};
    return info;
}

TFormPin::TFormPin(fw::TComponent* owner) : fw::TCustomForm(owner)
{
    // The name must be set before AddForm below, which registers the form under GetName().
    SetName("ClientFormPin");
    SetBorderStyle(fw::bsDialog);
    SetPosition(fw::poScreenCenter);
    SetStaysOverWorkingForm(true);
    // Key preview lets FormKeyDown see Enter and Escape pressed while the edit has focus.
    SetKeyPreview(true);
    SetClientWidth(330);
    SetClientHeight(150);
    pnlButtons = MakeFormPart<e3::Te3_Panel>(
        this, this, "pnlButtons", {{"Align", "alBottom"}, {"Height", "30"}, {"Caption", ""}, {"BevelOuter", "bvNone"}});
    btnOk = MakeFormPart<e3::Te3_SpeedButton>(
        this, pnlButtons, "btnOk",
        {{"Left", "170"}, {"Top", "4"}, {"Width", "75"}, {"Height", "22"}, {"Caption", "OK"}});
    btnCancel = MakeFormPart<e3::Te3_SpeedButton>(
        this, pnlButtons, "btnCancel",
        {{"Left", "250"}, {"Top", "4"}, {"Width", "75"}, {"Height", "22"}, {"Caption", "Cancel"}});
    pnlMain = MakeFormPart<e3::Te3_Panel>(this, this, "pnlMain", {{"Align", "alClient"}, {"Caption", ""}});
    lblEnter = MakeFormPart<e3::Te3_Label>(
        this, pnlMain, "lblEnter", {{"Left", "8"}, {"Top", "8"}, {"Width", "314"}, {"Height", "13"}, {"Caption", ""}});
    edtPin = MakeFormPart<e3::Te3_UnicodeEdit>(
        this, pnlMain, "edtPin",
        {{"Left", "8"}, {"Top", "26"}, {"Width", "314"}, {"Height", "21"}, {"PasswordChar", "*"}});
    lblInfo = MakeFormPart<e3::Te3_Label>(
        this, pnlMain, "lblInfo",
        {{"Left", "8"}, {"Top", "52"}, {"Width", "314"}, {"Height", "60"}, {"WordWrap", "1"}, {"Caption", ""}});
    OnShow = [this](fw::TObject* s) { FormShow(s); };
    OnKeyDown = [this](fw::TObject*, uint16_t& key, fw::TShiftState shift) { FormKeyDown(key, shift); };
    btnOk->OnClick = [this](fw::TObject* s) { btnOkClick(s); };
    btnCancel->OnClick = [this](fw::TObject* s) { btnCancelClick(s); };
    // Without a client core, the form is simply not registered.
    if (TClientCore* c = ClientCore())
        c->AddForm(GetName(), this);
    SendOwnFormEvent(this, "OnCreate");
}

void TFormPin::FormShow(fw::TObject*)
{
    SetCaption(Lang("FrmPin.pas.Message.5", "Please enter PIN"));
    btnOk->SetText(Lang("FrmPin.pas.Message.6", "OK"));
    btnCancel->SetText(Lang("FrmPin.pas.Message.7", "Cancel"));
    // Either flag alone is enough to drop the information text.
    const std::string info = HideSessionInfo || HideSubmitInfo
        ? std::string()
        : Lang("FrmPin.pas.Message.8",
               "It will be used to establish a secure session with the server and to submit the application.");
    // PIN mode keeps the PIN caption, leaves lblEnter empty, and shows the information text after
    // two blank lines.
    if (Mode == pmPassword) {
        SetCaption(Lang("FrmPin.pas.Message.10", "Please enter password"));
        lblEnter->SetText(Lang("FrmPin.pas.Message.12", "Enter password for: ") + u3::ExtractFileNameAny(KeyFileName));
        lblInfo->SetText(Lang("FrmPin.pas.Message.9", "Ready to sign data using your password.") + "\r\n\r\n" + info);
    } else {
        lblInfo->SetText("\r\n\r\n" + info);
    }
    edtPin->Widget()->setFocus();
    SendOwnFormEvent(this, "OnShow");
}

void TFormPin::btnOkClick(fw::TObject*)
{
    if (Mode == pmPassword) {
        // The key record is released through FreeKeyRecord on every return from this block.
        const KeyRecordPtr record(submission::ReadPKCS12File(KeyFileName, edtPin->GetText()),
                                  submission::FreeKeyRecord);
        // The form steps aside while the message is up.
        const bool wasShowing = IsShowing();
        // A missing record or a missing certificate counts as a wrong password. The form comes
        // back only if it was showing before, and sets no modal result, so the user can try again.
        if (!record || !record->cert) {
            Hide();
            MessageDialog(Lang("FrmPin.pas.Message.15", "Error"),
                          Lang("FrmPin.pas.Message.16", "Incorrect password entered"), {"OK"});
            if (wasShowing)
                Show();
            edtPin->Widget()->setFocus();
            return;
        }
        // Any nonzero result is reported with the expired text. The form stays hidden and closes
        // with Cancel.
        if (e3ssl::CheckCertValidity(record->cert) != 0) {
            Hide();
            MessageDialog(Lang("FrmPin.pas.Message.17", "Error"),
                          Lang("FrmPin.pas.Message.18", "Your certificate has expired"), {"OK"});
            SetModalResult(fw::mrCancel);
            return;
        }
    }
    // In PIN mode the PIN is not checked here; OK closes the form directly.
    SetModalResult(fw::mrOk);
}

void TFormPin::btnCancelClick(fw::TObject*)
{
    SetModalResult(fw::mrCancel);
}

void TFormPin::FormKeyDown(uint16_t& key, fw::TShiftState)
{
    constexpr uint16_t enter = 13, escape = 27;
    if (key == enter) {
        // The key is cleared so it is not passed on after the form has acted on it.
        key = 0;
        btnOkClick(btnOk);
    } else if (key == escape) {
        key = 0;
        btnCancelClick(btnCancel);
    }
}

namespace {

bool RunPinForm(TFormPin::TPinMode mode, const std::string& keyFileName, int index, bool withInfo, std::string& text,
                bool& entered)
{
    // The form has no owner; the unique_ptr alone owns it.
    std::unique_ptr<TFormPin> form = std::make_unique<TFormPin>(nullptr);
    form->Mode = mode;
    form->KeyFileName = keyFileName;
    form->CertificateIndex = index;
    form->HideSessionInfo = !withInfo;
    form->HideSubmitInfo = !withInfo;
    // Only mrOk counts as entered. On any other close, text is left untouched.
    entered = form->ShowModal() == fw::mrOk;
    if (entered)
        text = form->edtPin->GetText();
    // The form is destroyed before the queue is drained, so any pending events are processed with
    // the dialog already gone.
    form.reset();
    fw::DrainMessageQueue();
    return entered;
}

} // namespace

bool AskKeyFilePassword(const std::string& keyFileName, std::string& password, bool& entered)
{
    return RunPinForm(TFormPin::pmPassword, keyFileName, -1, true, password, entered);
}

bool AskKeyFilePasswordToSign(const std::string& keyFileName, std::string& password, bool& entered)
{
    return RunPinForm(TFormPin::pmPassword, keyFileName, -1, false, password, entered);
}

bool AskTokenPin(int index, bool& entered, std::string& pin)
{
    // PIN mode needs no key file, so the name stays empty and the certificate index is passed
    // instead.
    return RunPinForm(TFormPin::pmPin, "", index, true, pin, entered);
}

} // namespace client
