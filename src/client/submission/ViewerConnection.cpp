#include "client/submission/ViewerConnection.h"

#include "client/commands/Client.h"
#include "client/road/Globals.h"
#include "client/forms/MessageDialog.h"
#include "client/forms/OwnFormParts.h"
#include "client/submission/ClientTexts.h"
#include "framework/Form.h"
#include "submission/viewer/FormPDFView.h"

#include <memory>

namespace client {

namespace {

// The client's list of forms holds framework forms, and the viewer is a plain
// dialog: this window, which never shows, carries the viewer's name in the
// list, so that the engine finds it by name and its show event leaves as any
// of the client's own forms' would. It publishes no caption, visibility or
// show action, so the engine cannot bring it up in the viewer's stead.
class TFormPDFViewEntry final : public fw::TCustomForm {
    FW_CLASS()
public:
    explicit TFormPDFViewEntry(const std::string& name) : fw::TCustomForm(nullptr)
    {
        SetName(name);
        if (TClient* c = Client())
            c->AddForm(name, this);
    }
};

const fw::TClassInfo& TFormPDFViewEntry::StaticClass()
{
    static const fw::TClassInfo info {"TFormPDFView", &fw::TCustomForm::StaticClass(), {}};
    return info;
}

class ClientFormListEntry final : public viewer::FormListEntry {
public:
    explicit ClientFormListEntry(const std::string& name) : form_(new TFormPDFViewEntry(name)) {}
    ~ClientFormListEntry() override
    {
        // Gone already when the engine freed it or the client ended first.
        // It may be the sender of the show event under way: it leaves the
        // list at once and is deleted once no handler runs.
        if (TFormPDFViewEntry* form = form_.get())
            form->Release();
    }
    void SendShow() override
    {
        if (TFormPDFViewEntry* form = form_.get())
            SendOwnFormEvent(form, "OnShow");
    }

private:
    fw::Guard<TFormPDFViewEntry> form_;
};

} // namespace

void ConnectDocumentViewer()
{
    viewer::ViewerHooks hooks;
    hooks.langText = ClientLangText;
    hooks.ask = MessageDialog;
    hooks.tookPdfReader = [] {
        if (TClient* c = Client())
            c->BroadcastMessage("", "", c->Cookie(), "", "Close_PDF_Preview", "0");
    };
    hooks.enterFormList = [](const std::string& formName) -> std::unique_ptr<viewer::FormListEntry> {
        return std::make_unique<ClientFormListEntry>(formName);
    };
    viewer::SetViewerHooks(std::move(hooks));
}

} // namespace client
