/*
 * Carries one event from the client to the engine and back. A factory fixes the sender name, the
 * engine event name and the parameter paths from the maps of whichever engine form, plain form,
 * frame or current form holds the sender. WriteRequest opens the request block and writes each
 * path with its value, and WriteEntry adds extra entries. Execute closes the block, calls the
 * engine and hands the reply to ApplyReply, which sets properties, binds events and keeps plain
 * results. RecordBinding stores each bound event under the key a later CreateForControl looks up.
 */
#include "client/road/ClientSender.h"

#include "client/road/BusyCursor.h"
#include "client/road/EngineCall.h"
#include "client/road/ClientCore.h"
#include "client/road/EngineContainer.h"
#include "client/road/Globals.h"
#include "e3/datalist/DataListEvents.h"
#include "framework/Control.h"
#include "framework/Form.h"
#include "u3/Files.h"
#include "u3/ScopeExit.h"
#include "u3/StrLib.h"
#include "u3/SystemInfo.h"

#include <algorithm>
#include <optional>
#include <unordered_map>
#include <unordered_set>

namespace client {

using fw::Guard;
using fw::TComponent;
using fw::UpperCase;

namespace {

// Splits at CR, LF or CR LF, with a CR LF pair counting as one break. A break at the very end adds
// no empty line, and empty text gives one empty line. Example: "A\r\nB\n" gives "A" and "B";
// "A\n\nB" gives "A", "" and "B".
std::vector<std::string> SplitCrLfLines(const std::string& text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find_first_of("\r\n", start);
        if (end == std::string::npos) {
            lines.push_back(text.substr(start));
            break;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + ((text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') ? 2 : 1);
        if (start == text.size())
            break;
    }
    return lines;
}

// Bytes above 127 count as text because of the unsigned compare.
bool IsBlank(const std::string& s)
{
    for (char c : s)
        if (static_cast<unsigned char>(c) > ' ')
            return false;
    return true;
}

IEngineForm* AsEngineForm(TComponent* c)
{
    return dynamic_cast<IEngineForm*>(c);
}

IEngineFrame* AsEngineFrame(TComponent* c)
{
    return dynamic_cast<IEngineFrame*>(c);
}

// The engine frame that owns c up its owner chain (c itself included).
IEngineFrame* OwnerFrame(TComponent* c)
{
    for (TComponent* o = c; o; o = o->Owner())
        if (auto* frame = AsEngineFrame(o))
            return frame;
    return nullptr;
}

std::string ClientVersion()
{
    std::string version = E3_PROJECT_VERSION;
    int dots = 0;
    for (char c : version)
        dots += c == '.';
    for (; dots < 3; ++dots)
        version += ".0";
    return version;
}

// The component an event path starts with: the text before its first "." or
// "["; a path without either names no sender.
std::string SenderNameOf(const std::string& eventPath)
{
    const size_t pos = PathSeparatorPos(eventPath);
    return pos == std::string::npos ? std::string() : eventPath.substr(0, pos);
}

std::string ProgramFolder()
{
    // Keeps the trailing "/". A name without "/" gives an empty folder, since rfind's npos plus
    // one is zero.
    const std::string exe = u3::GetExeName();
    return exe.substr(0, exe.rfind('/') + 1);
}

} // namespace

// --- construction -------------------------------------------------------------

void TClientSender::TakeParams(const TNameValueList& eventParams)
{
    // Cleared first so that an event with no parameter entry sends no paths left over from an
    // earlier lookup. The entry's value holds one path per line.
    ParamPaths.clear();
    const int i = eventParams.IndexOfName(EngineEventName);
    if (i >= 0)
        ParamPaths = SplitCrLfLines(eventParams.At(i).value);
}

void TClientSender::TakeMaps(const TNameValueList& eventMap, const TNameValueList& eventParams)
{
    // If this yields an empty engine event, WriteRequest reports the event as not found and
    // Execute sends nothing.
    EngineEventName = eventMap.Value(EventPath);
    TakeParams(eventParams);
}

TClientSender TClientSender::CreateForControl(TComponent* control, const std::string& eventPath)
{
    // The first case that fits wins. First, the control is an engine form itself: the path stays
    // as given, and this is the only case that sets FromEngineForm, which the key filter needs.
    // Next comes the nearest form up the owner chain, so a control in a frame on a form takes the
    // form's maps. Then the owning engine frame, then the current form. Each of the last three
    // prefixes the container's name, so "EDIT1.OnChange" under "MAIN" becomes
    // "MAIN.EDIT1.OnChange".
    TClientSender s;
    s.EventPath = eventPath;
    s.SenderName = SenderNameOf(eventPath);
    s.SenderType = "TForm";
    TClientCore* client = ClientCore();
    if (auto* form = AsEngineForm(control)) {
        s.FromEngineForm = true;
        s.TakeMaps(form->EventMap, form->EventParams);
        return s;
    }
    for (TComponent* o = control; o; o = o->Owner()) {
        auto* form = dynamic_cast<fw::TCustomForm*>(o);
        if (!form)
            continue;
        if (auto* engineForm = AsEngineForm(form)) {
            s.EventPath = engineForm->ContainerComponent()->GetName() + "." + s.EventPath;
            s.TakeMaps(engineForm->EventMap, engineForm->EventParams);
        } else if (client) {
            // A plain form's controls are keyed in PlainEventMap by the unprefixed path. Without
            // an entry, the engine event is the path with dots turned to underscores
            // ("Edit9.OnChange" becomes "Edit9_OnChange") and no paths are sent.
            const int i = client->PlainEventMap.IndexOfName(s.EventPath);
            if (i < 0) {
                s.EngineEventName = s.EventPath;
                for (char& c : s.EngineEventName)
                    if (c == '.')
                        c = '_';
            } else {
                s.EngineEventName = client->PlainEventMap.At(i).value;
                s.TakeParams(client->PlainEventParams);
            }
        }
        return s;
    }
    if (IEngineFrame* frame = OwnerFrame(control)) {
        // A control that is the frame's own container keeps its bare path, matching RecordBinding,
        // which keys an event bound on an engine frame by the bare name.
        if (frame->ContainerComponent() != control)
            s.EventPath = frame->ContainerComponent()->GetName() + "." + s.EventPath;
        s.TakeMaps(frame->EventMap, frame->EventParams);
        return s;
    }
    if (client && client->CurrentForm()) {
        IEngineForm* current = client->CurrentForm();
        s.EventPath = current->ContainerComponent()->GetName() + "." + s.EventPath;
        s.TakeMaps(current->EventMap, current->EventParams);
    }
    return s;
}

TClientSender TClientSender::CreateForDataList(TComponent*, const TNameValueList& eventMap,
                                               const TNameValueList& eventParams, const std::string& eventPath)
{
    // The data list component goes unused: the caller supplies the maps and the full path, and no
    // container prefix is added.
    TClientSender s;
    s.EventPath = eventPath;
    s.SenderName = SenderNameOf(eventPath);
    s.SenderType = "TDGDataListClient";
    s.TakeMaps(eventMap, eventParams);
    return s;
}

TClientSender TClientSender::CreateForClient(const std::string& eventName)
{
    // No maps and no paths, so the request carries only the sender head and what the caller
    // writes.
    TClientSender s;
    s.EventPath = eventName;
    s.SenderName = "Client";
    s.SenderType = "TClient";
    s.EngineEventName = eventName;
    return s;
}

TClientSender TClientSender::Create(const std::string& eventName)
{
    TClientSender s;
    s.EventPath = eventName;
    s.SenderName = SenderNameOf(eventName);
    TClientCore* client = ClientCore();
    auto* current = client ? client->CurrentForm() : nullptr;
    // A callback the current form's map does not name goes out under its own
    // name, as without a current form; an empty name would reach no handler.
    if (current && current->EventMap.Contains(eventName))
        s.TakeMaps(current->EventMap, current->EventParams);
    else
        s.EngineEventName = eventName;
    return s;
}

TClientSender TClientSender::CreateForCallback(const std::string& eventName)
{
    TClientSender s = Create(eventName);
    TClientCore* client = ClientCore();
    // Without a current form, or without the callback in its map, the engine
    // event is the name itself, and its paths are searched for all the same.
    if (!client || (client->CurrentForm() && client->CurrentForm()->EventParams.Contains(s.EngineEventName)))
        return s;
    // Frames are searched first, then the described engine forms, each in list order. The first
    // whose parameters name the engine event supplies the paths; if none does, ParamPaths stays as
    // Create left it.
    for (const auto& item : client->Frames().Items())
        if (auto* frame = dynamic_cast<IEngineFrame*>(item.object);
            frame && frame->EventParams.Contains(s.EngineEventName)) {
            s.TakeParams(frame->EventParams);
            return s;
        }
    for (const auto& item : client->Forms().Items())
        if (auto* form = dynamic_cast<IEngineForm*>(item.object);
            form && form->IsDescribedForm() && form->EventParams.Contains(s.EngineEventName)) {
            s.TakeParams(form->EventParams);
            return s;
        }
    return s;
}

// --- the request --------------------------------------------------------------

void TClientSender::WriteEntry(const std::string& name, const std::string& value)
{
    // Every entry is three writes (name, value and ";"), the same shape WriteRequest gives its
    // paths. The 64-bit overload writes its value as decimal text through WriteLine.
    Request.WriteString(name);
    Request.WriteString(value);
    Request.WriteString(";");
}

void TClientSender::WriteEntry(const std::string& name, int32_t value)
{
    Request.WriteString(name);
    Request.WriteInteger(value);
    Request.WriteString(";");
}

void TClientSender::WriteEntry(const std::string& name, int64_t value)
{
    Request.WriteString(name);
    Request.WriteLine(std::to_string(value));
    Request.WriteString(";");
}

void TClientSender::WriteBoolEntry(const std::string& name, bool value)
{
    Request.WriteString(name);
    Request.WriteBoolean(value);
    Request.WriteString(";");
}

void TClientSender::WriteClientInformation()
{
    WriteEntry("IPAddress", u3::HostAddress());
    WriteEntry("WinUserName", u3::LoginName());
    WriteEntry("WinDomainName", u3::DnsDomain());
    WriteEntry("ClientVersion", ClientVersion());
    WriteEntry("LocalDir", ProgramFolder());
}

void TClientSender::WriteRequest()
{
    // With no engine event not even the head is written. Execute still closes the block, but it
    // sends nothing because the name is empty.
    if (EngineEventName.empty()) {
        ReportClientError("Event " + EventPath + " not found");
        return;
    }
    // The head is "{", ";", "Sender", the sender name and ";".
    Request.WriteString("{");
    Request.WriteString(";");
    Request.WriteString("Sender");
    Request.WriteString(SenderName);
    Request.WriteString(";");
    if (fw::SameText(EngineEventName, "Client.OnClientInit") || fw::SameText(EngineEventName, "OnPMSCommand"))
        WriteClientInformation();
    TClientCore* client = ClientCore();
    TComponent* root = client ? client->CurrentRoot() : nullptr;
    std::string lastName;
    Guard<TComponent> last;
    bool haveLast = false;
    // Consecutive paths naming the same control (case ignored) reuse one lookup under the current
    // form. The Guard turns a component freed meanwhile into null instead of leaving it dangling.
    // A control that is not found is reported and written as "0", so its entry keeps its three
    // parts.
    for (const std::string& path : ParamPaths) {
        if (IsBlank(path))
            continue;
        Request.WriteString(path);
        auto [controlName, rest] = SplitPath(path);
        if (!haveLast || !fw::SameText(controlName, lastName)) {
            last = FindComponentByName(root, controlName, true);
            lastName = controlName;
            haveLast = true;
        }
        if (TComponent* control = last.get())
            WritePropertyValue(Request, control->ClassName(), rest, control);
        else {
            ReportClientError("Store property: " + controlName + " control not found");
            Request.WriteString("0");
        }
        Request.WriteString(";");
    }
}

void TClientSender::Execute()
{
    // The block is closed before any check. An empty engine event, "nil" in any case, or a missing
    // client or engine sends nothing and leaves Results empty.
    Request.WriteString("}");
    const std::string upper = UpperCase(EngineEventName);
    if (upper.empty() || upper == "NIL")
        return;
    TClientCore* client = ClientCore();
    if (!client || !client->Engine())
        return;
    fw::HandlerScope scope;
    std::string reply;
    // The call scope sits in an optional so it ends right after ExecuteEvent. While the reply is
    // applied, no engine call counts as running, and callbacks waiting for the end of the call are
    // posted at that point. The ScopeExit ends the wait cursor even if the call throws.
    std::optional<EngineCallScope> call(std::in_place);
    if (ShowBusyCursor) {
        BeginWaitCursor();
        const u3::ScopeExit endWait {[] { EndWaitCursor(); }};
        reply = client->Engine()->ExecuteEvent("", SenderName, SenderType, EngineEventName, Request.Text());
    } else {
        reply = client->Engine()->ExecuteEvent("", SenderName, SenderType, EngineEventName, Request.Text());
    }
    call.reset();
    if (!reply.empty()) {
        TMemoryTextStream stream(reply);
        ApplyReply(stream);
    }
}

// --- the reply ----------------------------------------------------------------

namespace {

// Where an event bound by a reply is recorded, and under which key.
// The plain form (no engine form) nearest up the owner chain of a component
// that is no form itself, as the sender finds it.
fw::TCustomForm* PlainFormOf(TComponent* object)
{
    // Starts at the owner, so the object itself is never its own answer. The first form up the
    // chain decides, and an engine form gives null rather than a form further up.
    for (TComponent* o = object ? object->Owner() : nullptr; o; o = o->Owner())
        if (auto* form = dynamic_cast<fw::TCustomForm*>(o))
            return AsEngineForm(form) ? nullptr : form;
    return nullptr;
}

void RecordBinding(TComponent* object, const std::string& name, const std::string& engineEvent)
{
    // Follows CreateForControl's cases so that a later event finds the binding. The order is: a
    // data list's own editable map; the object itself as an engine frame, engine form or plain
    // form; a control of a plain form; then the owning frame or the current form, whose keys get
    // the container's name in front ("EDIT1.ONCLICK" in frame "FR1" becomes "FR1.EDIT1.ONCLICK").
    // If no case fits, nothing is recorded.
    TClientCore* client = ClientCore();
    auto* dataList = dynamic_cast<e3::IDataListEvents*>(object);
    if (fw::TNameValueList* own = dataList ? dataList->EditableEventMap() : nullptr) {
        own->SetValue(name, engineEvent);
    } else if (auto* frame = AsEngineFrame(object)) {
        frame->EventMap.SetValue(name, engineEvent);
    } else if (auto* form = AsEngineForm(object)) {
        form->EventMap.SetValue(name, engineEvent);
    } else if (dynamic_cast<fw::TCustomForm*>(object)) {
        // The sender of a plain form's control looks up the control's name and
        // event ("EDIT9.ONCHANGE"), that of the form itself the form's name and
        // event: the key is what that sender will look up.
        if (client) {
            // Example: "FORM1.EDIT9.ONCHANGE" leaves "EDIT9.ONCHANGE", which still has a separator
            // and becomes the key. "FORM1.ONSHOW" leaves "ONSHOW", so the whole name is kept.
            const std::string afterForm = SplitPath(name).second;
            client->PlainEventMap.SetValue(PathSeparatorPos(afterForm) == std::string::npos ? name : afterForm,
                                           engineEvent);
        }
    } else if (PlainFormOf(object)) {
        if (client)
            client->PlainEventMap.SetValue(name, engineEvent);
    } else if (IEngineFrame* frame = OwnerFrame(object)) {
        frame->EventMap.SetValue(frame->ContainerComponent()->GetName() + "." + name, engineEvent);
    } else if (client && client->CurrentForm()) {
        IEngineForm* current = client->CurrentForm();
        current->EventMap.SetValue(current->ContainerComponent()->GetName() + "." + name, engineEvent);
    }
}

} // namespace

void TClientSender::ApplyReply(TMemoryTextStream& reply)
{
    fw::HandlerScope scope;
    // Each reply entry is a name, its value strings and ";". A name without a separator is a plain
    // result for Results; any other name is an object under the current form followed by a path on
    // it.
    reply.Seek(0, 0);
    reply.ReadBegin();
    reply.ReadString();
    std::string previousName;
    bool havePrevious = false;
    bool previousFound = false;
    Guard<TComponent> previous;
    while (!reply.IsToken("}")) {
        const std::string name = UpperCase(reply.ReadString());
        // The modal form runs with the default cursor. The form's action is
        // "_ShowModal", so "._SHOWMODAL" counts as well as ".SHOWMODAL".
        if (name.find(".SHOWMODAL") != std::string::npos || name.find("._SHOWMODAL") != std::string::npos)
            BusyCount = 0;
        if (PathSeparatorPos(name) == std::string::npos) {
            Results.Add(name, reply.ReadString());
        } else {
            auto [objectName, path] = SplitPath(name);
            TClientCore* client = ClientCore();
            // A component freed by an earlier entry is looked up again, never reused.
            if (!havePrevious || objectName != previousName || (previousFound && !previous)) {
                previous = FindComponentByName(client ? client->CurrentRoot() : nullptr, objectName, true);
                previousFound = static_cast<bool>(previous);
                previousName = objectName;
                havePrevious = true;
            }
            if (TComponent* object = previous.get()) {
                // A value "@name" is replaced in the stream by the client variable of that name
                // before the entry is read. An undefined variable is read as written.
                if (reply.GetPosition() < reply.LineCount()) {
                    const std::string& raw = reply.CurrentLine();
                    if (!raw.empty() && raw[0] == '@' && client && client->Variables().IsDefined(raw.substr(1)))
                        reply.ReplaceCurrentLine(client->Variables().GetVariable(raw.substr(1)));
                }
                if (object == client && UpperCase(path) == "_FREE") {
                    reply.ReadString();
                    ReportClientError("The client object cannot be freed");
                } else if (!PathEndsInEvent(object->ClassName(), path, object)) {
                    ReadAndSetProperty(object->ClassName(), path, object, nullptr, nullptr, true, reply);
                } else {
                    // An event path carries the engine event name. The handler is bound first,
                    // then the name is recorded where the next sender will look for it.
                    const std::string engineEvent = reply.ReadString();
                    BindEventProperty(object->ClassName(), path, object);
                    RecordBinding(object, name, engineEvent);
                }
            }
        }
        // Whatever the entry's reader left unread is skipped up to and including ";", so each
        // round starts at a name. When the object was not found, that is the whole entry.
        while (!reply.IsToken(";"))
            reply.ReadString();
        reply.ReadString();
    }
    reply.ReadEnd();
}

} // namespace client
