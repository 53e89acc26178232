/*
 * Builds the event table: one row per event name the engine can bind, giving the handler type the
 * row publishes, the argument entries, their flags and the row's rules. Row checks each row and
 * pairs it with Generic<Handler>::Make. Make builds a std::function that wraps the handler's
 * parameters in an Arguments tuple of references and passes them to TEventList::Dispatch. Through
 * the EventArguments interface, Dispatch can prepare, write and read back each entry's argument by
 * its index. OnGetImage and OnHelp carry their own makers instead of entries. EventTable builds
 * the table once, and handlers keep references to its rows for as long as they live.
 */
#include "client/road/EventTable.h"

#include "client/road/ClientCore.h"
#include "client/road/ClientSender.h"
#include "client/road/EventList.h"
#include "client/road/Globals.h"
#include "e3/dates/DateEdit.h"
#include "e3/grids/DLDrawGrid.h"
#include "e3/trees/TreeEvents.h"
#include "u3/Exceptions.h"
#include "u3/StrLib.h"

#include <QImage>
#include <QString>

#include <charconv>
#include <stdexcept>
#include <functional>
#include <tuple>
#include <utility>

namespace client::events {

using namespace fw;

namespace {

// Events raised by the grids, signing and the submission
// protocol: the event list is where the client meets them.
using TGetImageEvent = std::function<void(TObject* sender, const std::string& name, QImage& image)>;
using TCellEvent = std::function<void(TObject* sender, int32_t col, int32_t row)>;
using TCertificateListEvent = std::function<void(TObject* sender, bool error, const std::string& certList)>;
using TSignEvent = std::function<void(TObject* sender, bool error)>;
using TCheckPinEvent = std::function<void(TObject* sender, int32_t error)>;
using TMessageEvent = std::function<void(TObject* sender, const std::string& msg)>;
using TProtocolErrorEvent = std::function<void(TObject* sender, int32_t state, int32_t error, const std::string& msg)>;
using TProtocolExitEvent = std::function<void(TObject* sender, int32_t state, int32_t error, const std::string& msg,
                                              int32_t stateExit, int32_t goodBye)>;
using TProtocolWaitEvent = std::function<void(TObject* sender, int32_t state, bool& suspend)>;
using TReceiptEvent = std::function<void(TObject* sender, int32_t step, int32_t& code, std::string& msg)>;

// Each type pairs the published type name with the typeid of its std::function; Row compares that
// typeid with the row's handler type.
const TEventType GetImageEventType {"TGetImageEvent", typeid(TGetImageEvent)};
const TEventType CellEventType {"TCellEvent", typeid(TCellEvent)};
using e3::NodeAllowEventType;
using e3::NodeEditedEventType;
using e3::NodeEventType;
using e3::TNodeAllowEvent;
using e3::TNodeEditedEvent;
using e3::TNodeEvent;

// Signing and submission-protocol types, built the same way as the grid ones above.
const TEventType CertificateListEventType {"TCertificateListEvent", typeid(TCertificateListEvent)};
const TEventType SignEventType {"TSignEvent", typeid(TSignEvent)};
const TEventType CheckPinEventType {"TCheckPinEvent", typeid(TCheckPinEvent)};
const TEventType MessageEventType {"TMessageEvent", typeid(TMessageEvent)};
const TEventType ProtocolErrorEventType {"TProtocolErrorEvent", typeid(TProtocolErrorEvent)};
const TEventType ProtocolExitEventType {"TProtocolExitEvent", typeid(TProtocolExitEvent)};
const TEventType ProtocolWaitEventType {"TProtocolWaitEvent", typeid(TProtocolWaitEvent)};
const TEventType ReceiptEventType {"TReceiptEvent", typeid(TReceiptEvent)};

// Parses a whole signed 32-bit decimal number after trimming, e.g. " +42 " gives 42. It throws
// EConvertError, quoting the untrimmed text, on empty text, a non-number, trailing characters
// ("12a") or a value outside int32_t.
int32_t ToInteger(const std::string& text)
{
    const std::string t = u3::Trim(text);
    const char* first = t.data();
    const char* last = t.data() + t.size();
    // std::from_chars accepts a leading '-' but not '+', so one leading plus is skipped by hand.
    if (first != last && *first == '+')
        ++first;
    int32_t value = 0;
    auto [end, ec] = std::from_chars(first, last, value);
    // end != last rejects text that only begins with a number; ec also reports result_out_of_range
    // for too large values.
    if (t.empty() || ec != std::errc() || end != last)
        throw u3::EConvertError("'" + text + "' is not a valid integer value");
    return value;
}

// A null pointer or an object that is not a component gives the empty text, since dynamic_cast of
// null yields null.
std::string NameOf(TObject* object)
{
    auto* c = dynamic_cast<TComponent*>(object);
    return c ? c->GetName() : std::string();
}

// A data-list grid with a title row counts its rows from the title.
bool IsGridWithTitle(TObject* sender)
{
    // Only Te3DLDrawGrid senders count, and only when TitleVisible can be read and holds a
    // non-zero integer; any other alternative of the value counts as no title.
    if (!dynamic_cast<e3::Te3DLDrawGrid*>(sender))
        return false;
    const TPropInfo* p = sender->ClassType().FindProperty("TitleVisible");
    if (!p || !p->IsReadable())
        return false;
    const PropValue v = p->get(*sender);
    return std::holds_alternative<int64_t>(v) && std::get<int64_t>(v) != 0;
}

// --- writing one argument ------------------------------------------------------

void WriteArg(EntryContext& c, const Entry& e, int32_t value)
{
    // With a visible title a grid row index goes out one lower, e.g. row 3 is sent as 2.
    // GridTitleRow asks the sending grid, while ListTitleRow asks the context's data list.
    if ((e.flags & GridTitleRow) && IsGridWithTitle(c.control))
        --value;
    if ((e.flags & ListTitleRow) && c.dataList && c.dataList->GridTitleVisible())
        --value;
    c.sender.WriteEntry(e.name, value);
}
void WriteArg(EntryContext& c, const Entry& e, bool value)
{
    c.sender.WriteBoolEntry(e.name, value);
}
void WriteArg(EntryContext& c, const Entry& e, const std::string& value)
{
    c.sender.WriteEntry(e.name, value);
}
void WriteArg(EntryContext& c, const Entry& e, TObject* object)
{
    c.sender.WriteEntry(e.name, NameOf(object));
}
// Shift states, key codes and the ordinals of the framework's enumerations.
void WriteArg(EntryContext& c, const Entry& e, uint32_t value)
{
    // Unsigned values go out through the same integer entry as signed ones.
    c.sender.WriteEntry(e.name, static_cast<int32_t>(value));
}
void WriteArg(EntryContext& c, const Entry& e, uint16_t value)
{
    c.sender.WriteEntry(e.name, static_cast<int32_t>(value));
}
template <class E, std::enable_if_t<std::is_enum_v<E>, int> = 0>
void WriteArg(EntryContext& c, const Entry& e, E value)
{
    c.sender.WriteEntry(e.name, static_cast<int32_t>(value));
}
void WriteArg(EntryContext& c, const Entry& e, const TPoint& p)
{
    // A point becomes two entries named after the argument, e.g. MousePos.X and MousePos.Y.
    c.sender.WriteEntry(std::string(e.name) + ".X", p.x);
    c.sender.WriteEntry(std::string(e.name) + ".Y", p.y);
}
void WriteArg(EntryContext& c, const Entry& e, const TRect& r)
{
    // A rectangle becomes four entries, Name.Left, Name.Top, Name.Right and Name.Bottom.
    const std::string name = e.name;
    c.sender.WriteEntry(name + ".Left", r.left);
    c.sender.WriteEntry(name + ".Top", r.top);
    c.sender.WriteEntry(name + ".Right", r.right);
    c.sender.WriteEntry(name + ".Bottom", r.bottom);
}
// A date goes out as the dotted day, month and year of the date edit's _Date.
void WriteArg(EntryContext& c, const Entry& e, u3::TDateTime date)
{
    c.sender.WriteEntry(e.name, u3::DateToDottedText(date));
}
// A character goes out as a one-character text.
void WriteArg(EntryContext& c, const Entry& e, char32_t key)
{
    // The code point is sent as one character of UTF-8 text through QString.
    c.sender.WriteEntry(e.name, QString::fromUcs4(&key, 1).toStdString());
}

// What an argument becomes before anything else happens, sent or not.
void PrepareArg(const Entry& e, char32_t& key)
{
    // This changes the argument itself, which is a reference to the handler's parameter. An Enter
    // (13) therefore reaches the engine as 1, and stays 1 for the control unless a reply replaces
    // it.
    if ((e.flags & EnterAsOne) && key == 13)
        key = 1;
}
// Every other argument type passes through unchanged. The catch-all is needed because Prepare
// instantiates its lambda for every argument type of the handler.
template <class T>
void PrepareArg(const Entry&, const T&)
{
}

// --- reading one var argument back ----------------------------------------------
// An absent result leaves the argument as it is.

void ReadArg(const TClientSender& s, const Entry& e, bool& value)
{
    // Only "1", after trimming, reads as true; any other text present reads as false.
    if (s.HasResult(e.name))
        value = u3::Trim(s.Result(e.name)) == "1";
}
void ReadArg(const TClientSender& s, const Entry& e, int32_t& value)
{
    if (s.HasResult(e.name))
        value = ToInteger((e.flags & Trimmed) ? u3::Trim(s.Result(e.name)) : s.Result(e.name));
}
void ReadArg(const TClientSender& s, const Entry& e, uint16_t& value)
{
    // The parsed value is cut to 16 bits, e.g. 65537 becomes 1.
    if (s.HasResult(e.name))
        value = static_cast<uint16_t>(ToInteger(s.Result(e.name)));
}
// Read to be checked as an integer, and not used.
void ReadArg(const TClientSender& s, const Entry& e, uint32_t&)
{
    // A non-integer result still throws here, so a bad reply fails even though the value is
    // dropped.
    if (s.HasResult(e.name))
        (void)ToInteger(s.Result(e.name));
}
void ReadArg(const TClientSender& s, const Entry& e, std::string& value)
{
    if (s.HasResult(e.name))
        value = (e.flags & Trimmed) ? u3::Trim(s.Result(e.name)) : s.Result(e.name);
}
void ReadArg(const TClientSender& s, const Entry& e, TCloseAction& action)
{
    // Starting from the current action keeps it when no result came. A number outside
    // caNone..caMinimize is ignored rather than cast.
    int32_t value = action;
    ReadArg(s, e, value);
    if (value >= caNone && value <= caMinimize)
        action = static_cast<TCloseAction>(value);
}
// Dotted day, month and year; a blank or impossible date is the empty date.
void ReadArg(const TClientSender& s, const Entry& e, u3::TDateTime& date)
{
    if (s.HasResult(e.name))
        date = u3::DottedTextToDate(u3::Trim(s.Result(e.name)));
}
// The first character of the result; an empty result swallows the key.
void ReadArg(const TClientSender& s, const Entry& e, char32_t& key)
{
    // An absent result keeps the key; a present but empty one sets it to 0.
    if (!s.HasResult(e.name))
        return;
    const QList<uint> ucs4 = QString::fromStdString(s.Result(e.name)).toUcs4();
    key = ucs4.isEmpty() ? 0 : static_cast<char32_t>(ucs4.front());
}
// The catch-all covers argument types that never read a result, such as objects, points and
// rectangles. Exact non-template overloads win over it for the types handled above.
template <class T>
void ReadArg(const TClientSender&, const Entry&, const T&)
{
}

// --- the generic handler ---------------------------------------------------------

template <class... Args>
class Arguments final : public EventArguments {
public:
    // The tuple holds references to the handler's own parameters, so Prepare and Read change what
    // the control sees after the call. For by-value parameters those are the handler's local
    // copies.
    explicit Arguments(Args&... args) : args_(args...) {}

    void Prepare(const Entry& entry) override
    {
        At(entry.arg, [&](auto& arg) { PrepareArg(entry, arg); });
    }
    void Write(EntryContext& context, const Entry& entry) override
    {
        At(entry.arg, [&](auto& arg) { WriteArg(context, entry, arg); });
    }
    void Read(const TClientSender& sender, const Entry& entry) override
    {
        At(entry.arg, [&](auto& arg) { ReadArg(sender, entry, arg); });
    }
    bool Key(uint16_t*& key, TShiftState& shift) override
    {
        // Only a handler shaped exactly (key, shift) exposes its key. The key comes as a pointer
        // so the caller can change it, while shift is copied out.
        if constexpr (std::is_same_v<std::tuple<std::decay_t<Args>...>, std::tuple<uint16_t, TShiftState>>) {
            key = &std::get<0>(args_);
            shift = std::get<1>(args_);
            return true;
        }
        return false;
    }

private:
    template <class F>
    void At(int index, F&& f)
    {
        // Maps a runtime entry index to a compile-time tuple element; an index matching no
        // argument calls nothing.
        At(index, f, std::index_sequence_for<Args...> {});
    }
    template <class F, size_t... I>
    void At(int index, F& f, std::index_sequence<I...>)
    {
        ((index == static_cast<int>(I) ? (f(std::get<I>(args_)), 0) : 0), ...);
    }

    std::tuple<Args&...> args_;
};

template <class Handler>
struct Generic;

template <class... Args>
struct Generic<std::function<void(TObject*, Args...)>> {
    // The parameter count after the sender; Row checks each entry's index against it.
    static constexpr int Arity = sizeof...(Args);
    // The handler captures the list and the row by reference. The row must therefore keep its
    // address, which the static table and the list's deque of renamed rows provide.
    static std::any Make(TEventList& list, const EventRow& row)
    {
        using Handler = std::function<void(TObject*, Args...)>;
        return Handler([&list, &row](TObject* sender, Args... args) {
            // remove_reference_t makes each element a reference to the lambda's parameter, whether
            // that parameter is a var reference (bool&) or a by-value copy.
            Arguments<std::remove_reference_t<Args>...> access(args...);
            list.Dispatch(sender, row, access);
        });
    }
};

// Runs while the table is built, so a wrong row fails on the first EventTable call rather than
// when an event fires.
template <class Handler>
EventRow Row(const char* name, const TEventType& type, std::vector<Entry> entries, unsigned rules = 0,
             const char* sentAs = nullptr)
{
    // A row whose published type is not its handler's could be bound but
    // never called.
    if (type.handlerType != typeid(Handler))
        throw std::logic_error(std::string("event row of another type: ") + name);
    // Each entry must name an argument the handler has, e.g. TDLGridSort's three arguments allow
    // indexes 0 to 2, and an index of 3 would throw.
    for (const Entry& entry : entries)
        if (entry.arg < 0 || entry.arg >= Generic<Handler>::Arity)
            throw std::logic_error(std::string("event entry without its argument: ") + name + " " + entry.name);
    return EventRow {name, &type, std::move(entries), rules, sentAs, &Generic<Handler>::Make};
}

// A row with its own maker has no entries, no rules and no sent-as name; the maker decides
// everything.
EventRow Own(const char* name, const TEventType& type, std::any (*make)(TEventList&, const EventRow&))
{
    return EventRow {name, &type, {}, 0, nullptr, make};
}

// No engine call of the control: the picture comes from the client.
std::any GetImageHandler(TEventList&, const EventRow&)
{
    // When there is no client core the image is left as the control passed it.
    return TGetImageEvent([](TObject*, const std::string& name, QImage& image) {
        if (TClientCore* c = ClientCore())
            image = c->GetImage(name);
    });
}

// Only context help goes to the engine, from the client; the system help never
// runs.
std::any HelpHandler(TEventList&, const EventRow&)
{
    // Command 1 sends Client.OnHelp with the help data as Context, while other commands send
    // nothing. callHelp is always cleared and the handler always returns true.
    return THelpEvent([](uint16_t command, int32_t data, bool& callHelp) {
        constexpr uint16_t contextHelp = 1;
        if (command == contextHelp) {
            TClientSender s = TClientSender::CreateForClient("Client.OnHelp");
            s.WriteRequest();
            s.WriteEntry("Context", data);
            s.Execute();
        }
        callHelp = false;
        return true;
    });
}

// 87 rows: the 81 events of the engine's own list, then the file dialogs' four
// and the date edit's two (OnButtonClick, OnAcceptDate), which those controls
// publish and the engine binds by the same names as the others.
std::vector<EventRow> BuildTable()
{
    using N = TNotifyEvent;
    // The order fixes each row's index, which TEventList's handlers_ follows. An entry is {engine
    // name, argument index, flags}; Read marks a var argument whose result is read back.
    // OnFormProgress is published under its own name but is sent as OnProgress.
    return {
        Row<N>("OnCreate", NotifyEventType, {}),
        Row<N>("OnShow", NotifyEventType, {}, ScreenResolution),
        Row<N>("OnClick", NotifyEventType, {}),
        Row<N>("OnClickCheck", NotifyEventType, {}),
        Row<N>("OnDblClick", NotifyEventType, {}),
        Row<TLookBarClickEvent>("OnClickLookBar", LookBarClickEventType, {{"Button", 0}, {"ExpButton", 1}}),
        Row<N>("OnChange", NotifyEventType, {}, ChangeGuard),
        Row<TProgressEvent>("OnProgress", ProgressEventType,
                            {{"R", 3}, {"Stage", 0}, {"PercentDone", 1}, {"RedrawNow", 2}, {"Msg", 4}}),
        Row<TContextPopupEvent>("OnContextPopup", ContextPopupEventType, {{"MousePos", 0}, {"Handled", 1, Read}}),
        Row<TDragDropEvent>("OnDragDrop", DragDropEventType, {{"Source", 0}, {"X", 1}, {"Y", 2}}),
        Row<TDragOverEvent>("OnDragOver", DragOverEventType,
                            {{"Source", 0}, {"X", 1}, {"Y", 2}, {"State", 3}, {"Accept", 4, Read}}),
        Row<TEndDragEvent>("OnEndDrag", EndDragEventType, {{"Target", 0}, {"X", 1}, {"Y", 2}}),
        Row<TEndDragEvent>("OnEndDock", EndDragEventType, {{"Target", 0}, {"X", 1}, {"Y", 2}}),
        Row<TDragDropEvent>("OnDockDrop", DragDropEventType, {{"Source", 0}, {"X", 1}, {"Y", 2}}),
        Row<TDragOverEvent>("OnDockOver", DragOverEventType,
                            {{"Source", 0}, {"X", 1}, {"Y", 2}, {"State", 3}, {"Accept", 4, Read}}),
        Row<TUnDockEvent>("OnUnDock", UnDockEventType, {{"Client", 0}, {"NewTarget", 1}, {"Allow", 2, Read}}),
        Row<TMouseEvent>("OnMouseDown", MouseEventType, {{"Button", 0}, {"Shift", 1}, {"X", 2}, {"Y", 3}}),
        Row<TMouseMoveEvent>("OnMouseMove", MouseMoveEventType, {{"Shift", 0}, {"X", 1}, {"Y", 2}}),
        Row<TMouseEvent>("OnMouseUp", MouseEventType, {{"Button", 0}, {"Shift", 1}, {"X", 2}, {"Y", 3}}),
        Row<TStartDragEvent>("OnStartDrag", StartDragEventType, {}),
        Row<N>("OnEnter", NotifyEventType, {}),
        Row<N>("OnExit", NotifyEventType, {}, ChangeGuard),
        Row<TKeyEvent>("OnKeyDown", KeyEventType, {{"Key", 0, Read}, {"Shift", 1, Read}}, KeyFilter),
        Row<TKeyPressEvent>("OnKeyPress", KeyPressEventType, {{"Key", 0, Read | EnterAsOne}}),
        Row<TKeyEvent>("OnKeyUp", KeyEventType, {{"Key", 0, Read}, {"Shift", 1, Read}}, KeyFilter),
        Row<N>("OnDropDown", NotifyEventType, {}),
        Row<TCanResizeEvent>("OnCanResize", CanResizeEventType,
                             {{"NewWidth", 0, Read}, {"NewHeight", 1, Read}, {"Resize", 2, Read}}),
        Row<TConstrainedResizeEvent>(
            "OnConstrainedResize", ConstrainedResizeEventType,
            {{"MinWidth", 0, Read}, {"MinHeight", 1, Read}, {"MaxWidth", 2, Read}, {"MaxHeight", 3, Read}}),
        Row<N>("OnResize", NotifyEventType, {}),
        Row<N>("OnPosChanged", NotifyEventType, {}),
        Row<TMovedEvent>("OnColumnMoved", MovedEventType, {{"FromIndex", 0}, {"ToIndex", 1}}),
        Row<TMovedEvent>("OnRowMoved", MovedEventType, {{"FromIndex", 0}, {"ToIndex", 1}}),
        Row<N>("OnPageChanged", NotifyEventType, {}),
        Row<N>("OnActivate", NotifyEventType, {}, ActivatesForm),
        Row<TCloseEvent>("OnClose", CloseEventType, {{"Action", 0, Read}}),
        Row<TCloseQueryEvent>("OnCloseQuery", CloseQueryEventType, {{"CanClose", 0, Read}}, PumpFirst),
        Row<N>("OnDeactivate", NotifyEventType, {}),
        Row<N>("OnDestroy", NotifyEventType, {}),
        Row<N>("OnHide", NotifyEventType, {}),
        Row<N>("OnPaint", NotifyEventType, {}),
        Row<TChangingEvent>("OnChanging", ChangingEventType, {{"AllowChange", 0, Read}}),
        Row<e3::TDLInitGrid>("OnInitGrid", e3::DLInitGridEventType, {{"Table", 0}}, DataList),
        Row<N>("OnSaveParams", NotifyEventType, {}, DataList | ColumnWidths),
        Row<N>("OnCloseGrid", NotifyEventType, {}, DataList),
        Row<e3::TDLGridSort>("OnSort", e3::DLGridSortEventType,
                             {{"Col", 0}, {"SortType", 1}, {"Sort", 2, Read | NotSent}}, DataList),
        Row<e3::TDLGridGetDataEvent>("OnGetData", e3::DLGridGetDataEventType,
                                     {{"BeginRow", 0}, {"Count", 1}, {"Col", 2}}, DataList),
        Own("OnGetImage", GetImageEventType, &GetImageHandler),
        Row<N>("OnPopup", NotifyEventType, {}),
        Row<TInvalidRegNoEvent>("OnInvalidRegNo", InvalidRegNoEventType, {{"PreviosValue", 1, Read}, {"Error", 0}}),
        Row<TSelectCellEvent>("OnSelectCell", SelectCellEventType,
                              {{"CanSelect", 2, Read}, {"Col", 0}, {"Row", 1, GridTitleRow}}),
        Row<e3::TDLDblClick>("OnDLDblClick", e3::DLDblClickEventType, {{"Col", 0}, {"Row", 1, ListTitleRow}}, DataList),
        Row<TCellEvent>("OnDLClick", CellEventType, {{"MouseCol", 0}, {"Row", 1}}),
        Own("OnHelp", HelpEventType, &HelpHandler),
        Row<TEditorClickEvent>("OnBeginEditorClick", EditorClickEventType, {{"Col", 0}, {"Row", 1}, {"Text", 2}}),
        Row<TEditorClickEvent>("OnEndEditorClick", EditorClickEventType, {{"Col", 0}, {"Row", 1}, {"Text", 2}}),
        Row<N>("OnTimer", NotifyEventType, {}),
        Row<N>("OnChangeColSize", NotifyEventType, {}),
        Row<TNodeEvent>("OnCollapsed", NodeEventType, {{"ID", 0}}),
        Row<TNodeEvent>("OnExpanded", NodeEventType, {{"ID", 0}}),
        Row<TNodeAllowEvent>("OnCollapsing", NodeAllowEventType, {{"AllowCollapse", 1, Read}, {"ID", 0}}),
        Row<TNodeAllowEvent>("OnExpanding", NodeAllowEventType, {{"AllowExpansion", 1, Read}, {"ID", 0}}),
        Row<TNodeEditedEvent>("OnEditedNode", NodeEditedEventType, {{"Text", 1, Read}, {"ID", 0}}),
        Row<TNodeEvent>("OnEditingNode", NodeEventType, {{"ID", 0}}),
        Row<TNodeEvent>("OnCancelEdit", NodeEventType, {{"ID", 0}}),
        Row<TNodeEvent>("OnChangeNode", NodeEventType, {{"ID", 0}}),
        Row<TNodeAllowEvent>("OnChangingNode", NodeAllowEventType, {{"AllowChange", 1, Read}, {"ID", 0}}),
        Row<TSectionClickEvent>("OnSectionClick", SectionClickEventType, {{"SectionIndex", 0}}),
        Row<TCollButtonClickEvent>("OnCollButtonClick", CollButtonClickEventType,
                                   {{"FunctionName", 0}, {"ButtonIndex", 1}, {"MenuItemIndex", 2}}),
        Row<N>("OnMinValue", NotifyEventType, {}),
        Row<N>("OnFormProgress", NotifyEventType, {}, NoBusyCursor, "OnProgress"),
        Row<TMaxValueEvent>("OnMaxValue", MaxValueEventType, {{"Cancel", 0}}),
        Row<N>("OnSelect", NotifyEventType, {}),
        Row<TCertificateListEvent>("OnCertificateList", CertificateListEventType, {{"Error", 0}, {"CertList", 1}}),
        Row<TSignEvent>("OnSign", SignEventType, {{"Error", 0}}),
        Row<TCheckPinEvent>("OnCheckPin", CheckPinEventType, {{"Error", 0}}),
        Row<TMessageEvent>("OnEFIPDebug", MessageEventType, {{"Msg", 0}}),
        Row<TProtocolErrorEvent>("OnEFIPError", ProtocolErrorEventType, {{"State", 0}, {"Error", 1}, {"Msg", 2}}),
        Row<TProtocolExitEvent>("OnEFIPExit", ProtocolExitEventType,
                                {{"State", 0}, {"Error", 1}, {"Msg", 2}, {"StateExit", 3}, {"GoodBye", 4}}),
        Row<TProtocolWaitEvent>("OnEFIPWaitRequest", ProtocolWaitEventType, {{"State", 0}, {"Suspend", 1, Read}}),
        Row<TProtocolWaitEvent>("OnEFIPWaitCommand", ProtocolWaitEventType, {{"State", 0}, {"Suspend", 1, Read}}),
        Row<TReceiptEvent>("OnEFIPReceipt", ReceiptEventType,
                           {{"Step", 0}, {"Code", 1, Read | Trimmed}, {"Msg", 2, Read | Trimmed}}),
        // The file dialogs' own events, asked while the dialog runs.
        Row<TCloseQueryEvent>("OnCanClose", CloseQueryEventType, {{"CanClose", 0, Read}}),
        Row<N>("OnFolderChange", NotifyEventType, {}),
        Row<N>("OnSelectionChange", NotifyEventType, {}),
        Row<N>("OnTypeChange", NotifyEventType, {}),
        // The date edit's calendar button and its confirmed date dialog.
        Row<N>("OnButtonClick", NotifyEventType, {}),
        Row<e3::TExecDateDialog>("OnAcceptDate", e3::ExecDateDialogEventType,
                                 {{"ADate", 0, Read}, {"Action", 1, Read}}),
    };
}

} // namespace

// The function-local static is initialized once, even with concurrent callers. If BuildTable
// throws, the static stays uninitialized and the next call tries again.
const std::vector<EventRow>& EventTable()
{
    static const std::vector<EventRow> table = BuildTable();
    return table;
}

} // namespace client::events
