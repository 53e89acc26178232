/*
 * Connects the client core to the engine's dialog and edit interfaces. ClientDialogHost forwards
 * callback preparation and file or directory results to the event list, runs the attachment check
 * for open dialogs, and reads event handlers by property name from the current event-list object.
 * ClientEditFeedback beeps and shows warnings through the program's message dialog. Both are
 * handed out only as owning pointers from the two factory functions.
 */
#include "client/forms/ClientDialogs.h"

#include "client/road/ClientCore.h"
#include "client/road/EventList.h"
#include "client/road/Globals.h"
#include "client/forms/MessageDialog.h"
#include "submission/attachdialog/AttachmentDialog.h"

#include <QApplication>

namespace client {
namespace {

// Runs the engine's open dialog until the chosen files pass the attachment
// checks; false when the user cancelled it.
bool ValidateAttachments(TClientCore& client, e3::TOpenDialog& dialog)
{
    const attach::LangText lang = [&client](const std::string& key, const std::string& text) {
        return client.GetLangText(key, text);
    };
    const attach::ShowVerdict show = [](const std::string& title, const std::string& text) {
        MessageDialog(title, text, {"OK"});
    };
    // The guard tracks whether the dialog survives the attachment dialog; a dialog destroyed in
    // the meantime counts as cancelled in the return below.
    fw::Guard<e3::TOpenDialog> guard(&dialog);
    std::string folder = client.AttachmentFolder();
    const bool chosen = attach::ExecuteAttachmentDialog(dialog, folder, lang, show);
    // The folder is stored back whether or not any files were chosen.
    client.SetAttachmentFolder(folder);
    return chosen && guard;
}

class ClientDialogHost final : public e3::IDialogHost {
public:
    explicit ClientDialogHost(TClientCore& client) : client_(client) {}

    void MapCallbackEvent(const std::string& eventName) override { client_.PrepareCallback(eventName); }

    void SendFileDialogResult(const std::string& callback, bool modalResult, const std::string& files,
                              int32_t filterIndex, int64_t fileSize) override
    {
        TEventList::SendFileDialogResult(callback, modalResult, files, filterIndex, fileSize);
    }

    void SendDirectoryResult(const std::string& callback, bool modalResult, const std::string& directory) override
    {
        TEventList::SendDirectoryResult(callback, modalResult, directory);
    }

    bool ValidateOpenDialog(e3::TOpenDialog& dialog) override { return ValidateAttachments(client_, dialog); }

    std::any EventListHandler(const std::string& eventName) override
    {
        fw::TComponent* list = EventListObject();
        const fw::TPropInfo* p = list ? list->ClassType().FindProperty(eventName) : nullptr;
        // Only a readable property of method kind yields a handler. Any other name, or the absence
        // of an event-list object, gives an empty std::any.
        if (!p || p->kind != fw::TypeKind::Method || !p->IsReadable())
            return {};
        const fw::PropValue value = p->get(*list);
        // A property value that holds anything other than a std::any also gives an empty result.
        const std::any* handler = std::get_if<std::any>(&value);
        return handler ? *handler : std::any();
    }

private:
    TClientCore& client_;
};

// The edits' error boxes (the date check's error text, say) are the
// program's message dialog.
class ClientEditFeedback final : public e3::EditFeedback {
public:
    void Beep() override { QApplication::beep(); }
    void ShowWarning(const std::string& title, const std::string& text) override { MessageDialog(title, text, {"OK"}); }
};

} // namespace

std::unique_ptr<e3::EditFeedback> MakeEditFeedback()
{
    return std::make_unique<ClientEditFeedback>();
}

std::unique_ptr<e3::IDialogHost> MakeDialogHost(TClientCore& client)
{
    return std::make_unique<ClientDialogHost>(client);
}

} // namespace client
