/*
 * Runs the engine's open, save and folder dialogs on Qt's own widget-based QFileDialog and reports
 * the outcome to the dialog host. TOpenDialog::ExecuteChecked parses the filter, builds an
 * EngineFileDialog over DialogParent, lets SetUp turn the stored properties and options into Qt
 * settings, wires Qt's signals to the notify events, runs the dialog modally and then copies the
 * choice, filter index and last folder back into the component. Each call into an engine handler
 * goes through fw::RunFromEventLoop, and after exec the code checks a Guard before touching
 * members, because a handler may free the component. The Te3_ classes publish _Execute actions
 * that run a dialog and send the result to the host set by SetDialogHost.
 */
#include "e3/dialogs/FileDialogs.h"

#include "framework/ApplicationException.h"
#include "framework/Form.h"
#include "framework/Rtti.h"
#include "u3/Files.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QSortFilterProxyModel>

namespace e3 {

// The names follow TOpenOption's ordinals, so name n stands for bit n of Options; reordering
// either list alone would publish the wrong set members.
const fw::TEnumType OpenOptionType {
    "TOpenOption",
    {"ofReadOnly",        "ofOverwritePrompt",  "ofHideReadOnly",       "ofNoChangeDir",         "ofShowHelp",
     "ofNoValidate",      "ofAllowMultiSelect", "ofExtensionDifferent", "ofPathMustExist",       "ofFileMustExist",
     "ofCreatePrompt",    "ofShareAware",       "ofNoReadOnlyReturn",   "ofNoTestFileCreate",    "ofNoNetworkButton",
     "ofNoLongNames",     "ofOldStyleDialog",   "ofNoDereferenceLinks", "ofEnableIncludeNotify", "ofEnableSizing",
     "ofDontAddToRecent", "ofForceShowHidden"}};
const fw::TEnumType OpenOptionExType {"TOpenOptionEx", {"ofExNoPlacesBar"}};
const fw::TEventType IncludeItemEventType {"TIncludeItemEvent", typeid(TIncludeItemEvent)};

namespace {

// Shared by every dialog in the process; while it is null, ExecuteAndReport and ExecuteAction run
// the dialog but report nothing, and the verify path falls back to a plain Execute.
IDialogHost* host = nullptr;

// A dialog stands over the window the user works in, so that the window
// manager keeps it above that one: the innermost modal dialog, else the
// working form, else the active window. The working form does not depend on
// the window manager having given the focus back after an earlier dialog.
QWidget* DialogParent()
{
    if (QWidget* modal = QApplication::activeModalWidget())
        return modal;
    if (fw::TCustomForm* form = fw::TCustomForm::WorkingForm())
        return form->Widget();
    return QApplication::activeWindow();
}

QString Q(const std::string& s)
{
    return QString::fromStdString(s);
}

// Hides the entries that the include handler refuses.
class IncludeFilter : public QSortFilterProxyModel {
public:
    // The Guard lets the proxy notice a component freed while the dialog is still open; from then
    // on every row is accepted.
    explicit IncludeFilter(TOpenDialog& dialog) : guard_(&dialog) {}

protected:
    // Qt asks once per row. Rows are kept when the component is gone, has no handler, or the
    // source is not a QFileSystemModel; otherwise the handler gets the full path of the row's
    // first column, with include starting true so a handler that leaves it alone keeps the entry.
    bool filterAcceptsRow(int row, const QModelIndex& parent) const override
    {
        TOpenDialog* dialog = guard_.get();
        auto* files = qobject_cast<QFileSystemModel*>(sourceModel());
        if (!dialog || !dialog->OnIncludeItem || !files)
            return true;
        const std::string path = files->filePath(files->index(row, 0, parent)).toStdString();
        bool include = true;
        fw::RunFromEventLoop([&] { dialog->OnIncludeItem(path, include); });
        return include;
    }

private:
    fw::Guard<TOpenDialog> guard_;
};

// Asks the caller's test, then OnCanClose, before it accepts a choice.
class EngineFileDialog : public QFileDialog {
public:
    // acceptable may be empty; accept then consults only OnCanClose.
    EngineFileDialog(QWidget* parent, TOpenDialog& owner,
                     std::function<bool(const std::vector<std::string>&)> acceptable)
        : QFileDialog(parent)
        , owner_(&owner)
        , acceptable_(std::move(acceptable))
    {
    }

    // The caller's test runs first and can stop here. OnCanClose then sees Files and FileName
    // already set to the current selection, so it can inspect the candidate; clearing canClose
    // keeps the dialog open with those values left in place.
    void accept() override
    {
        if (acceptable_ && !Acceptable())
            return;
        TOpenDialog* owner = owner_.get();
        if (owner && owner->OnCanClose) {
            bool canClose = true;
            std::vector<std::string> chosen;
            for (const QString& f : selectedFiles())
                chosen.push_back(f.toStdString());
            fw::RunFromEventLoop([&] {
                owner->SetFiles(chosen);
                if (!chosen.empty())
                    owner->SetFileName(chosen.front());
                owner->OnCanClose(owner, canClose);
            });
            if (!canClose)
                return;
        }
        QFileDialog::accept();
    }

private:
    // A folder among the names is entered by the dialog itself, not chosen.
    bool Acceptable()
    {
        // A directory anywhere in the selection, or an empty selection, hands the press back to Qt
        // unchanged; only a list of non-folder names reaches the test, and acceptable stays false
        // unless the test sets it.
        std::vector<std::string> chosen;
        for (const QString& f : selectedFiles()) {
            if (QFileInfo(f).isDir())
                return true;
            chosen.push_back(f.toStdString());
        }
        if (chosen.empty())
            return true;
        bool acceptable = false;
        fw::RunFromEventLoop([&] { acceptable = acceptable_(chosen); });
        return acceptable;
    }

    fw::Guard<TOpenDialog> owner_;
    std::function<bool(const std::vector<std::string>&)> acceptable_;
};

// The member pointer lets one helper serve all three notify events; it does nothing once the
// component is freed or the event is unset.
void Notify(const fw::Guard<TOpenDialog>& guard, fw::TNotifyEvent TOpenDialog::*event)
{
    TOpenDialog* dialog = guard.get();
    if (dialog && dialog->*event)
        fw::RunFromEventLoop([&] { (dialog->*event)(dialog); });
}

// The entry a name filter stands for: Qt names it in full or, while it hides
// the masks, by the text before them.
int NameFilterIndex(const QString& selected, const QStringList& filters)
{
    // Returns a 0-based index or -1. The split is at the last " (", so a description holding
    // parentheses still matches: "Data (old) (*.dat)" gives "Data (old)", which equals a
    // hidden-details selection of "Data (old)".
    for (qsizetype i = 0; i < filters.size(); ++i) {
        const QString& full = filters.at(i);
        if (full == selected)
            return static_cast<int>(i);
        const qsizetype open = full.lastIndexOf(QLatin1String(" ("));
        if (open >= 0 && full.left(open).trimmed() == selected.trimmed())
            return static_cast<int>(i);
    }
    return -1;
}

int NameFilterIndex(const QFileDialog& dialog, const std::vector<TFilterEntry>& entries)
{
    // Without entries no name filters were set, so -1 leaves FilterIndex untouched instead of
    // mapping Qt's default filter.
    return entries.empty() ? -1 : NameFilterIndex(dialog.selectedNameFilter(), dialog.nameFilters());
}

std::string JoinLines(const std::vector<std::string>& lines)
{
    // CR LF goes only between lines: {"a","b"} gives "a\r\nb", one line gives itself, an empty
    // list gives "".
    std::string out;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (i)
            out += "\r\n";
        out += lines[i];
    }
    return out;
}

std::vector<std::string> SplitLines(const std::string& text)
{
    // Each CR, LF or CR LF ends a line, CR LF counting once. "a\r\nb\n" gives {"a","b"}; "a\n\nb"
    // gives {"a","","b"}; a trailing break adds no empty line and empty text gives no lines.
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find_first_of("\r\n", start);
        if (end == std::string::npos)
            end = text.size();
        lines.push_back(text.substr(start, end - start));
        if (end < text.size() && text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n')
            ++end;
        start = end + 1;
    }
    return lines;
}

} // namespace

void SetDialogHost(IDialogHost* newHost)
{
    host = newHost;
}

IDialogHost* DialogHost()
{
    return host;
}

// --- TOpenDialog ---------------------------------------------------------------

const fw::TClassInfo& TOpenDialog::StaticClass()
{
    using C = TOpenDialog;
    namespace p = fw::prop;
    // Rows publish the engine's property names over the accessors; FilterIndex is 1-based here
    // while Qt's lists are 0-based.
    static const fw::TClassInfo info {
        "TOpenDialog",
        &fw::TComponent::StaticClass(),
        fw::TRows<TOpenDialog> {
            p::String("DefaultExt", &C::GetDefaultExt, &C::SetDefaultExt),
            p::String("FileName", &C::GetFileName, &C::SetFileName),
            p::String("Filter", &C::GetFilter, &C::SetFilter),
            p::Integer("FilterIndex", &C::GetFilterIndex, &C::SetFilterIndex),
            p::String("InitialDir", &C::GetInitialDir, &C::SetInitialDir),
            p::Set("Options", OpenOptionType, &C::GetOptions, &C::SetOptions),
            p::Set("OptionsEx", OpenOptionExType, &C::GetOptionsEx, &C::SetOptionsEx),
            p::String("Title", &C::GetTitle, &C::SetTitle),
            p::Event("OnCanClose", fw::CloseQueryEventType, &C::OnCanClose),
            p::Event("OnFolderChange", fw::NotifyEventType, &C::OnFolderChange),
            p::Event("OnSelectionChange", fw::NotifyEventType, &C::OnSelectionChange),
            p::Event("OnTypeChange", fw::NotifyEventType, &C::OnTypeChange),
            p::Event("OnIncludeItem", IncludeItemEventType, &C::OnIncludeItem),
        },
    };
    return info;
}

TOpenDialog::TOpenDialog(fw::TComponent* owner) : fw::TComponent(owner) {}

TOpenDialog::~TOpenDialog() = default;

std::function<void(QFileDialog&)>& TOpenDialog::DialogShownHook()
{
    static std::function<void(QFileDialog&)> hook;
    return hook;
}

void TOpenDialog::SetUp(QFileDialog& dialog, const std::vector<TFilterEntry>& entries, const TCheckedRun& run) const
{
    TDialogSetup setup = MapOptions(options_, IsSaveDialog());
    // The test speaks for a name that does not exist, which the dialog would
    // otherwise refuse without a word.
    if (run.acceptable && setup.mode == TChooseMode::ExistingFile)
        setup.mode = TChooseMode::AnyFile;
    // The proxy model, hidden filter details and direct widget access of the hook need Qt's own
    // dialog rather than the desktop's.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    // The masks are spelled for Qt's matching; the user sees the descriptions.
    dialog.setOption(QFileDialog::HideNameFilterDetails);
    dialog.setAcceptMode(setup.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    switch (setup.mode) {
    case TChooseMode::AnyFile: dialog.setFileMode(QFileDialog::AnyFile); break;
    case TChooseMode::ExistingFile: dialog.setFileMode(QFileDialog::ExistingFile); break;
    case TChooseMode::ExistingFiles: dialog.setFileMode(QFileDialog::ExistingFiles); break;
    }
    // TDialogSetup holds positive flags while Qt's options are negative, hence the inversion.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !setup.confirmOverwrite);
    dialog.setOption(QFileDialog::DontResolveSymlinks, !setup.resolveSymlinks);
    // Hidden is added to Qt's current filter rather than replacing it, so the default entry kinds
    // stay listed.
    if (setup.showHidden)
        dialog.setFilter(dialog.filter() | QDir::Hidden);
    if (!title_.empty())
        dialog.setWindowTitle(Q(title_));
    // Qt's default suffix is given without a dot, so ".txt" and "txt" both become "txt"; a lone
    // "." leaves no suffix.
    std::string ext = defaultExt_;
    if (!ext.empty() && ext.front() == '.')
        ext.erase(0, 1);
    if (!ext.empty())
        dialog.setDefaultSuffix(Q(ext));

    if (!entries.empty()) {
        QStringList filters;
        for (const TFilterEntry& e : entries)
            filters.append(Q(QtNameFilter(e)));
        dialog.setNameFilters(filters);
        // FilterIndex is 1-based; 0, negatives or values beyond the count select the first entry,
        // e.g. 3 entries with FilterIndex 5 give index 0.
        const int index = filterIndex_ >= 1 && filterIndex_ <= filters.size() ? filterIndex_ - 1 : 0;
        dialog.selectNameFilter(filters.at(index));
    }

    // The run's folder wins, then InitialDir, then the folder the previous run ended in.
    const std::string& startDir = !run.startDir.empty() ? run.startDir : !initialDir_.empty() ? initialDir_ : lastDir_;
    if (!startDir.empty())
        dialog.setDirectory(Q(u3::ToLocalPath(startDir)));
    if (!fileName_.empty()) {
        // A path would take the dialog to its folder.
        const QString name = Q(u3::ToLocalPath(fileName_));
        dialog.selectFile(run.startDir.empty() ? name : QFileInfo(name).fileName());
    }
}

bool TOpenDialog::Execute()
{
    // A plain run is a checked run with no folder and no test.
    return ExecuteChecked({});
}

bool TOpenDialog::ExecuteChecked(const TCheckedRun& run)
{
    // Parsed once and kept, so the Qt filter chosen at the end can be mapped back to an entry
    // index.
    const std::vector<TFilterEntry> entries = ParseFilter(filter_);
    EngineFileDialog dialog(DialogParent(), *this, run.acceptable);
    SetUp(dialog, entries, run);
    // Each lambda holds its own copy of the Guard, so signals arriving after the component is
    // freed do nothing.
    fw::Guard<TOpenDialog> guard(this);
    QObject::connect(&dialog, &QFileDialog::directoryEntered, &dialog,
                     [guard] { Notify(guard, &TOpenDialog::OnFolderChange); });
    QObject::connect(&dialog, &QFileDialog::currentChanged, &dialog,
                     [guard] { Notify(guard, &TOpenDialog::OnSelectionChange); });
    // FilterIndex is updated before OnTypeChange fires, so the handler already reads the new
    // 1-based index.
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, [guard, &dialog](const QString& filter) {
        if (TOpenDialog* self = guard.get()) {
            const int index = NameFilterIndex(filter, dialog.nameFilters());
            if (index >= 0)
                self->filterIndex_ = index + 1;
        }
        Notify(guard, &TOpenDialog::OnTypeChange);
    });
    // Only when both the option and a handler are set is the proxy added; otherwise no per-row
    // calls are made.
    if (HasOption(options_, ofEnableIncludeNotify) && OnIncludeItem)
        dialog.setProxyModel(new IncludeFilter(*this));

    // The hook sees the dialog fully set up and connected, just before it runs.
    if (auto& hook = DialogShownHook())
        hook(dialog);
    const bool accepted = dialog.exec() == QDialog::Accepted;
    // A false Guard means the component was freed during the run; no member may be touched.
    if (!guard)
        return false;
    // Recorded even on cancel, so the next run without InitialDir opens where this one was left.
    lastDir_ = dialog.directory().absolutePath().toStdString();
    if (!accepted)
        return false;
    std::vector<std::string> chosen;
    for (const QString& f : dialog.selectedFiles())
        chosen.push_back(f.toStdString());
    // An accepted run with no selected file counts as no choice and leaves Files and FileName
    // unchanged.
    if (chosen.empty())
        return false;
    files_ = std::move(chosen);
    fileName_ = files_.front();
    const int index = NameFilterIndex(dialog, entries);
    if (index >= 0)
        filterIndex_ = index + 1;
    // Recomputed on every successful run: DefaultExt "txt" with "a.LOG" sets the flag, with
    // "b.TXT" clears it; an empty DefaultExt always clears it.
    if (!defaultExt_.empty() && ExtensionDiffers(fileName_, defaultExt_))
        options_ |= OpenOption(ofExtensionDifferent);
    else
        options_ &= ~OpenOption(ofExtensionDifferent);
    return true;
}

// --- Te3CustomOpenDialog -------------------------------------------------------

const fw::TClassInfo& Te3CustomOpenDialog::StaticClass()
{
    static const fw::TClassInfo info {"Te3CustomOpenDialog", &TOpenDialog::StaticClass(), {}};
    return info;
}

Te3CustomOpenDialog::Te3CustomOpenDialog(fw::TComponent* owner) : TOpenDialog(owner)
{
    // Open dialogs of this line start by accepting only existing files; Te3_SaveDialog takes the
    // option back out.
    SetOptions(GetOptions() | OpenOption(ofFileMustExist));
}

std::string Te3CustomOpenDialog::GetFilesText() const
{
    return JoinLines(Files());
}

void Te3CustomOpenDialog::SetFilesText(const std::string& value)
{
    // With at most one line the value also becomes FileName; with several lines FileName keeps its
    // earlier value.
    std::vector<std::string> lines = SplitLines(value);
    if (lines.size() <= 1)
        SetFileName(value);
    SetFiles(std::move(lines));
}

void Te3CustomOpenDialog::ExecuteAndReport(const std::string& callback, bool verify)
{
    // verify sends the run through the host's ValidateOpenDialog instead of Execute, but only when
    // a host exists.
    fw::Guard<Te3CustomOpenDialog> guard(this);
    IDialogHost* dialogHost = DialogHost();
    const bool ok = verify && dialogHost ? dialogHost->ValidateOpenDialog(*this) : Execute();
    // The host is read again because the run may have replaced or cleared it.
    if (!guard || callback.empty() || !(dialogHost = DialogHost()))
        return;
    const std::vector<std::string>& files = Files();
    std::string text;
    int64_t size = 0;
    // Only a single file gets its size; several are joined with CR LF and report size 0; no files
    // report empty text.
    if (files.size() == 1) {
        text = files.front();
        size = u3::GetFileSize64(u3::ToLocalPath(text));
    } else if (files.size() > 1) {
        text = JoinLines(files);
    }
    dialogHost->MapCallbackEvent(callback);
    dialogHost->SendFileDialogResult(callback, ok, text, GetFilterIndex(), size);
}

const fw::TClassInfo& Te3OpenDialog::StaticClass()
{
    static const fw::TClassInfo info {"Te3OpenDialog", &Te3CustomOpenDialog::StaticClass(), {}};
    return info;
}

const fw::TClassInfo& Te3_OpenDialog::StaticClass()
{
    using C = Te3_OpenDialog;
    // Te3_OpenDialog publishes both actions; _ExecuteVerify routes the run through the host's
    // validation.
    static const fw::TClassInfo info {
        "Te3_OpenDialog",
        &Te3OpenDialog::StaticClass(),
        fw::TRows<Te3_OpenDialog> {
            fw::prop::StringAction("_Execute", &C::ExecuteAction),
            fw::prop::StringAction("_ExecuteVerify", &C::ExecuteVerifyAction),
            fw::prop::String("_Files", &C::GetFilesText, &C::SetFilesText),
        },
        fw::MakeFactory<Te3_OpenDialog>(),
    };
    return info;
}

const fw::TClassInfo& Te3_SaveDialog::StaticClass()
{
    using C = Te3_SaveDialog;
    // The save variant publishes no _ExecuteVerify, so it always runs through plain Execute.
    static const fw::TClassInfo info {
        "Te3_SaveDialog",
        &Te3CustomOpenDialog::StaticClass(),
        fw::TRows<Te3_SaveDialog> {
            fw::prop::StringAction("_Execute", &C::ExecuteAction),
            fw::prop::String("_Files", &C::GetFilesText, &C::SetFilesText),
        },
        fw::MakeFactory<Te3_SaveDialog>(),
    };
    return info;
}

Te3_SaveDialog::Te3_SaveDialog(fw::TComponent* owner) : Te3CustomOpenDialog(owner)
{
    // A file that must exist leaves no new name to save under.
    SetOptions(GetOptions() & ~OpenOption(ofFileMustExist));
}

// --- folder browser ------------------------------------------------------------

const fw::TClassInfo& TBrowseDirectory::StaticClass()
{
    static const fw::TClassInfo info {"TBrowseDirectory", &fw::TComponent::StaticClass(), {}};
    return info;
}

std::function<void(QFileDialog&)>& TBrowseDirectory::DialogShownHook()
{
    static std::function<void(QFileDialog&)> hook;
    return hook;
}

bool TBrowseDirectory::Execute()
{
    // Folder-only mode; Directory is replaced only by an accepted choice, with the first selected
    // path as Qt returns it.
    QFileDialog dialog(DialogParent());
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    dialog.setFileMode(QFileDialog::Directory);
    if (!title_.empty())
        dialog.setWindowTitle(Q(title_));
    if (!directory_.empty())
        dialog.setDirectory(Q(u3::ToLocalPath(directory_)));
    fw::Guard<TBrowseDirectory> guard(this);
    if (auto& hook = DialogShownHook())
        hook(dialog);
    const bool accepted = dialog.exec() == QDialog::Accepted;
    if (!guard || !accepted)
        return false;
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty())
        return false;
    directory_ = chosen.front().toStdString();
    return true;
}

const fw::TClassInfo& Te3CustomBrowseDirectory::StaticClass()
{
    static const fw::TClassInfo info {"Te3CustomBrowseDirectory", &TBrowseDirectory::StaticClass(), {}};
    return info;
}

const fw::TClassInfo& Te3BrowseDirectory::StaticClass()
{
    using C = Te3BrowseDirectory;
    static const fw::TClassInfo info {
        "Te3BrowseDirectory",
        &Te3CustomBrowseDirectory::StaticClass(),
        fw::TRows<Te3BrowseDirectory> {fw::prop::StringAction("_Execute", &C::ExecuteAction)},
    };
    return info;
}

void Te3BrowseDirectory::ExecuteAction(const std::string& callback)
{
    fw::Guard<Te3BrowseDirectory> guard(this);
    // The result is reported even when cancelled, with ok false and Directory as it was before the
    // run.
    const bool ok = Execute();
    IDialogHost* dialogHost = DialogHost();
    if (!guard || callback.empty() || !dialogHost)
        return;
    dialogHost->MapCallbackEvent(callback);
    dialogHost->SendDirectoryResult(callback, ok, GetDirectory());
}

const fw::TClassInfo& Te3_BrowseDirectory::StaticClass()
{
    using C = Te3_BrowseDirectory;
    static const fw::TClassInfo info {
        "Te3_BrowseDirectory",
        &Te3BrowseDirectory::StaticClass(),
        fw::TRows<Te3_BrowseDirectory> {
            fw::prop::String("Directory", &C::GetDirectory, &C::SetDirectory),
            fw::prop::String("Title", &C::GetTitle, &C::SetTitle),
        },
        fw::MakeFactory<Te3_BrowseDirectory>(),
    };
    return info;
}

} // namespace e3
