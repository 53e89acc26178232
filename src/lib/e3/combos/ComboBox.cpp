#include "e3/combos/ComboBox.h"

#include "e3/combos/CComboBox.h"
#include "e3/combos/FontList.h"
#include "framework/ApplicationException.h"
#include "framework/Graphics.h"
#include "framework/StandardProps.h"
#include "u3/Exceptions.h"
#include "u3/StrLib.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCompleter>
#include <QPointer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPalette>
#include <QListView>
#include <QPainter>
#include <QSignalBlocker>
#include <QStringListModel>
#include <QStyle>
#include <QStyleOption>
#include <QStyleOptionComboBox>
#include <QStyledItemDelegate>

#include <algorithm>

#include <charconv>

namespace e3 {

const fw::TEnumType ComboBoxStyleType {
    "TComboBoxStyle", {"csDropDown", "csSimple", "csDropDownList", "csOwnerDrawFixed", "csOwnerDrawVariable"}};

namespace {

// A decimal integer with optional blanks around it and a sign.
int32_t DecimalInteger(const std::string& text)
{
    size_t b = text.find_first_not_of(' ');
    size_t e = text.find_last_not_of(' ');
    if (b == std::string::npos)
        throw u3::EConvertError("'" + text + "' is not a valid integer value");
    const char* first = text.data() + b;
    const char* last = text.data() + e + 1;
    if (*first == '+')
        ++first;
    int32_t value = 0;
    const auto [ptr, ec] = std::from_chars(first, last, value);
    if (ec != std::errc() || ptr != last || first == last)
        throw u3::EConvertError("'" + text + "' is not a valid integer value");
    return value;
}

// One completer that an edit part holds only until its combo box takes it
// away: it completes nothing.
QCompleter* StandInCompleter()
{
    static QPointer<QCompleter> completer;
    if (!completer)
        completer = new QCompleter(qApp);
    return completer;
}

// The items in the order of the user's collation, letter case aside, as the
// code and text combo box sorts its texts.
QStringList CollatedItems(QStringList items)
{
    std::vector<std::string> keys;
    keys.reserve(static_cast<size_t>(items.size()));
    for (const QString& item : items)
        keys.push_back(item.toStdString());
    QStringList sorted;
    sorted.reserve(items.size());
    for (size_t i : CollatedOrder(keys))
        sorted.append(std::move(items[static_cast<qsizetype>(i)]));
    return sorted;
}

bool IsOwnerDrawStyle(TComboBoxStyle style)
{
    return style == csOwnerDrawFixed || style == csOwnerDrawVariable;
}

} // namespace

// The rows of an owner-drawn list: the handler hears which row is drawn where
// and may measure each row of the variable style; the row is then drawn as
// usual, so that a handler that paints nothing still leaves a readable list.
class ComboItemDelegate : public QStyledItemDelegate {
public:
    ComboItemDelegate(Te3CustomComboBox* box, QObject* parent) : QStyledItemDelegate(parent), box_(box) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        if (box_->OnDrawItem)
            RaiseDrawItem(box_, box_->OnDrawItem, option, index.row(), true);
        QStyledItemDelegate::paint(painter, option, index);
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        int32_t height = box_->itemHeight_;
        if (box_->style_ == csOwnerDrawVariable) {
            const int32_t row = index.row();
            fw::RunFromEventLoop([&] {
                if (box_->OnMeasureItem)
                    box_->OnMeasureItem(box_, row, height);
            });
        }
        size.setHeight(std::max(height, 1));
        return size;
    }

private:
    Te3CustomComboBox* box_;
};

// The framework's combo box window: the choices and keys of the user go to
// the control, and the list opens and closes with its events. Once the
// control has let it go it behaves as a plain combo box.
class ComboWidget : public OwnedWidget<QComboBox, Te3CustomComboBox> {
public:
    explicit ComboWidget(Te3CustomComboBox* box) : OwnedWidget(box) { setInsertPolicy(QComboBox::NoInsert); }

    // The items are plain texts: a list model holds them as one list, so
    // that thousands load as one reset rather than an item object each. It
    // takes the place of the box's own empty model when the first items come
    // (changing models costs as much as making the box).
    void SetItems(const QStringList& items)
    {
        if (!items_) {
            if (items.isEmpty())
                return;
            items_ = new QStringListModel(this);
            setModel(items_);
            if (QCompleter* c = completer())
                c->setModel(items_);
        }
        items_->setStringList(items);
        if (simpleList_ && simpleList_->model() != model())
            simpleList_->setModel(model());
    }

    // The simple style shows its list for good under the edit part, in the
    // rest of the box's height; a click in it chooses the row as a choice in
    // a dropped list does. The other styles drop their list as usual.
    void SetSimple(bool simple)
    {
        if (simple && !simpleList_) {
            simpleList_ = new QListView(this);
            simpleList_->setModel(model());
            simpleList_->setFocusPolicy(Qt::NoFocus);
            simpleList_->setEditTriggers(QAbstractItemView::NoEditTriggers);
            simpleList_->setSelectionMode(QAbstractItemView::SingleSelection);
            connect(simpleList_, &QListView::clicked, this, [this](const QModelIndex& index) {
                if (!index.isValid())
                    return;
                setCurrentIndex(index.row());
                emit activated(index.row());
            });
            connect(this, qOverload<int>(&QComboBox::currentIndexChanged), simpleList_,
                    [this](int row) { ShowCurrentInList(row); });
        }
        if (simpleList_)
            simpleList_->setVisible(simple);
        simple_ = simple;
        if (simple) {
            ShowCurrentInList(currentIndex());
            PlaceSimpleParts();
        }
        update();
    }

    QListView* SimpleList() const { return simple_ ? simpleList_.data() : nullptr; }

    // The simple style's list after a choice made with the box's signals
    // blocked.
    void ShowChoiceInList() { ShowCurrentInList(currentIndex()); }

    QStringList ItemList() const { return items_ ? items_->stringList() : QStringList(); }

    Te3CustomComboBox* Owner() const { return owner_; }

    // Boxes of the same colours paint under one palette, so the style draws
    // the frame once and reuses it. The box looks its palette up once, not
    // at every paint and size hint, until its palette changes.
    void initStyleOption(QStyleOptionComboBox* option) const override
    {
        QComboBox::initStyleOption(option);
        // A box whose edit part is still to be made looks as it will.
        if (owner_ && owner_->editPalette_)
            option->editable = true;
        if (option->palette.cacheKey() != ownPaletteKey_) {
            ownPaletteKey_ = option->palette.cacheKey();
            sharedPalette_ = fw::SharedPalette(option->palette);
        }
        option->palette = sharedPalette_;
    }

    // The size hints come from one character, not from the items (a list of
    // thousands would be measured whole). Qt builds the whole drop-down list
    // when the policy is set, so it is set when a hint is first asked for.
    QSize sizeHint() const override
    {
        const_cast<ComboWidget*>(this)->SizeFromOneCharacter();
        return QComboBox::sizeHint();
    }

    QSize minimumSizeHint() const override
    {
        const_cast<ComboWidget*>(this)->SizeFromOneCharacter();
        return QComboBox::minimumSizeHint();
    }

    void showPopup() override
    {
        // The simple style's list is always on view.
        if (simple_)
            return;
        if (owner_) {
            fw::Guard<Te3CustomComboBox> self(owner_);
            fw::RunFromEventLoop([&] {
                if (owner_->OnDropDown)
                    owner_->OnDropDown(owner_);
            });
            if (!self || !owner_)
                return;
            if (owner_->droppedWidth_ > 0)
                view()->setMinimumWidth(owner_->droppedWidth_);
            if (!watchingView_) {
                view()->installEventFilter(this);
                watchingView_ = true;
            }
        }
        QComboBox::showPopup();
    }

    void hidePopup() override
    {
        QComboBox::hidePopup();
        if (owner_)
            fw::RunFromEventLoop([&] {
                if (owner_ && owner_->OnCloseUp)
                    owner_->OnCloseUp(owner_);
            });
    }

protected:
    bool event(QEvent* event) override
    {
        if (owner_ && owner_->editPalette_ && NeedsEditPart(event->type()))
            owner_->EnsureEditPart();
        const bool taken = QComboBox::event(event);
        // The box places its edit part over its whole height; the simple
        // style takes it back to the top after every such placing.
        if (simple_) {
            switch (event->type()) {
            case QEvent::Resize:
            case QEvent::Show:
            case QEvent::StyleChange:
            case QEvent::FontChange:
            case QEvent::LayoutDirectionChange:
            case QEvent::Polish: PlaceSimpleParts(); break;
            default: break;
            }
        }
        return taken;
    }

    void paintEvent(QPaintEvent* event) override
    {
        if (!simple_) {
            QComboBox::paintEvent(event);
            if (owner_ && owner_->editPalette_)
                PaintWaitingEditPart();
            return;
        }
        QPainter painter(this);
        QStyleOptionFrame frame;
        frame.initFrom(this);
        frame.rect = SimpleEditRect();
        frame.lineWidth = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &frame, this);
        frame.midLineWidth = 0;
        frame.state |= QStyle::State_Sunken;
        style()->drawPrimitive(QStyle::PE_PanelLineEdit, &frame, &painter, this);
    }

    // With AutoCloseUp, a key that moves to another row of the open list
    // chooses that row and closes the list, once the list has handled it.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == view() && event->type() == QEvent::KeyPress && owner_ && owner_->autoCloseUp_ &&
            view()->isVisible()) {
            const int before = view()->currentIndex().row();
            QMetaObject::invokeMethod(
                this,
                [this, before] {
                    const int row = view()->currentIndex().row();
                    if (!owner_ || !view()->isVisible() || row < 0 || row == before)
                        return;
                    setCurrentIndex(row);
                    hidePopup();
                    emit activated(row);
                },
                Qt::QueuedConnection);
        }
        return QComboBox::eventFilter(watched, event);
    }

    void focusInEvent(QFocusEvent* event) override
    {
        if (owner_)
            owner_->PrepareCompletion();
        QComboBox::focusInEvent(event);
    }

    void changeEvent(QEvent* event) override
    {
        // Qt builds the drop-down list to hand it a new font; a list built
        // later takes the box's font as any child does, and no size hint has
        // been worked out before the list is there (see above).
        if (event->type() == QEvent::FontChange && !HasList()) {
            QWidget::changeEvent(event);
            return;
        }
        QComboBox::changeEvent(event);
    }

private:
    QStringListModel* items_ = nullptr;
    QPointer<QListView> simpleList_;
    bool simple_ = false;
    bool watchingView_ = false;
    mutable qint64 ownPaletteKey_ = 0;
    mutable QPalette sharedPalette_;

    // The edit part of the simple style: one line high, framed as an edit.
    QRect SimpleEditRect() const
    {
        const int frame = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, this);
        const int line = lineEdit() ? lineEdit()->sizeHint().height() : fontMetrics().height();
        return QRect(0, 0, width(), std::min(height(), line + 2 * frame));
    }

    void PlaceSimpleParts()
    {
        const QRect edit = SimpleEditRect();
        if (QLineEdit* line = lineEdit()) {
            const int frame = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, this);
            line->setGeometry(edit.adjusted(frame, frame, -frame, -frame));
        }
        if (simpleList_)
            simpleList_->setGeometry(0, edit.bottom() + 1, width(), std::max(0, height() - edit.height()));
    }

    void ShowCurrentInList(int row)
    {
        if (!simpleList_)
            return;
        const QSignalBlocker quiet(simpleList_->selectionModel());
        if (row < 0) {
            simpleList_->clearSelection();
            simpleList_->setCurrentIndex(QModelIndex());
            return;
        }
        const QModelIndex index = model()->index(row, modelColumn());
        simpleList_->setCurrentIndex(index);
        simpleList_->scrollTo(index);
    }

    // What the edit part, empty and without the focus, paints once made:
    // its ground over its place, in the palette it is made with.
    void PaintWaitingEditPart()
    {
        QStyleOptionComboBox option;
        initStyleOption(&option);
        const QRect place = style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
        QPalette palette = *owner_->editPalette_;
        palette.setCurrentColorGroup(!isEnabled()           ? QPalette::Disabled
                                         : isActiveWindow() ? QPalette::Active
                                                            : QPalette::Inactive);
        QPainter(this).fillRect(place, palette.base());
    }

    // What only an edit part can take: the pointer on its way in (so that
    // the press that follows lands in the edit part, as on any box), the
    // focus, keys, the wheel, input methods, menus and drops.
    static bool NeedsEditPart(QEvent::Type type)
    {
        switch (type) {
        case QEvent::Enter:
        case QEvent::FocusIn:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::KeyPress:
        case QEvent::ShortcutOverride:
        case QEvent::Wheel:
        case QEvent::InputMethod:
        case QEvent::ContextMenu:
        case QEvent::DragEnter:
        case QEvent::TouchBegin:
        case QEvent::TabletPress: return true;
        default: return false;
        }
    }

    bool HasList() const
    {
        for (const QObject* child : children())
            if (child->inherits("QComboBoxPrivateContainer"))
                return true;
        return false;
    }

    void SizeFromOneCharacter()
    {
        if (sizeAdjustPolicy() == QComboBox::AdjustToMinimumContentsLengthWithIcon)
            return;
        setMinimumContentsLength(1);
        setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    }

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        if (owner_ && event->key() == Qt::Key_Delete && !isEditable()) {
            bool taken = false;
            fw::RunFromEventLoop([&] { taken = owner_->DeletePressed(); });
            if (taken) {
                event->accept();
                return;
            }
        }
        if (owner_)
            owner_->PrepareCompletion();
        QComboBox::keyPressEvent(event);
        // With AutoDropDown a typed character opens the list.
        if (owner_ && owner_->autoDropDown_ && !event->text().isEmpty() && event->text().at(0).isPrint() &&
            !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) && !view()->isVisible())
            showPopup();
    }
};

const fw::TClassInfo& Te3CustomComboBox::StaticClass()
{
    static const fw::TClassInfo info {"Te3CustomComboBox", &fw::TWinControl::StaticClass(), {}};
    return info;
}

Te3CustomComboBox::Te3CustomComboBox(fw::TComponent* owner, TComboBoxStyle style)
    : Te3Control(owner, {kComboWords, &Te3ComboBox::StaticClass})
    , combo_(new ComboWidget(this))
    , itemStrings_(std::make_unique<fw::TStrings>())
    , marker_(combo_, 1, MarkerPlacement {2, 1})
{
    itemStrings_->OnRefresh = [this] { itemStrings_->Load(Items()); };
    itemStrings_->OnChange = [this] {
        LoadItems(itemStrings_->Lines());
        itemsString_ = itemStrings_->GetText();
    };
    // The colour first, so that the window gets its palette once.
    SetColor(fw::clWindow);
    OwnWidget(combo_);
    style_ = style;
    ApplyStyle(true);
    SetTabStop(true);
    SetBounds(0, 0, 145, 21);
    colors_.normalColor = GetColor();
    QObject::connect(combo_, qOverload<int>(&QComboBox::activated), combo_, [widget = combo_](int index) {
        if (Te3CustomComboBox* box = widget->Owner())
            fw::RunFromEventLoop([&] { box->UserSelected(index); });
    });
    UpdateMarker();
}

Te3CustomComboBox::~Te3CustomComboBox() = default;

QLineEdit* Te3CustomComboBox::CommandLine() const
{
    return Box()->lineEdit();
}

QComboBox* Te3CustomComboBox::Combo() const
{
    return Box();
}

void Te3CustomComboBox::SetEnabled(bool value)
{
    if (!Parent()) {
        DecideEnabled(value);
        fw::TWinControl::SetEnabled(value);
        return;
    }
    // While locked the box stays disabled whatever the engine asks; the wish
    // is kept for the unlock.
    const bool applied = DecideEnabled(value, lockedEdit_);
    colors_.inSetEnabled = true;
    ShowEnabledColor(*this, colors_, value, applied, false);
    colors_.inSetEnabled = false;
    if (applied)
        fw::TWinControl::SetEnabled(value);
}

void Te3CustomComboBox::SetLockedEdit(bool value)
{
    if (value == lockedEdit_)
        return;
    lockedEdit_ = value;
    // The lock disables the box without touching the enabled wish, so that
    // unlocking brings back what the engine last asked for.
    if (value) {
        if (Parent() && !HasState(fw::csLoading | fw::csReading | fw::csDesigning))
            SetColor(colors_.disabledColor);
        fw::TWinControl::SetEnabled(false);
    } else {
        SetEnabled(wish_.Wish());
    }
}

void Te3CustomComboBox::SetColor(fw::TColor color)
{
    if (!colors_.inSetEnabled && GetEnabled() && !lockedEdit_ && !Designing())
        colors_.normalColor = color;
    fw::TWinControl::SetColor(color);
}

void Te3CustomComboBox::SetDisabledColor(fw::TColor value)
{
    colors_.disabledColor = value;
    if (!GetEnabled())
        SetColor(value);
}

void Te3CustomComboBox::ApplyEnabled()
{
    fw::TWinControl::ApplyEnabled();
    UpdateMarker();
}

void Te3CustomComboBox::SetParent(fw::TWinControl* parent)
{
    fw::TWinControl::SetParent(parent);
    UpdateMarker();
}

void Te3CustomComboBox::UpdateMarker()
{
    marker_.SetControlState(HasParent(), GetEnabled());
}

std::string Te3CustomComboBox::GetText() const
{
    return Box()->currentText().toStdString();
}

void Te3CustomComboBox::SetText(const std::string& text)
{
    fw::TWinControl::SetText(text);
    const QString value = QString::fromStdString(text);
    if (Box()->isEditable()) {
        // Text set by code raises OnChange, as the edit part does.
        Box()->setEditText(value);
        Change();
        return;
    }
    const int index = Box()->findText(value, Qt::MatchFixedString);
    const QSignalBlocker quiet(combo_);
    Box()->setCurrentIndex(index);
    Box()->ShowChoiceInList();
}

void Te3CustomComboBox::Change()
{
    fw::Guard<Te3CustomComboBox> self(this);
    if (OnChange)
        OnChange(this);
    if (self && autoHint_) {
        SetHint(GetText());
        SetShowHint(true);
    }
}

void Te3CustomComboBox::UserSelected(int32_t)
{
    // The user chose: an index still waiting for its item is dropped.
    pendingIndex_ = -1;
    fw::Guard<Te3CustomComboBox> self(this);
    RaiseClick();
    if (!self)
        return;
    if (OnSelect)
        OnSelect(this);
    else
        Change();
}

void Te3CustomComboBox::UserEdited()
{
    Change();
}

std::vector<std::string> Te3CustomComboBox::Items() const
{
    const QStringList list = Box()->ItemList();
    std::vector<std::string> items;
    items.reserve(static_cast<size_t>(list.size()));
    for (const QString& item : list)
        items.push_back(item.toStdString());
    return items;
}

int32_t Te3CustomComboBox::Count() const
{
    return Box()->count();
}

std::string Te3CustomComboBox::ItemText(int32_t index) const
{
    if (index < 0 || index >= Box()->count())
        return {};
    return Box()->itemText(index).toStdString();
}

void Te3CustomComboBox::LoadItems(const std::vector<std::string>& items)
{
    QStringList list;
    list.reserve(static_cast<qsizetype>(items.size()));
    for (const std::string& item : items)
        list.append(QString::fromStdString(item));
    LoadItems(std::move(list));
}

void Te3CustomComboBox::LoadItems(QStringList items)
{
    const QSignalBlocker quiet(combo_);
    const QString editText = Box()->isEditable() ? Box()->currentText() : QString();
    if (sorted_)
        items = CollatedItems(std::move(items));
    // The same list given again (a form description applies its lists a
    // second time at the end) keeps the choice made meanwhile.
    if (Box()->count() > 0 && items == Box()->ItemList())
        return;
    Box()->SetItems(items);
    Box()->setCurrentIndex(-1);
    Box()->ShowChoiceInList();
    // The edit part keeps what it showed; only the selection goes.
    if (Box()->isEditable())
        Box()->setEditText(editText);
    if (pendingIndex_ >= 0 && pendingIndex_ < Box()->count())
        SetItemIndex(pendingIndex_);
}

int32_t Te3CustomComboBox::GetItemIndex() const
{
    return Box()->currentIndex();
}

void Te3CustomComboBox::SetItemIndex(int32_t value)
{
    // A form description or the engine may give the index before the items:
    // it is kept and applied when they come.
    pendingIndex_ = value >= Box()->count() ? value : -1;
    const QSignalBlocker quiet(combo_);
    Box()->setCurrentIndex(value >= 0 && value < Box()->count() ? value : -1);
    Box()->ShowChoiceInList();
}

std::string Te3CustomComboBox::GetItemsText() const
{
    return JoinLines(Items());
}

void Te3CustomComboBox::SetItemsText(const std::string& value)
{
    LoadItems(SplitLines(value));
}

std::string Te3CustomComboBox::GetFontListText() const
{
    return JoinLines(ScreenFontNames());
}

void Te3CustomComboBox::SetFontListText(const std::string&)
{
    LoadItems(ScreenFontNames());
}

void Te3CustomComboBox::SetItemsString(const std::string& value)
{
    if (value == itemsString_)
        return;
    itemsString_ = value;
    SetItemsText(value);
}

std::string Te3CustomComboBox::GetFontName() const
{
    return GetFont()->GetName();
}

void Te3CustomComboBox::SetFontName(const std::string& value)
{
    GetFont()->SetName(value);
}

void Te3CustomComboBox::SelectText(const std::string& value)
{
    const int index = Box()->findText(QString::fromStdString(value), Qt::MatchFixedString);
    if (index >= 0)
        SetItemIndex(index);
}

void Te3CustomComboBox::SetDroppedWidth(const std::string& value)
{
    droppedWidth_ = DecimalInteger(u3::TokenAt(value, 0, "<|>"));
    Box()->view()->setMinimumWidth(droppedWidth_);
}

void Te3CustomComboBox::Clear()
{
    ClearAll();
}

void Te3CustomComboBox::ClearAll()
{
    const QSignalBlocker quiet(combo_);
    Box()->clear();
    if (Box()->isEditable())
        Box()->clearEditText();
    Box()->ShowChoiceInList();
}

void Te3CustomComboBox::SetFocus()
{
    Box()->setFocus(Qt::OtherFocusReason);
}

void Te3CustomComboBox::Loaded()
{
    fw::TWinControl::Loaded();
    // The stored item text becomes the list; without one, a list the
    // description gave through _Items stays (and with it the choice in it).
    if (!Designing() && !itemsString_.empty())
        SetItemsText(itemsString_);
    ApplyBevelForCtl3D();
    ShowLoadedColor(*this, colors_);
}

void Te3CustomComboBox::Ctl3DChanged()
{
    ApplyBevelForCtl3D();
}

void Te3CustomComboBox::ApplyBevelForCtl3D()
{
    // A flat combo box gets a drawn border.
    SetBevelKind(GetCtl3D() ? fw::bkNone : fw::bkTile);
    PlaceMarker();
}

void Te3CustomComboBox::SetBevelWidth(int32_t value)
{
    fw::TWinControl::SetBevelWidth(value);
    PlaceMarker();
}

void Te3CustomComboBox::SetMnShow(bool value)
{
    marker_.SetShow(value);
    PlaceMarker();
}

void Te3CustomComboBox::PlaceMarker()
{
    if (!marker_.GetShow())
        return;
    const int button = style_ == csSimple ? 0 : combo_->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    const MarkerPlacement placement = GetCtl3D() ? MarkerPlacement {2 + button, 1} : MarkerPlacement {1 + button, 0};
    marker_.Widget().SetPlacement(GetBevelWidth(), placement);
}

void Te3CustomComboBox::SetStyle(TComboBoxStyle value)
{
    EnsureEditPart();
    style_ = value;
    ApplyStyle();
    PlaceMarker();
}

void Te3CustomComboBox::ApplyStyle(bool editMayWait)
{
    // The owner-drawn styles draw and size their rows through the events;
    // the others keep the box's own rows, so that no list is built for them
    // before it is shown.
    if (IsOwnerDrawStyle(style_) && !ownerDrawn_) {
        plainDelegate_ = combo_->itemDelegate();
        if (!ownerDelegate_)
            ownerDelegate_ = new ComboItemDelegate(this, combo_);
        combo_->setItemDelegate(ownerDelegate_);
        ownerDrawn_ = true;
    } else if (!IsOwnerDrawStyle(style_) && ownerDrawn_) {
        combo_->setItemDelegate(plainDelegate_ ? plainDelegate_.data() : new QStyledItemDelegate(combo_));
        ownerDrawn_ = false;
    }
    const bool editable = style_ == csDropDown || style_ == csSimple;
    if (editable == combo_->isEditable()) {
        combo_->SetSimple(style_ == csSimple);
        return;
    }
    if (editable && editMayWait && style_ == csDropDown) {
        // Most drop-down boxes of a form are never typed into: the edit part
        // is made when first needed (EnsureEditPart), as it would be now.
        editPalette_ = std::make_unique<QPalette>(combo_->palette());
    } else {
        SwitchEditPart(editable, combo_->palette());
    }
    combo_->SetSimple(style_ == csSimple);
}

void Te3CustomComboBox::EnsureEditPart()
{
    if (const std::unique_ptr<QPalette> palette = std::move(editPalette_))
        SwitchEditPart(true, *palette);
}

ComboWidget* Te3CustomComboBox::Box() const
{
    const_cast<Te3CustomComboBox*>(this)->EnsureEditPart();
    return combo_;
}

void Te3CustomComboBox::SwitchEditPart(bool editable, const QPalette& palette)
{
    const QSignalBlocker quiet(combo_);
    if (editable) {
        // The box would give its edit part a completer of its own, which is
        // taken away below: the edit comes with a stand-in instead.
        auto* edit = new QLineEdit(combo_);
        edit->setPalette(palette);
        edit->setCompleter(StandInCompleter());
        combo_->setLineEdit(edit);
    } else {
        combo_->setEditable(false);
    }
    if (QLineEdit* edit = combo_->lineEdit()) {
        edit->setMaxLength(maxLength_ > 0 ? maxLength_ : 32767);
        QObject::connect(edit, &QLineEdit::textEdited, combo_, [widget = combo_] {
            if (Te3CustomComboBox* box = widget->Owner())
                fw::RunFromEventLoop([&] { box->UserEdited(); });
        });
        combo_->setCompleter(nullptr);
    }
    SetCharCase(charCase_);
}

QListView* Te3CustomComboBox::SimpleList() const
{
    return Box()->SimpleList();
}

void Te3CustomComboBox::PrepareCompletion()
{
    QLineEdit* edit = Box()->lineEdit();
    if (!edit)
        return;
    const bool has = Box()->completer() && Box()->completer() != StandInCompleter();
    if (autoComplete_ == has)
        return;
    if (!autoComplete_) {
        Box()->setCompleter(nullptr);
        return;
    }
    // Typing completes to the first item that starts with the typed text,
    // letter case aside, the rest of it selected; made when first needed, as
    // most boxes are never typed into.
    auto* completer = new QCompleter(Box()->model(), combo_);
    completer->setCompletionMode(QCompleter::InlineCompletion);
    completer->setCaseSensitivity(Qt::CaseInsensitive);
    completer->setCompletionColumn(Box()->modelColumn());
    Box()->setCompleter(completer);
}

void Te3CustomComboBox::SetCharCase(TEditCharCase value)
{
    charCase_ = value;
    QLineEdit* edit = Box()->lineEdit();
    if (!edit || value == ecNormal)
        return;
    const QString text = edit->text();
    const QString shown = value == ecUpperCase ? text.toUpper() : text.toLower();
    if (shown != text)
        edit->setText(shown);
}

void Te3CustomComboBox::SetMaxLength(int32_t value)
{
    maxLength_ = value < 0 ? 0 : value;
    if (QLineEdit* edit = Box()->lineEdit())
        edit->setMaxLength(maxLength_ > 0 ? maxLength_ : 32767);
}

void Te3CustomComboBox::SetSorted(bool value)
{
    sorted_ = value;
    if (value) {
        const QSignalBlocker quiet(combo_);
        const QString current = Box()->currentText();
        Box()->SetItems(CollatedItems(Box()->ItemList()));
        if (!Box()->isEditable())
            Box()->setCurrentIndex(Box()->findText(current, Qt::MatchExactly));
    }
}

void Te3CustomComboBox::SetItemHeight(int32_t value)
{
    if (value < 1)
        return;
    itemHeight_ = value;
    // The owner-drawn rows take the new height at once.
    if (ownerDrawn_)
        Box()->view()->doItemsLayout();
}

int32_t Te3CustomComboBox::GetDropDownCount() const
{
    return Box()->maxVisibleItems();
}

void Te3CustomComboBox::SetDropDownCount(int32_t value)
{
    Box()->setMaxVisibleItems(value < 1 ? 1 : value);
}

bool Te3CustomComboBox::GetDroppedDown() const
{
    return Box()->view()->isVisible();
}

void Te3CustomComboBox::SetDroppedDown(bool value)
{
    if (value)
        Box()->showPopup();
    else
        Box()->hidePopup();
}

void Te3CustomComboBox::SetAutoComplete(bool value)
{
    autoComplete_ = value;
    if (!value)
        PrepareCompletion();
}

// ---------------------------------------------------------------------------

const fw::TClassInfo& Te3ComboBox::StaticClass()
{
    using C = Te3ComboBox;
    namespace sp = fw::std_props;
    static const fw::TClassInfo info {
        "Te3ComboBox",
        &Te3CustomComboBox::StaticClass(),
        fw::TRows<Te3ComboBox> {
            fw::prop::Boolean("AutoComplete", &C::GetAutoComplete, &C::SetAutoComplete),
            fw::prop::Boolean("AutoDropDown", &C::GetAutoDropDown, &C::SetAutoDropDown),
            fw::prop::Boolean("AutoCloseUp", &C::GetAutoCloseUp, &C::SetAutoCloseUp),
            fw::prop::Boolean("AutoHint", &C::GetAutoHint, &C::SetAutoHint),
            fw::prop::Enum("Style", ComboBoxStyleType, &C::GetStyle, &C::SetStyle),
            fw::prop::Enum("CharCase", EditCharCaseType, &C::GetCharCase, &C::SetCharCase),
            sp::Color(),
            sp::Enabled(),
            sp::Font(),
            fw::prop::Integer("ItemHeight", &C::GetItemHeight, &C::SetItemHeight),
            fw::prop::Integer("ItemIndex", &C::GetItemIndex, &C::SetItemIndex),
            fw::prop::Object("Items", fw::TStrings::StaticClass(), &C::GetItemStrings, nullptr),
            fw::prop::Integer("MaxLength", &C::GetMaxLength, &C::SetMaxLength),
            fw::prop::Boolean("Sorted", &C::GetSorted, &C::SetSorted),
            sp::TabOrder(),
            sp::TabStop(),
            sp::Text(),
            sp::Visible(),
            fw::prop::Integer("DisabledColor", &C::GetDisabledColor, &C::SetDisabledColor),
            fw::prop::Boolean("MnShow", &C::GetMnShow, &C::SetMnShow),
            fw::prop::Integer("MnWidth", &C::GetMnWidth, &C::SetMnWidth),
            fw::prop::Integer("MnHeight", &C::GetMnHeight, &C::SetMnHeight),
            fw::prop::Integer("MnColor", &C::GetMnColor, &C::SetMnColor),
        },
        fw::MakeFactory<Te3ComboBox>(),
    };
    return info;
}

const fw::TClassInfo& Te3_ComboBox::StaticClass()
{
    using C = Te3_ComboBox;
    namespace sp = fw::std_props;
    static const fw::TClassInfo info {
        "Te3_ComboBox",
        &Te3ComboBox::StaticClass(),
        fw::TRows<Te3_ComboBox> {
            sp::LayoutMembers(),
            sp::DragMembers(),
            sp::ImeMode(),
            sp::ImeName(),
            sp::ParentMembers(),
            fw::prop::Integer("DropDownCount", &C::GetDropDownCount, &C::SetDropDownCount),
            fw::prop::Boolean("DroppedDown", &C::GetDroppedDown, &C::SetDroppedDown),
            SetFocusAction(&C::SetFocus),
            fw::prop::BoolAction("_Clear", &C::Clear),
            fw::prop::StringAction("_SetDroppedWidth", &C::SetDroppedWidth),
            fw::prop::String("_Items", &C::GetItemsText, &C::SetItemsText),
            fw::prop::String("_FontList", &C::GetFontListText, &C::SetFontListText),
            fw::prop::String("_FontName", &C::GetFontName, &C::SetFontName),
            fw::prop::String("_Text", &C::GetText, &C::SelectText),
            fw::prop::String("ItemsString", &C::GetItemsString, &C::SetItemsString),
            fw::prop::Boolean("LockedEdit", &C::GetLockedEdit, &C::SetLockedEdit),
            fw::prop::Event("OnChange", fw::NotifyEventType, &C::OnChange),
            sp::OnClick(),
            fw::prop::Event("OnCloseUp", fw::NotifyEventType, &C::OnCloseUp),
            sp::OnContextPopup(),
            sp::OnDblClick(),
            sp::DragEvents(),
            fw::prop::Event("OnDrawItem", DrawItemEventType, &C::OnDrawItem),
            fw::prop::Event("OnDropDown", fw::NotifyEventType, &C::OnDropDown),
            sp::DockEvents(),
            sp::FocusEvents(),
            sp::KeyEvents(),
            fw::prop::Event("OnMeasureItem", MeasureItemEventType, &C::OnMeasureItem),
            fw::prop::Event("OnSelect", fw::NotifyEventType, &C::OnSelect),
            sp::BevelEdges(),
            sp::BevelInner(),
            sp::BevelOuter(),
            sp::BevelKind(),
            fw::prop::Integer<C>("BevelWidth", &C::GetBevelWidth, &C::SetBevelWidth),
        },
        fw::MakeFactory<Te3_ComboBox>(),
    };
    return info;
}

} // namespace e3
