/*
 * Implements the viewer dialog and the program-wide functions that keep at most one viewer in a
 * guarded static pointer. The create functions build a hidden dialog, set single-file or list mode
 * and show it either non-modally or through a modal run. showEvent translates the captions, picks
 * the first entry and posts ShowSelection, which fetches the entry's file and shows it by type in
 * a stacked widget: a PDF view, a TIFF page, a JPEG picture or a read-only text editor. The
 * engine, reached through the hooks, can close the viewer inside any of these calls, so each such
 * call is counted by Running and checks detached_ afterwards; deletion waits until the count is
 * zero. Leaving a list review without OK or Cancel goes through AskWhetherToSign, which turns the
 * yes/no answer into kResultOk or kResultCancel.
 */
#include "submission/viewer/FormPDFView.h"

#include "submission/viewer/TifBitmap.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfPageNavigator>
#include <QPdfView>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopedValueRollback>
#include <QScrollArea>
#include <QShowEvent>
#include <QSplitter>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QSyntaxHighlighter>
#include <QTimer>
#include <QVBoxLayout>

#include <fstream>
#include <iterator>
#include <sys/stat.h>

namespace viewer {
namespace {

// The name the engine knows the viewer by.
const char* const kFormName = "ClientFormPDFView";

// A QPointer turns null by itself when the dialog is destroyed, so CurrentPDFView returns either
// the live viewer or null, never a freed one.
QPointer<TFormPDFView>& TheViewer()
{
    static QPointer<TFormPDFView> viewer;
    return viewer;
}

// Built on first use; SetViewerHooks replaces the whole set.
ViewerHooks& Hooks()
{
    static ViewerHooks hooks;
    return hooks;
}

// An empty langText hook gives defaultText unchanged. The hook reaches the engine, so callers
// check detached_ after each call.
std::string Lang(const std::string& key, const std::string& defaultText)
{
    return Hooks().langText ? Hooks().langText(key, defaultText) : defaultText;
}

QString Q(const std::string& s)
{
    return QString::fromStdString(s);
}

// Only regular files count: an empty path is refused before stat, and a directory fails S_ISREG.
bool FileExists(const std::string& path)
{
    struct stat st {};
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// A file that cannot be opened gives an empty string, because the stream iterator then starts at
// its end.
std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Both separators count, so "C:\\in/a.pdf" gives "a.pdf"; a path without one comes back whole.
std::string NameOf(const std::string& path)
{
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Tags, attribute names, attribute values and comments in their own colours.
class XmlHighlighter final : public QSyntaxHighlighter {
public:
    explicit XmlHighlighter(QTextDocument* doc) : QSyntaxHighlighter(doc)
    {
        tag_.setForeground(Qt::darkBlue);
        attribute_.setForeground(Qt::darkRed);
        value_.setForeground(Qt::darkGreen);
        comment_.setForeground(Qt::gray);
    }

protected:
    // The passes run in this order and each later setFormat overrides the earlier ones, so a
    // quoted value inside a tag ends up green and a comment covers everything within it. Each
    // block is handled on its own with no block state, so only a comment that opens and closes in
    // the same block is coloured.
    void highlightBlock(const QString& text) override
    {
        static const QRegularExpression tag(QStringLiteral("</?[^\\s>/]+|/?>|<\\?[^\\s?]+|\\?>"));
        // Only group 1 is coloured: the name without its leading space and the '='.
        static const QRegularExpression attribute(QStringLiteral("\\s([^\\s=<>]+)="));
        static const QRegularExpression value(QStringLiteral("\"[^\"]*\"|'[^']*'"));
        static const QRegularExpression comment(QStringLiteral("<!--.*?-->"));
        for (auto it = tag.globalMatch(text); it.hasNext();) {
            const auto m = it.next();
            setFormat(int(m.capturedStart()), int(m.capturedLength()), tag_);
        }
        for (auto it = attribute.globalMatch(text); it.hasNext();) {
            const auto m = it.next();
            setFormat(int(m.capturedStart(1)), int(m.capturedLength(1)), attribute_);
        }
        for (auto it = value.globalMatch(text); it.hasNext();) {
            const auto m = it.next();
            setFormat(int(m.capturedStart()), int(m.capturedLength()), value_);
        }
        for (auto it = comment.globalMatch(text); it.hasNext();) {
            const auto m = it.next();
            setFormat(int(m.capturedStart()), int(m.capturedLength()), comment_);
        }
    }

private:
    QTextCharFormat tag_, attribute_, value_, comment_;
};

// Draws an entry 2 pixels in from the reading edge, one line, centred; in
// two-line mode the second line names the entry's second file.
class EntryDelegate final : public QStyledItemDelegate {
public:
    EntryDelegate(const TFormPDFView* view, const bool* twoLine, QObject* parent)
        : QStyledItemDelegate(parent)
        , view_(view)
        , twoLine_(twoLine)
    {
    }
    // Sixteen pixels per line, 32 for two lines. twoLine_ points into the viewer's list_, so
    // SetList changes the row height without touching the delegate.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        return QSize(QStyledItemDelegate::sizeHint(option, index).width(), *twoLine_ ? 32 : 16);
    }
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyleOptionViewItem opt(option);
        initStyleOption(&opt, index);
        // The text is cleared so the style draws only the background, selection and focus; the
        // lines are drawn below, in the palette's matching colour.
        opt.text.clear();
        QApplication::style()->drawControl(QStyle::CE_ItemViewItem, &opt, painter, opt.widget);
        const std::vector<std::string> lines = view_->EntryLines(index.row());
        const bool rtl = option.direction == Qt::RightToLeft;
        const Qt::Alignment align = (rtl ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter;
        // The 2 pixel inset goes on the left for left-to-right text and on the right for
        // right-to-left text.
        QRect r = option.rect.adjusted(rtl ? 0 : 2, 0, rtl ? -2 : 0, 0);
        painter->save();
        painter->setPen(
            opt.palette.color(option.state & QStyle::State_Selected ? QPalette::HighlightedText : QPalette::Text));
        if (lines.size() > 1) {
            // Each line gets its own 16 pixel band, matching the 32 pixel sizeHint.
            painter->drawText(QRect(r.left(), r.top(), r.width(), 16), align | Qt::TextSingleLine, Q(lines[0]));
            painter->drawText(QRect(r.left(), r.top() + 16, r.width(), 16), align | Qt::TextSingleLine, Q(lines[1]));
        } else if (!lines.empty()) {
            painter->drawText(r, align | Qt::TextSingleLine, Q(lines[0]));
        }
        painter->restore();
    }

private:
    const TFormPDFView* view_;
    const bool* twoLine_;
};

} // namespace

// While any call of the viewer's own runs, the viewer stays in memory: a
// deferred delete alone is not enough, for a loop that the engine's reply
// runs from inside the call delivers it, and Qt itself still works on the
// dialog after its showEvent has returned.
class TFormPDFView::Running {
public:
    // Running objects nest. For example, if Detach runs during exec, running_ is 1, so nothing is
    // deleted then; when exec returns the count drops to 0 and deleteLater is called.
    explicit Running(TFormPDFView* view) : view_(view) { ++view_->running_; }
    ~Running()
    {
        if (--view_->running_ == 0 && view_->detached_)
            view_->deleteLater();
    }
    Running(const Running&) = delete;
    Running& operator=(const Running&) = delete;

private:
    TFormPDFView* view_;
};

TFormPDFView::TFormPDFView(QWidget* parent) : QDialog(parent)
{
    setObjectName(QString::fromLatin1(kFormName));
    setMinimumSize(500, 400);
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    setWindowFlag(Qt::WindowMinimizeButtonHint, true);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    splitter_ = new QSplitter(Qt::Horizontal, this);
    listBox_ = new QListWidget(splitter_);
    // The delegate is owned by listBox_ and reads list_.twoLine through a pointer, so it must not
    // outlive the viewer.
    listBox_->setItemDelegate(new EntryDelegate(this, &list_.twoLine, listBox_));
    listBox_->hide();
    stack_ = new QStackedWidget(splitter_);
    // Index 1 is stack_, which takes all the extra width when the splitter grows.
    splitter_->setStretchFactor(1, 1);

    imagePanel_ = new QWidget(stack_);
    auto* imageLayout = new QVBoxLayout(imagePanel_);
    imageLayout->setContentsMargins(0, 0, 0, 0);
    pagePanel_ = new QWidget(imagePanel_);
    auto* pageLayout = new QHBoxLayout(pagePanel_);
    const char* captions[] = {"First", "Previous", "Next", "Last"};
    for (int i = 0; i < 4; ++i) {
        pageButtons_[i] = new QPushButton(QString::fromLatin1(captions[i]), pagePanel_);
        pageLayout->addWidget(pageButtons_[i]);
        // Buttons 0 to 3 are First, Previous, Next and Last, and their targets are clamped. With
        // tifPage_ 4 of 5 pages, Next gives min(5, 4) = 4. The page is loaded again from
        // shownFile_.
        connect(pageButtons_[i], &QPushButton::clicked, this, [this, i] {
            const int target = i == 0 ? 0
                : i == 1              ? std::max(tifPage_ - 1, 0)
                : i == 2              ? std::min(tifPage_ + 1, tifPageCount_ - 1)
                                      : tifPageCount_ - 1;
            ShowTifPage(shownFile_, target);
        });
    }
    pageLayout->addStretch();
    pagePanel_->hide();
    imageScroll_ = new QScrollArea(imagePanel_);
    image_ = new QLabel(imageScroll_);
    image_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    imageScroll_->setWidget(image_);
    imageLayout->addWidget(pagePanel_);
    imageLayout->addWidget(imageScroll_, 1);
    stack_->addWidget(imagePanel_);
    outer->addWidget(splitter_, 1);

    bottom_ = new QWidget(this);
    auto* bottomLayout = new QHBoxLayout(bottom_);
    bottomLayout->addStretch();
    okButton_ = new QPushButton(QStringLiteral("OK"), bottom_);
    cancelButton_ = new QPushButton(QStringLiteral("Cancel"), bottom_);
    bottomLayout->addWidget(okButton_);
    bottomLayout->addWidget(cancelButton_);
    outer->addWidget(bottom_);
    connect(okButton_, &QPushButton::clicked, this, [this] {
        // Set before done, so AskWhetherToSign, which checks this flag, asks nothing for an end
        // that was already chosen.
        closedByButton_ = true;
        done(kResultOk);
    });
    connect(cancelButton_, &QPushButton::clicked, this, [this] {
        closedByButton_ = true;
        done(kResultCancel);
    });
    // Deferred, so the click handling finishes before the fetch, which may call into the engine.
    connect(listBox_, &QListWidget::itemClicked, this, [this] { PostShowSelection(); });
    // Without this hook formEntry_ stays empty: no entry to find and no show notice.
    if (Hooks().enterFormList)
        formEntry_ = Hooks().enterFormList(kFormName);
}

TFormPDFView::~TFormPDFView()
{
    // Off the list first: the engine must not find a viewer half torn down.
    formEntry_.reset();
    // Also runs after Detach, since deletion itself comes only through deleteLater.
    DropPdfControl();
}

void TFormPDFView::SetSingleFile(const std::string& fileName)
{
    listMode_ = false;
    // Resetting list_ clears twoLine, and listMode_ false makes ShowSelection skip the fetch and
    // show fileName as given.
    list_ = ViewerList();
    listBox_->hide();
    okButton_->hide();
    shownFile_ = fileName;
}

void TFormPDFView::SetList(ViewerList list, const std::string& okCaption)
{
    listMode_ = true;
    list_ = std::move(list);
    // Rows mirror list_.entries index for index; ShowSelection, PrepareShow and the delegate rely
    // on that.
    listBox_->clear();
    for (const ViewerEntry& e : list_.entries)
        listBox_->addItem(Q(e.caption));
    listBox_->setVisible(true);
    okButton_->setText(Q(okCaption));
    okButton_->show();
}

std::vector<std::string> TFormPDFView::EntryLines(int i) const
{
    // Out-of-range rows give no lines, and the delegate then draws only the background.
    if (i < 0 || i >= static_cast<int>(list_.entries.size()))
        return {};
    const ViewerEntry& e = list_.entries[static_cast<size_t>(i)];
    if (!list_.twoLine)
        return {e.caption};
    // For example, secondLine "dir/b.pdf" gives "   (b.pdf)".
    return {e.caption, "   (" + NameOf(e.secondLine) + ")"};
}

QWidget* TFormPDFView::CurrentView() const
{
    return stack_->currentWidget();
}

void TFormPDFView::PostShowSelection()
{
    // Because `this` is the context object, the call is dropped if the viewer is destroyed before
    // the timer fires.
    QTimer::singleShot(0, this, [this] { ShowSelection(); });
}

int TFormPDFView::exec()
{
    const Running running(this);
    return QDialog::exec();
}

void TFormPDFView::Detach()
{
    // Checked after every engine call so that a viewer closed meanwhile stops.
    detached_ = true;
    // Off the list first: the engine must no longer find the viewer.
    formEntry_.reset();
    // Inside showEvent the end of the show hides it (see there).
    if (!showing_)
        hide();
    if (running_ == 0)
        deleteLater();
}

void TFormPDFView::showEvent(QShowEvent* event)
{
    // The base runs first so that Qt's own show handling is done whether or not the rest returns
    // early.
    QDialog::showEvent(event);
    // The window system shows a window again when it is restored from
    // minimised: the viewer stayed open, and its selection stays as it is.
    if (event->spontaneous() || detached_)
        return;
    const Running running(this);
    // Qt completes the show once showEvent has returned: a viewer closed
    // during the show and hidden before that would stay on the screen, and a
    // modal run about to begin would never end. It is hidden right after.
    struct Showing {
        TFormPDFView* view;
        // Runs on normal return and on an exception alike, so showing_ is always cleared.
        ~Showing()
        {
            view->showing_ = false;
            if (view->detached_)
                QMetaObject::invokeMethod(
                    view, [v = view] { v->hide(); }, Qt::QueuedConnection);
        }
    } const showing {this};
    showing_ = true;
    // The engine hears of the show even when preparing it failed, unless the
    // engine closed the viewer meanwhile.
    auto finish = [this] {
        if (detached_)
            return;
        // A new show starts a new review, so a button used earlier no longer stops the question.
        closedByButton_ = false;
        if (formEntry_)
            formEntry_->SendShow();
    };
    // Any exception still lets the engine hear of the show before it is thrown on.
    try {
        PrepareShow();
    } catch (...) {
        finish();
        throw;
    }
    finish();
}

void TFormPDFView::PrepareShow()
{
    // The texts come from the engine, which may close the viewer meanwhile.
    const std::string title = Lang("FrmPDF.pas.Form.Caption", "PDF Viewer");
    if (detached_)
        return;
    setWindowTitle(Q(title));
    const std::string cancel = Lang("FrmPDF.pas.spbCancel.Caption", "Cancel");
    if (detached_)
        return;
    cancelButton_->setText(Q(cancel));
    // Row 0 is the default; a later row wins if its file name matches firstPreview ignoring case
    // and folders. For example, "X:\\in\\Form.PDF" matches an entry file "form.pdf".
    if (listMode_ && listBox_->count() > 0) {
        listBox_->setCurrentRow(0);
        if (!list_.firstPreview.empty()) {
            const QString wanted = Q(NameOf(list_.firstPreview));
            for (int i = 0; i < listBox_->count(); ++i)
                if (Q(NameOf(list_.entries[static_cast<size_t>(i)].file)).compare(wanted, Qt::CaseInsensitive) == 0) {
                    listBox_->setCurrentRow(i);
                    break;
                }
        }
    }
    // Posted rather than called, so the fetch runs after showEvent and Qt's completion of the
    // show.
    PostShowSelection();
}

void TFormPDFView::ShowSelection()
{
    if (detached_)
        return;
    const Running running(this);
    if (fetch_ && listMode_ && listBox_->count() > 0) {
        // With nothing selected, the first entry is shown.
        if (listBox_->currentRow() < 0)
            listBox_->setCurrentRow(0);
        std::string local;
        const bool fetched = fetch_(list_.entries[static_cast<size_t>(listBox_->currentRow())].file, local);
        // The engine may have closed the viewer while it delivered the file.
        if (detached_)
            return;
        // A failed fetch keeps the previous shownFile_.
        if (fetched)
            shownFile_ = local;
    }
    // A missing file leaves whatever view was showing unchanged.
    if (!FileExists(shownFile_))
        return;
    switch (GetViewerFileType(shownFile_)) {
    case kViewPdf: ShowPdf(shownFile_); break;
    case kViewTiff: ShowTifPage(shownFile_, 0); break;
    case kViewJpeg: ShowJPG(shownFile_); break;
    case kViewText:
        // Shown decoded; the file itself stays as it is.
        ShowText(DecodeTextForDisplay(ReadFile(shownFile_)), false);
        break;
    case kViewXml: ShowText(FormatXmlForDisplay(ReadFile(shownFile_)), true); break;
    default: break;
    }
}

void TFormPDFView::ShowPdf(const std::string& fileName)
{
    pagePanel_->hide();
    // The old view and document go first, so the stack holds at most one PDF view.
    DropPdfControl();
    // This viewer takes the PDF reader: the other clients close theirs.
    if (Hooks().tookPdfReader) {
        // The hook reaches the engine, which may close the viewer from inside it.
        Hooks().tookPdfReader();
        if (detached_)
            return;
    }
    pdfDocument_ = new QPdfDocument(this);
    pdfView_ = new QPdfView(stack_);
    pdfView_->setPageMode(QPdfView::PageMode::MultiPage);
    pdfView_->setDocument(pdfDocument_);
    stack_->addWidget(pdfView_);
    pdfDocument_->load(Q(fileName));
    if (list_.twoLine && listBox_->currentRow() >= 0) {
        bool ok = false;
        // Only in two-line mode. A startPage of " 3 " jumps to index 2; text that is not a number
        // means page 1; a page outside 1 to pageCount means no jump.
        int page = Q(list_.entries[static_cast<size_t>(listBox_->currentRow())].startPage).trimmed().toInt(&ok);
        if (!ok)
            page = 1;
        if (page >= 1 && page <= pdfDocument_->pageCount())
            pdfView_->pageNavigator()->jump(page - 1, QPointF(), 0);
    }
    stack_->setCurrentWidget(pdfView_);
    // Focus is taken only when the dialog is visible, so a hidden dialog does not take it.
    if (isVisible())
        pdfView_->setFocus();
}

void TFormPDFView::DropPdfControl()
{
    if (pdfView_) {
        stack_->removeWidget(pdfView_);
        // The view lets go of the document before either is deleted, and the view is deleted
        // before the document.
        pdfView_->setDocument(nullptr);
        delete pdfView_;
        pdfView_ = nullptr;
    }
    if (pdfDocument_) {
        pdfDocument_->close();
        delete pdfDocument_;
        pdfDocument_ = nullptr;
    }
}

void TFormPDFView::ShowTifPage(const std::string& fileName, int page)
{
    TTifBitmap bitmap;
    // A file that fails to load, or a page that cannot be read, changes nothing, tifPage_
    // included.
    if (!bitmap.LoadFromFile(fileName))
        return;
    const QImage img = bitmap.LoadPage(page);
    if (img.isNull())
        return;
    tifPage_ = page;
    tifPageCount_ = bitmap.PageCount();
    image_->setPixmap(QPixmap::fromImage(img));
    image_->resize(img.size());
    pagePanel_->setVisible(tifPageCount_ > 1);
    // For example, page 0 of 3 disables First and Previous and enables Next and Last.
    pageButtons_[0]->setEnabled(page > 0);
    pageButtons_[1]->setEnabled(page > 0);
    pageButtons_[2]->setEnabled(page < tifPageCount_ - 1);
    pageButtons_[3]->setEnabled(page < tifPageCount_ - 1);
    stack_->setCurrentWidget(imagePanel_);
}

void TFormPDFView::ShowJPG(const std::string& fileName)
{
    QImage img;
    // The format is forced to JPEG rather than guessed from the file.
    if (!img.load(Q(fileName), "JPEG"))
        return;
    pagePanel_->hide();
    image_->setPixmap(QPixmap::fromImage(img));
    image_->resize(img.size());
    stack_->setCurrentWidget(imagePanel_);
}

void TFormPDFView::ShowText(const std::string& text, bool xml)
{
    // The editor is built once and reused, and done deletes it.
    if (!editor_) {
        editor_ = new QPlainTextEdit(stack_);
        editor_->setReadOnly(true);
        editor_->setLineWrapMode(QPlainTextEdit::NoWrap);
        // A tab is as wide as four spaces of the editor's font.
        editor_->setTabStopDistance(4 * editor_->fontMetrics().horizontalAdvance(QLatin1Char(' ')));
        stack_->addWidget(editor_);
    }
    // Any highlighter left on the document is removed first, so highlighters never stack and plain
    // text shows uncoloured after XML.
    delete editor_->document()->findChild<QSyntaxHighlighter*>();
    if (xml)
        new XmlHighlighter(editor_->document());
    pagePanel_->hide();
    editor_->setPlainText(Q(text));
    stack_->setCurrentWidget(editor_);
}

bool TFormPDFView::AskWhetherToSign()
{
    // A call made while a question is already open returns false, because closing_ is still set.
    if (closing_ || detached_ || !isVisible() || !listMode_ || !okButton_->isVisible() || closedByButton_)
        return false;
    const Running running(this);
    // The texts come from the engine, and the question runs a loop of its
    // own: the engine may close the viewer at any of them, and a closed
    // viewer asks nothing more and decides nothing.
    static const char* const texts[][2] = {{"FrmPDF.pas.Message.1", "Information"},
                                           {"FrmPDF.pas.Message.2", "Would you like to sign this application now ?"},
                                           {"FrmPDF.pas.Message.3", "&Yes"},
                                           {"FrmPDF.pas.Message.4", "&No"}};
    int answer = -1;
    {
        // QScopedValueRollback clears closing_ again on every exit from the block, the early
        // return included.
        const QScopedValueRollback<bool> closing(closing_, true);
        // The viewer is hidden before the question, whose loop is the one in which the engine may
        // close the viewer.
        hide();
        std::vector<std::string> words;
        for (const auto& t : texts) {
            words.push_back(Lang(t[0], t[1]));
            // True even here, so the caller neither ends the dialog nor lets the close go on.
            if (detached_)
                return true;
        }
        if (Hooks().ask)
            answer = Hooks().ask(words[0], words[1], {words[2], words[3]});
    }
    if (detached_)
        return true;
    closedByButton_ = true;
    // Answer 0 is the first button, Yes, which gives OK; No, -1 or a missing ask hook gives
    // Cancel.
    done(answer == 0 ? kResultOk : kResultCancel);
    return true;
}

void TFormPDFView::closeEvent(QCloseEvent* event)
{
    // The window's close box during a review asks for the decision.
    if (AskWhetherToSign()) {
        // The question has already ended the dialog through done, or the viewer has been detached.
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void TFormPDFView::reject()
{
    // QDialog would end with a result that is neither OK nor Cancel, and
    // without the question a review asks.
    if (!AskWhetherToSign())
        done(kResultCancel);
}

void TFormPDFView::done(int result)
{
    // The PDF and text views are freed at every end.
    DropPdfControl();
    if (editor_) {
        stack_->removeWidget(editor_);
        delete editor_;
        editor_ = nullptr;
    }
    QDialog::done(result);
}

// ---- the program-wide viewer --------------------------------------------------

TFormPDFView* CurrentPDFView()
{
    return TheViewer().data();
}

bool CreatePDFView(int left, int top, int width, int height)
{
    // Any open viewer is detached first, so there is never more than one.
    ClosePDFView();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    auto* view = new TFormPDFView();
    // Closing only hides the dialog: its deletion goes through ClosePDFView and Detach.
    view->setAttribute(Qt::WA_DeleteOnClose, false);
    // -1 for left keeps Qt's default placement.
    if (left != -1)
        view->setGeometry(left, top, width, height);
    TheViewer() = view;
    QApplication::restoreOverrideCursor();
    return true;
}

int ShowPDFView(int left, int top, int width, int height, bool modal)
{
    TFormPDFView* view = CurrentPDFView();
    if (!view)
        return 0;
    if (left == -1) {
        view->setWindowState(Qt::WindowMaximized);
    } else {
        view->setGeometry(left, top, width, height);
        view->setWindowState(Qt::WindowNoState);
        view->setGeometry(left, top, width, height);
    }
    if (modal) {
        // A visible dialog is hidden first, so exec shows it again as a modal window.
        if (view->isVisible())
            view->hide();
        return view->exec();
    }
    if (view->isVisible())
        view->ShowSelection();
    else
        view->show();
    return 1;
}

void SetViewerHooks(ViewerHooks hooks)
{
    Hooks() = std::move(hooks);
}

const ViewerHooks& CurrentViewerHooks()
{
    return Hooks();
}

// The engine closes the viewer from inside the viewer's own calls to it as
// well: detached now, deleted later.
void ClosePDFView()
{
    if (TFormPDFView* view = CurrentPDFView()) {
        // Cleared before Detach, so engine calls made from inside Detach find no viewer.
        TheViewer() = nullptr;
        view->Detach();
    }
}

bool ViewFile(const std::string& fileName, int left, int top, int width, int height)
{
    if (!CreatePDFView(left, top, width, height))
        return false;
    CurrentPDFView()->SetSingleFile(fileName);
    // Non-modal: the dialog stays open after this returns.
    ShowPDFView(left, top, width, height, false);
    return true;
}

int ViewFileList(const std::string& listText, int left, int top, int width, int height, FetchFile fetch)
{
    if (!CreatePDFView(left, top, width, height))
        return 0;
    // The QPointer turns null if the engine deletes the viewer; comparing it with CurrentPDFView
    // also catches a viewer that has been replaced.
    const QPointer<TFormPDFView> view = CurrentPDFView();
    view->SetFetchCallback(std::move(fetch));
    // A text of the engine's: the engine may close or replace the viewer meanwhile.
    const std::string okCaption = Lang("FrmPDF.pas.Message.5", "Sign Now");
    if (!view || view != CurrentPDFView())
        return 0;
    view->SetList(ParseViewFileList(listText), okCaption);
    // The modal run's result, normally kResultOk or kResultCancel.
    return ShowPDFView(left, top, width, height, true);
}

int ViewFileListExt(const std::string& text, int left, int top, int width, int height, FetchFile fetch)
{
    if (!CreatePDFView(left, top, width, height))
        return 0;
    const QPointer<TFormPDFView> view = CurrentPDFView();
    view->SetFetchCallback(std::move(fetch));
    // A text of the engine's: the engine may close or replace the viewer meanwhile.
    const std::string okCaption = Lang("FrmPDF.pas.Message.6", "Sign Now");
    // Same check as in ViewFileList, after the engine text.
    if (!view || view != CurrentPDFView())
        return 0;
    view->SetList(ParseViewFileListExt(text), okCaption);
    return ShowPDFView(left, top, width, height, true);
}

} // namespace viewer
