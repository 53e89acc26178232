/*
 * Turns the framework's events into engine calls. TEventList publishes one method property per
 * event table row, backed by handlers_ in table order; HandlerFor gives a control a handler of the
 * type its event needs, adapting node events, notifications and menu changes. A fired handler
 * reaches Dispatch and then Send. Send builds a TClientSender for the sender, applies the row's
 * rules, writes and sends the request, and reads back the marked entries. The helpers at the end
 * send callback results and client messages.
 */
#include "client/road/EventList.h"

#include "client/road/ClientCore.h"
#include "client/road/EngineContainer.h"
#include "client/road/ClientSender.h"
#include "client/road/Globals.h"
#include "e3/menus/Menus.h"
#include "framework/Form.h"
#include "u3/ScopeExit.h"
#include "u3/StrLib.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <QString>

#include <optional>
#include <stdexcept>

namespace client {

using namespace fw;

// The event's published property: the row's handler type, read and bound
// through the list's own handler of that row.
TPropInfo TEventList::EventProperty(const events::EventRow& row, size_t index)
{
    TPropInfo p;
    p.name = row.name;
    p.kind = TypeKind::Method;
    p.eventType = row.type;
    // The getter and setter reach the handler by table index, so handlers_ must hold one handler
    // per row in table order, as the constructor builds it. A handler whose type differs from the
    // row's type is refused with bad_any_cast.
    p.get = [index](TObject& o) -> PropValue { return static_cast<TEventList&>(o).handlers_.at(index); };
    p.set = [index, type = row.type](TObject& o, const PropValue& v) {
        const std::any& handler = std::get<std::any>(v);
        if (handler.type() != type->handlerType)
            throw std::bad_any_cast();
        static_cast<TEventList&>(o).handlers_.at(index) = handler;
    };
    return p;
}

std::vector<TPropInfo> TEventList::EventProperties()
{
    std::vector<TPropInfo> properties;
    const auto& table = events::EventTable();
    for (size_t i = 0; i < table.size(); ++i)
        properties.push_back(EventProperty(table[i], i));
    return properties;
}

const TClassInfo& TEventList::StaticClass()
{
    static const TClassInfo info {"TEventList", &TComponent::StaticClass(), TRows<TEventList>(EventProperties())};
    return info;
}

TEventList::TEventList(TComponent* owner) : TComponent(owner)
{
    for (const events::EventRow& row : events::EventTable())
        handlers_.push_back(row.makeHandler(*this, row));
}

size_t TEventList::IndexOf(const std::string& eventName)
{
    // The compare ignores case and the first matching row wins. A name the table lacks throws
    // out_of_range, and so does HandlerFor for that name.
    const auto& table = events::EventTable();
    for (size_t i = 0; i < table.size(); ++i)
        if (SameText(table[i].name, eventName))
            return i;
    throw std::out_of_range("no event " + eventName);
}

// --- adapters ---------------------------------------------------------------

namespace {

// The arguments of an event whose own arguments the row cannot read: the
// sender alone, nothing written, nothing read back.
class NoArguments final : public events::EventArguments {
public:
    void Prepare(const events::Entry&) override {}
    void Write(events::EntryContext&, const events::Entry&) override {}
    void Read(const TClientSender&, const events::Entry&) override {}
    bool Key(uint16_t*&, TShiftState&) override { return false; }
};

} // namespace

std::any TEventList::HandlerFor(const std::string& eventName, const TEventType& type)
{
    const auto& table = events::EventTable();
    const size_t index = IndexOf(eventName);
    const events::EventRow& row = table[index];
    if (row.type->handlerType == type.handlerType)
        return handlers_.at(index);
    // The tree view's OnChange, OnChanging, OnEdited and OnEditing are its node
    // events under the framework's names: they send what OnChangeNode and the
    // others send, under the name the engine bound.
    const std::string nodeName = std::string(row.name) + "Node";
    for (const events::EventRow& nodeRow : table) {
        if (!SameText(nodeRow.name, nodeName) || nodeRow.type->handlerType != type.handlerType)
            continue;
        // Each renamed row is made once per pair and kept in renamedRows_, with its sentAs
        // pointing at the record's own copy of the name. Example: OnChange requested with the node
        // event's type finds OnChangeNode, and the handler sends it as "OnChange".
        const RenamedRow* renamed = nullptr;
        for (const RenamedRow& r : renamedRows_)
            if (r.sentAs == row.name && r.row.name == nodeRow.name)
                renamed = &r;
        if (!renamed) {
            RenamedRow& made = renamedRows_.emplace_back(RenamedRow {row.name, nodeRow});
            made.row.sentAs = made.sentAs.c_str();
            renamed = &made;
        }
        return nodeRow.makeHandler(*this, renamed->row);
    }
    // An event of another shape is sent with what every event has, its sender:
    // a notification of a control goes out as the row's event without
    // arguments, and an event of the menus reaches the list's notification.
    if (type.handlerType == typeid(TNotifyEvent)) {
        return TNotifyEvent([this, &row](TObject* sender) {
            NoArguments none;
            Dispatch(sender, row, none);
        });
    }
    if (type.handlerType == typeid(e3::TMenuChangeEvent) && row.type->handlerType == typeid(TNotifyEvent)) {
        // The row's notification handler is read when the menu event fires, not now, and an empty
        // one does nothing. When no shape fits, the result is an empty handler.
        return e3::TMenuChangeEvent([this, index](TObject* sender, TObject*, bool) {
            const TNotifyEvent handler = std::any_cast<TNotifyEvent>(handlers_.at(index));
            if (handler)
                handler(sender);
        });
    }
    return {};
}

// --- the generic sender ---------------------------------------------------------

void TEventList::Dispatch(TObject* sender, const events::EventRow& row, events::EventArguments& args)
{
    // Every entry is prepared before anything decides whether the event goes out. Rows with the
    // ChangeGuard rule pass through SendChangeOrExit.
    for (const events::Entry& entry : row.entries)
        args.Prepare(entry);
    if (row.rules & events::ChangeGuard)
        SendChangeOrExit(sender, row, args);
    else
        Send(sender, row, args);
}

void TEventList::Send(TObject* sender, const events::EventRow& row, events::EventArguments& args)
{
    // The sender becomes the current form first, so the request's paths are looked up under it.
    if (row.rules & events::ActivatesForm)
        ActivateClientForm(sender);
    if (row.rules & events::PumpFirst) {
        // Pumping the event loop can free the sender; the Guard notices this and the event is
        // dropped.
        Guard<TObject> alive(sender);
        QCoreApplication::processEvents();
        if (!alive)
            return;
    }
    const std::string eventName = row.sentAs ? row.sentAs : row.name;
    IDataListEvents* dataList = nullptr;
    std::optional<TClientSender> s;
    // A data list row needs a sender with IDataListEvents, and any other row needs a component;
    // otherwise nothing is sent.
    if (row.rules & events::DataList) {
        dataList = dynamic_cast<IDataListEvents*>(sender);
        if (!dataList)
            return;
        s.emplace(TClientSender::CreateForDataList(dataList->DataListComponent(), dataList->DataListEventMap(),
                                                   dataList->DataListEventParams(),
                                                   dataList->DataListEngineName() + "." + eventName));
    } else {
        auto* component = dynamic_cast<TComponent*>(sender);
        if (!component)
            return;
        s.emplace(TClientSender::CreateForControl(component, component->GetName() + "." + eventName));
    }
    if (row.rules & events::NoBusyCursor)
        s->ShowBusyCursor = false;

    std::string shortCut;
    uint16_t* key = nullptr;
    TShiftState shift = 0;
    // Only a sender built from an engine form itself filters keys, and only when the arguments
    // yield a key. An empty filter lets every key through with an empty "ShortCut". A filter that
    // does not list the key drops the event.
    if ((row.rules & events::KeyFilter) && s->FromEngineForm && args.Key(key, shift)) {
        // The form's own keys (its key preview) pass its key filter.
        auto* form = dynamic_cast<IEngineForm*>(sender);
        const std::string filter = form ? form->GetKeyFilter() : std::string();
        const bool matched = MatchShortCut(filter, *key, shift, shortCut);
        if (!filter.empty() && !matched)
            return;
    }

    s->WriteRequest();
    if (row.rules & events::KeyFilter)
        s->WriteEntry("ShortCut", shortCut);
    // "Resolution" is the primary screen's size, such as "1920x1080", or "0x0" when there is no
    // screen. "ColumnsWidth" is the count followed by each width, so three columns give
    // "3,80,120,60".
    if (row.rules & events::ScreenResolution) {
        QScreen* screen = QGuiApplication::primaryScreen();
        const QRect area = screen ? screen->geometry() : QRect();
        s->WriteEntry("Resolution", std::to_string(area.width()) + "x" + std::to_string(area.height()));
    }
    if ((row.rules & events::ColumnWidths) && dataList) {
        const std::vector<int32_t> widths = dataList->GridColumnWidths();
        std::string text = std::to_string(widths.size());
        for (int32_t w : widths)
            text += "," + std::to_string(w);
        s->WriteEntry("ColumnsWidth", text);
    }
    events::EntryContext context {*s, sender, dataList};
    // Entries flagged NotSent are prepared but not written. After the call, entries flagged Read
    // take their values from the sender.
    for (const events::Entry& entry : row.entries)
        if (!(entry.flags & events::NotSent))
            args.Write(context, entry);
    s->Execute();
    for (const events::Entry& entry : row.entries)
        if (entry.flags & events::Read)
            args.Read(*s, entry);
}

// --- OnChange and OnExit ----------------------------------------------------

bool TEventList::ChangeDropped(TObject* sender) const
{
    // A set ChangeGuard lets every change through. Otherwise a change raised at or below the modal
    // depth where the running call began is dropped. For example, a call begun at depth 0 whose
    // reply sets an edit's text raises OnChange at depth 0, which is dropped. In a modal form
    // opened at depth 1, the user's changes go out, except from a control whose own call is still
    // running.
    if (ChangeGuard)
        return false;
    // Raised by the reply of the call under way (it runs at the depth where
    // that call began).
    if (TCustomForm::ModalDepth() <= changeDepth_)
        return true;
    // Inside a modal form opened during the call: the user's own events go
    // out, except for a control whose call is still running.
    for (const auto& running : changeCalls_)
        if (running.get() == sender)
            return true;
    return false;
}

void TEventList::SendChangeOrExit(TObject* sender, const events::EventRow& row, events::EventArguments& args)
{
    if (ChangeDropped(sender))
        return;
    // The ScopeExit saves and restores the guard, the depth and the running list, also on an
    // exception, so a send nested in a modal form hands the outer call its own state back.
    // ChangeGuard is cleared so the reply's changes face the depth check.
    const bool savedGuard = ChangeGuard;
    const int savedDepth = changeDepth_;
    ChangeGuard = false;
    changeDepth_ = TCustomForm::ModalDepth();
    changeCalls_.emplace_back(sender);
    const u3::ScopeExit restore {[&] {
        changeCalls_.pop_back();
        changeDepth_ = savedDepth;
        ChangeGuard = savedGuard;
    }};
    Send(sender, row, args);
}

// --- keys -------------------------------------------------------------------

bool TEventList::MatchShortCut(const std::string& filterText, uint16_t key, TShiftState shift, std::string& shortCut)
{
    // Key codes above 255 never match. The numeric pad's 96 to 105 become "0" to "9", and 112 to
    // 135 become "F1" to "F24", so 116 gives "F5"; other unnamed codes match nothing.
    if (key > 255)
        return false;
    std::string text;
    switch (key) {
    case 8: text = "Backspace"; break;
    case 9: text = "Tab"; break;
    case 13: text = "Enter"; break;
    case 27: text = "Escape"; break;
    case 32: text = "Space"; break;
    case 33: text = "Page Up"; break;
    case 34: text = "Page Down"; break;
    case 35: text = "End"; break;
    case 36: text = "Home"; break;
    case 37: text = "Left"; break;
    case 38: text = "Up"; break;
    case 39: text = "Right"; break;
    case 40: text = "Down"; break;
    case 45: text = "Insert"; break;
    case 46: text = "Delete"; break;
    default:
        if ((key >= '0' && key <= '9') || (key >= 'A' && key <= 'Z'))
            text = std::string(1, static_cast<char>(key));
        else if (key >= 96 && key <= 105)
            text = std::string(1, static_cast<char>('0' + key - 96));
        else if (key >= 112 && key <= 135)
            text = "F" + std::to_string(key - 111);
        else
            return false;
    }
    // Each prefix goes in front of the text so far: Shift+Ctrl+Alt+F5.
    if (shift & (1u << ssAlt))
        text = "Alt+" + text;
    if (shift & (1u << ssCtrl))
        text = "Ctrl+" + text;
    if (shift & (1u << ssShift))
        text = "Shift+" + text;

    // The filter holds one shortcut per line, split at CR, LF or CR LF, and compared with case
    // ignored. shortCut gets the built text, so "ctrl+s" in the filter gives "Ctrl+S".
    size_t start = 0;
    while (start <= filterText.size()) {
        size_t end = filterText.find_first_of("\r\n", start);
        if (end == std::string::npos)
            end = filterText.size();
        if (SameText(filterText.substr(start, end - start), text)) {
            shortCut = text;
            return true;
        }
        if (end < filterText.size() && filterText[end] == '\r' && end + 1 < filterText.size() &&
            filterText[end + 1] == '\n')
            ++end;
        start = end + 1;
    }
    return false;
}

// --- callbacks and the client's own events ------------------------------------

void TEventList::SendCallbackText(const std::string& callback, const std::string& text)
{
    // Searches the frames and forms for the callback's paths too, then sends the text as
    // "ModalResult".
    TClientSender s = TClientSender::CreateForCallback(callback);
    s.WriteRequest();
    s.WriteEntry("ModalResult", text);
    s.Execute();
}

void TEventList::SendModalResult(const std::string& callback, int32_t value)
{
    // The callback senders below use the current form's maps only. Each writes its entries between
    // WriteRequest and Execute.
    TClientSender s = TClientSender::Create(callback);
    s.WriteRequest();
    s.WriteEntry("ModalResult", value);
    s.Execute();
}

void TEventList::SendModalResultChecked(const std::string& callback, int32_t value, bool checked)
{
    TClientSender s = TClientSender::Create(callback);
    s.WriteRequest();
    s.WriteEntry("ModalResult", value);
    s.WriteBoolEntry("Checked", checked);
    s.Execute();
}

void TEventList::SendFileDialogResult(const std::string& callback, bool modalResult, const std::string& files,
                                      int32_t filterIndex, int64_t fileSize)
{
    TClientSender s = TClientSender::Create(callback);
    s.WriteRequest();
    s.WriteBoolEntry("ModalResult", modalResult);
    s.WriteEntry("Files", files);
    s.WriteEntry("FilterIndex", filterIndex);
    // The 64-bit overload sends the size as decimal text.
    s.WriteEntry("FileSize", fileSize);
    s.Execute();
}

void TEventList::SendDirectoryResult(const std::string& callback, bool modalResult, const std::string& directory)
{
    TClientSender s = TClientSender::Create(callback);
    s.WriteRequest();
    s.WriteBoolEntry("ModalResult", modalResult);
    s.WriteEntry("Directory", directory);
    s.Execute();
}

void TEventList::SendFilesSize(const std::string& callback, int32_t size)
{
    TClientSender s = TClientSender::Create(callback);
    s.WriteRequest();
    s.WriteEntry("FilesSize", size);
    s.Execute();
}

std::string TEventList::GetDictionaryWord(const std::string& key, const std::string& defaultText)
{
    return client::GetDictionaryWord(key, defaultText);
}

void TEventList::ForwardClientMessage(const std::string& nameEngine, const std::string& uid, int32_t localID,
                                      const std::string& mid, const std::string& mString, const std::string& mType)
{
    // Goes out as "Client.OnMessage" with "Client" as the sender, carrying no paths, only these
    // entries.
    TClientSender s = TClientSender::CreateForClient("Client.OnMessage");
    s.WriteRequest();
    s.WriteEntry("NameEngine", nameEngine);
    s.WriteEntry("UID", uid);
    s.WriteEntry("LocalID", localID);
    s.WriteEntry("MID", mid);
    s.WriteEntry("MString", mString);
    s.WriteEntry("MType", mType);
    s.Execute();
}

void TEventList::ActivateClientForm(TObject* sender)
{
    // Only a described engine form becomes current. Any other sender, or no client, leaves the
    // current form as it was.
    auto* form = dynamic_cast<IEngineForm*>(sender);
    TClientCore* c = ClientCore();
    if (form && form->IsDescribedForm() && c)
        c->SetCurrentForm(form);
}

} // namespace client
