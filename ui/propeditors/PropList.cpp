/*
 * Shows a two-column property grid (names and values) for one object or a list of objects, with
 * one in-place line edit that floats over the current row's value cell. SetCurObj or SetObjectList
 * triggers Rebuild, which asks GetComponentProperties for top-level editors and keeps each row's
 * editor in FRows, keyed by its tree item. Changing the current row runs CurrentChanged, then
 * Attach; the typed text reaches the editor's SetValue through CommitEdit or LeaveEdit, and
 * Changed refreshes every value and emits PropertyChanged. A free notifier removes freed
 * components from the edited set and from an optional component combo box. The flags FRebuilding,
 * FCommitting, FModified and FRefusedText keep rebuilds, commits and focus changes from running
 * into each other.
 */
#include "ui/propeditors/PropList.h"

#include "engine/base/ExceptionBoundary.h"
#include "platform/classes/Component.h"
#include "ui/propeditors/FreeNotifier.h"
#include "ui/propeditors/PropEditorRegistry.h"

#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QSet>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QToolTip>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Data role on column 0 that holds the row's TRow address as an integer, so the value delegate can
// find the row's editor from a model index.
constexpr int kRowRole = Qt::UserRole + 1;
// Only the first this-many entries count toward the drop-down list's height; the rest are reached
// by scrolling.
constexpr int kValueListRows = 8;

// Turns a pointer into an integer that can sit in a QVariant; row roles and combo entries store
// these, and they are compared by value.
quintptr addressOf(const void* p)
{
    return reinterpret_cast<quintptr>(p);
}

} // namespace

// ---- drawing ------------------------------------------------------------------------------

// The value column: the editor draws its value.
class TvxPropList::TValueDelegate : public QStyledItemDelegate
{
public:
    explicit TValueDelegate(QObject* parent) : QStyledItemDelegate(parent) {}

    // Rows are at least the font height plus 6, so a 16 px font gives 22 px rows; with uniform row
    // heights this sets every line of the tree.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // Room for descenders and the in-place edit's frame.
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        size.setHeight(std::max(size.height(), option.fontMetrics.height() + 6));
        return size;
    }

    // Column 0 is drawn the standard way. For column 1 the style draws only the background and
    // selection, with the text cleared, and the row's editor draws the value on top.
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        if (index.column() != 1) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        opt.text.clear();
        const QWidget* widget = option.widget;
        QStyle* style = widget ? widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);
        // Reads the row pointer from column 0 of the same line; an item without the role yields 0,
        // and then only the background is drawn.
        const auto* row = reinterpret_cast<const TRow*>(index.siblingAtColumn(0).data(kRowRole).value<quintptr>());
        if (!row)
            return;
        const TPropertyEditor* editor = row->Editor.get();
        const bool selected = option.state & QStyle::State_Selected;
        painter->save();
        painter->setPen(option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
        painter->setFont(option.font);
        // The editor draws inside a rect moved 1 px right, in the pen colour that matches the
        // selection state; save and restore undo any painter changes it makes.
        Guarded([&] { editor->PropDrawValue(*painter, option.rect.adjusted(1, 0, 0, 0), selected); });
        painter->restore();
    }
};

// The drop-down list: the editor measures and draws its entries.
class TvxPropList::TListDelegate : public QStyledItemDelegate
{
public:
    // Holds a non-owning pointer to the editor of the row whose values are listed; the editor
    // stays owned by its TRow.
    TListDelegate(QObject* parent, const TPropertyEditor* editor) : QStyledItemDelegate(parent), FEditor(editor) {}

    // Starts from the text width plus 6 and the font height plus 2, then lets the editor change
    // both through its measure calls. Example: a 40 px text in a 14 px font gives 46×16 before the
    // editor adjusts it.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const QString value = index.data().toString();
        const QFontMetrics metrics(option.font);
        int width = metrics.horizontalAdvance(value) + 6;
        int height = metrics.height() + 2;
        FEditor->ListMeasureWidth(value, metrics, width);
        FEditor->ListMeasureHeight(value, metrics, height);
        return QSize(width, height);
    }

    // Fills the background here because the editor draws only the entry itself, not the selection
    // highlight.
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const bool selected = option.state & QStyle::State_Selected;
        painter->save();
        painter->fillRect(option.rect, option.palette.color(selected ? QPalette::Highlight : QPalette::Base));
        painter->setPen(option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
        painter->setFont(option.font);
        Guarded([&] { FEditor->ListDrawValue(index.data().toString(), *painter, option.rect, selected); });
        painter->restore();
    }

private:
    const TPropertyEditor* FEditor;
};

// ---- TvxPropList --------------------------------------------------------------------------------

TvxPropList::TvxPropList(QWidget* parent)
    : QWidget(parent), FNotifier(std::make_unique<TFreeNotifier>([this](TComponent* c) { ObjectFreed(c); }))
{
    FTree = new QTreeWidget(this);
    FTree->setObjectName(QStringLiteral("PropTree"));
    FTree->setColumnCount(2);
    FTree->setHeaderLabels({tr("Property"), tr("Value")});
    FTree->header()->setStretchLastSection(true);
    FTree->header()->setSectionsMovable(false);
    FTree->setRootIsDecorated(true);
    FTree->setUniformRowHeights(true);
    FTree->setSelectionMode(QAbstractItemView::SingleSelection);
    // The tree never opens its own editors; the floating FEditorBox is the only way to edit a
    // value.
    FTree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    FTree->setExpandsOnDoubleClick(true);
    FTree->setAllColumnsShowFocus(true);
    FTree->setItemDelegate(new TValueDelegate(this));
    // Nested rows (set elements, a font's fields) keep room for their names.
    FTree->setIndentation(12);
    FTree->setColumnWidth(0, 120);
    // The tree's FocusIn is sent on to the edit, and the viewport's Resize repositions the editor
    // box (see eventFilter).
    FTree->installEventFilter(this);
    FTree->viewport()->installEventFilter(this);

    // A child of the viewport, so ValueRect's viewport coordinates can be used directly as its
    // geometry.
    FEditorBox = new QWidget(FTree->viewport());
    FEditorBox->setAutoFillBackground(true);
    FEdit = new QLineEdit(FEditorBox);
    FEdit->setObjectName(QStringLiteral("InplaceEdit"));
    FEdit->setFrame(false);
    // The edit's keys, focus loss and double-clicks go through eventFilter and HandleEditKey.
    FEdit->installEventFilter(this);
    FDropButton = new QToolButton(FEditorBox);
    FDropButton->setObjectName(QStringLiteral("DropDownButton"));
    FDropButton->setArrowType(Qt::DownArrow);
    // Buttons that take no focus leave it in the edit when clicked, so clicking them does not fire
    // the edit's focus-out commit.
    FDropButton->setFocusPolicy(Qt::NoFocus);
    FDialogButton = new QToolButton(FEditorBox);
    FDialogButton->setObjectName(QStringLiteral("DialogButton"));
    FDialogButton->setText(QStringLiteral("..."));
    FDialogButton->setFocusPolicy(Qt::NoFocus);
    auto* boxLayout = new QHBoxLayout(FEditorBox);
    boxLayout->setContentsMargins(0, 0, 0, 0);
    boxLayout->setSpacing(0);
    boxLayout->addWidget(FEdit, 1);
    boxLayout->addWidget(FDropButton);
    boxLayout->addWidget(FDialogButton);
    // Stays hidden until Attach and PlaceEditor show it over a row.
    FEditorBox->hide();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(FTree);
    // Focus given to this widget goes to the tree, and the tree's FocusIn handler passes it on to
    // the edit.
    setFocusProxy(FTree);

    // Every change of the current row goes through CurrentChanged, which commits pending text and
    // attaches the edit to the new row.
    connect(FTree, &QTreeWidget::currentItemChanged, this,
            GuardedSlot([this](QTreeWidgetItem* current, QTreeWidgetItem* previous) { CurrentChanged(current, previous); }));
    // Children are built only when a row is first expanded; the rows below shift, so the editor
    // box is placed again.
    connect(FTree, &QTreeWidget::itemExpanded, this, GuardedSlot([this](QTreeWidgetItem* item) {
                BuildChildren(item);
                PlaceEditor();
            }));
    connect(FTree, &QTreeWidget::itemCollapsed, this, [this] { PlaceEditor(); });
    // A press on the value cell of the row being edited puts the focus in the edit while the box
    // is visible.
    connect(FTree, &QTreeWidget::itemPressed, this, [this](QTreeWidgetItem* item, int column) {
        if (column == 1 && item == FEditRow && FEditorBox->isVisible())
            FEdit->setFocus(Qt::MouseFocusReason);
    });
    connect(FTree, &QTreeWidget::itemDoubleClicked, this, GuardedSlot([this](QTreeWidgetItem* item, int column) {
                if (column == 1 && item == FEditRow) {
                    // Opens the row's dialog editor while a gesture scope is held, made from the
                    // current modifiers and the left button.
                    const TEditGestureScope gesture({QGuiApplication::keyboardModifiers(), Qt::LeftButton});
                    EditCurrent();
                }
            }));
    // Scrolling or resizing a column moves the value cell, so the editor box follows it.
    connect(FTree->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { PlaceEditor(); });
    connect(FTree->horizontalScrollBar(), &QScrollBar::valueChanged, this, [this] { PlaceEditor(); });
    connect(FTree->header(), &QHeaderView::sectionResized, this, [this] { PlaceEditor(); });
    connect(FEdit, &QLineEdit::textEdited, this, GuardedSlot([this](const QString& text) { TextEdited(text); }));
    // Qt emits inputRejected when a keystroke is refused, which includes typing past the max
    // length; LimitReached shows why.
    connect(FEdit, &QLineEdit::inputRejected, this, [this] { LimitReached(); });
    connect(FDropButton, &QToolButton::clicked, this, GuardedSlot([this] { DropDown(); }));
    connect(FDialogButton, &QToolButton::clicked, this, GuardedSlot([this] { EditCurrent(); }));
}

// Closes the value list first, since its delegate points at a row's editor.
TvxPropList::~TvxPropList()
{
    CloseValueList();
    // The rows' editors go before the notifier, so nothing calls back.
    FRows.clear();
}

// ---- what is edited -----------------------------------------------------------------------------

void TvxPropList::SetCurObj(TPersistent* object)
{
    // A null or non-component object is accepted; only components get watched. While the object
    // list is non-empty it decides the rows, so FCurObj then only affects the combo box selection.
    FCurObj = object;
    Watch(object);
    Rebuild();
}

// An empty list returns early, so no rebuild happens.
void TvxPropList::ClearObjectList()
{
    if (FObjectList.empty())
        return;
    FObjectList.clear();
    Rebuild();
}

void TvxPropList::AddObject(TPersistent* object)
{
    // Null and duplicate objects are ignored. Each accepted add rebuilds, so adding n objects one
    // by one rebuilds n times, while SetObjectList rebuilds once.
    if (!object || std::find(FObjectList.begin(), FObjectList.end(), object) != FObjectList.end())
        return;
    FObjectList.push_back(object);
    Watch(object);
    Rebuild();
}

// Keeps the first occurrence in order and drops nulls: {a, b, a, null} becomes {a, b}.
void TvxPropList::SetObjectList(const std::vector<TPersistent*>& objects)
{
    FObjectList.clear();
    for (TPersistent* object : objects)
        if (object && std::find(FObjectList.begin(), FObjectList.end(), object) == FObjectList.end()) {
            FObjectList.push_back(object);
            Watch(object);
        }
    Rebuild();
}

std::vector<TPersistent*> TvxPropList::EditedObjects() const
{
    // A non-empty object list wins over FCurObj; with neither set, the result is empty and Rebuild
    // shows no rows.
    if (!FObjectList.empty())
        return FObjectList;
    if (FCurObj)
        return {FCurObj};
    return {};
}

void TvxPropList::SetFilter(TTypeKinds kinds)
{
    FFilter = kinds;
    Rebuild();
}

void TvxPropList::SetDesigner(IPropEditorDesigner* designer)
{
    FDesigner = designer;
    Rebuild();
}

// Middle is the width of the name column.
int TvxPropList::Middle() const
{
    return FTree->columnWidth(0);
}

void TvxPropList::SetMiddle(int width)
{
    // Keeps the name column at least 10 px wide, so it cannot be dragged out of reach.
    FTree->setColumnWidth(0, std::max(width, 10));
}

// Only components can be watched for being freed; other persistent objects are not tracked.
void TvxPropList::Watch(TPersistent* object)
{
    if (auto* component = dynamic_cast<TComponent*>(object))
        FNotifier->Watch(component);
}

// Runs when a watched component is freed. Combo entries holding its address are dropped first,
// walking backwards so each removal leaves the indices still to visit unchanged.
void TvxPropList::ObjectFreed(TComponent* component)
{
    TPersistent* freed = component;
    if (FComboBox)
        for (int i = FComboBox->count() - 1; i >= 0; --i)
            if (FComboBox->itemData(i).value<quintptr>() == addressOf(component))
                FComboBox->removeItem(i);
    // The rows are rebuilt only when the freed object is being edited; a component that is only
    // listed in the combo box changes nothing else.
    const bool edited = freed == FCurObj
        || std::find(FObjectList.begin(), FObjectList.end(), freed) != FObjectList.end();
    if (!edited)
        return;
    if (freed == FCurObj)
        FCurObj = nullptr;
    std::erase(FObjectList, freed);
    FModified = false;   // the pending text was for an object that is gone
    Rebuild();
}

// ---- the component selector ------------------------------------------------------------------------

QComboBox* TvxPropList::ComboBox() const
{
    return FComboBox;
}

QListWidget* TvxPropList::ValueList() const
{
    return FValueList;
}

// Entry text is the name and class name, for example "Button1: TButton".
QString TvxPropList::ComponentEntryText(const TComponent& component)
{
    return component.Name() + QStringLiteral(": ") + component.ClassName();
}

// All connections from the previous box to this widget are cut, so an old box no longer emits
// picks.
void TvxPropList::SetComboBox(QComboBox* comboBox)
{
    if (FComboBox)
        disconnect(FComboBox, nullptr, this, nullptr);
    FComboBox = comboBox;
    if (!comboBox)
        return;
    // Picking an entry only emits ComponentPicked with the stored component; the list does not
    // change FCurObj itself.
    connect(comboBox, &QComboBox::activated, this, GuardedSlot([this](int index) {
                if (!FComboBox || index < 0)
                    return;
                auto* component = reinterpret_cast<TComponent*>(FComboBox->itemData(index).value<quintptr>());
                if (component)
                    Q_EMIT ComponentPicked(component);
            }));
    ShowCurObjInComboBox();
}

void TvxPropList::ClearComponentList()
{
    if (FComboBox)
        FComboBox->clear();
}

// Watching the component lets its entry disappear when it is freed. Both this and
// ShowCurObjInComboBox store and look up TComponent* addresses, so the two match.
void TvxPropList::AddComponentToList(TComponent* component)
{
    if (!FComboBox || !component)
        return;
    FNotifier->Watch(component);
    FComboBox->addItem(ComponentEntryText(*component), QVariant::fromValue(addressOf(component)));
    ShowCurObjInComboBox();
}

void TvxPropList::ShowCurObjInComboBox()
{
    if (!FComboBox)
        return;
    // FCurObj is found by its TComponent address. When it is not a component or not listed, the
    // index is -1 and the box shows no selection.
    const int index = FCurObj ? FComboBox->findData(QVariant::fromValue(addressOf(dynamic_cast<TComponent*>(FCurObj))))
                              : -1;
    FComboBox->setCurrentIndex(FCurObj && dynamic_cast<TComponent*>(FCurObj) ? index : -1);
}

// Called after each change, since an edit may rename a listed component.
void TvxPropList::UpdateComboTexts()
{
    if (!FComboBox)
        return;
    // Entries carry live components (freed ones are removed as they go).
    for (int i = 0; i < FComboBox->count(); ++i)
        if (auto* c = reinterpret_cast<TComponent*>(FComboBox->itemData(i).value<quintptr>()))
            FComboBox->setItemText(i, ComponentEntryText(*c));
}

// ---- rows ----------------------------------------------------------------------------------------------

std::shared_ptr<TvxPropList::TRow> TvxPropList::RowOf(const QTreeWidgetItem* item) const
{
    // Returns a shared copy, so a caller keeps the row alive even if a rebuild clears FRows during
    // the call. Unknown or null items give null.
    auto it = FRows.find(item);
    return it == FRows.end() ? nullptr : it->second;
}

TPropertyEditor* TvxPropList::EditorOf(const QTreeWidgetItem* row) const
{
    const auto r = RowOf(row);
    return r ? r->Editor.get() : nullptr;
}

// An editor that throws while giving its value shows the exception text in parentheses, for
// example "(bad index)", instead of aborting the tree build.
QString TvxPropList::SafeVisualValue(TPropertyEditor& editor)
{
    QString value;
    try {
        value = editor.GetVisualValue();
    } catch (const std::exception& e) {
        value = QStringLiteral("(%1)").arg(QString::fromUtf8(e.what()));
    }
    return value;
}

// A row with sub-properties shows an expander before any children exist, because children are
// built lazily in BuildChildren. FRows owns the TRow; the item holds only its address.
QTreeWidgetItem* TvxPropList::AddRow(QTreeWidgetItem* parent, TPropertyEditorPtr editor)
{
    auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(FTree);
    item->setText(0, editor->GetName());
    item->setText(1, SafeVisualValue(*editor));
    if (HasAttr(editor->GetAttributes(), paSubProperties))
        item->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
    auto row = std::make_shared<TRow>();
    row->Editor = std::move(editor);
    item->setData(0, kRowRole, QVariant::fromValue(addressOf(row.get())));
    FRows[item] = std::move(row);
    return item;
}

// Builds each row's children once, guarded by ChildrenBuilt. When the editor gives none, the
// expander is removed.
void TvxPropList::BuildChildren(QTreeWidgetItem* item)
{
    const auto row = RowOf(item);
    if (!row || row->ChildrenBuilt)
        return;
    row->ChildrenBuilt = true;
    row->Editor->GetProperties([&](TPropertyEditorPtr child) { AddRow(item, std::move(child)); });
    if (item->childCount() == 0)
        item->setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicator);
}

// Joins the names from the top row down with dots, for example "Font.Style"; rebuilds use this
// path to find rows again.
QString TvxPropList::RowPath(const QTreeWidgetItem* row) const
{
    QStringList names;
    for (const QTreeWidgetItem* r = row; r; r = r->parent())
        names.prepend(r->text(0));
    return names.join(u'.');
}

// Matches each level case-insensitively and takes the first match. Rows on the way that have no
// children yet get them built, so a path reaches into rows that were never expanded; this lazy
// build is why the const is cast away.
QTreeWidgetItem* TvxPropList::FindRow(const QString& path) const
{
    QTreeWidgetItem* found = nullptr;
    const QStringList names = path.split(u'.');
    for (int level = 0; level < names.size(); ++level) {
        const int count = found ? found->childCount() : FTree->topLevelItemCount();
        QTreeWidgetItem* next = nullptr;
        for (int i = 0; i < count && !next; ++i) {
            QTreeWidgetItem* candidate = found ? found->child(i) : FTree->topLevelItem(i);
            if (candidate->text(0).compare(names[level], Qt::CaseInsensitive) == 0)
                next = candidate;
        }
        if (!next)
            return nullptr;
        if (level + 1 < names.size() && next->childCount() == 0)
            const_cast<TvxPropList*>(this)->BuildChildren(next);
        found = next;
    }
    return found;
}

// Expands every ancestor so the row can be seen. It returns true only if the tree actually made
// the row current.
bool TvxPropList::SelectRow(const QString& path)
{
    QTreeWidgetItem* row = FindRow(path);
    if (!row)
        return false;
    for (QTreeWidgetItem* p = row->parent(); p; p = p->parent())
        p->setExpanded(true);
    FTree->setCurrentItem(row, 1);
    return FTree->currentItem() == row;
}

QTreeWidgetItem* TvxPropList::CurrentRow() const
{
    return FTree->currentItem();
}

// The value cell runs from the left edge of column 1 to the right edge of the viewport on the
// row's line. Qt gives an empty rect for rows that are not shown, which PlaceEditor treats as
// hidden.
QRect TvxPropList::ValueRect(const QTreeWidgetItem* row) const
{
    const QRect line = FTree->visualItemRect(row);
    const int left = FTree->header()->sectionViewportPosition(1);
    return QRect(left, line.top(), FTree->viewport()->width() - left, line.height());
}

// Rebuilds all rows for the edited objects and keeps where the user was. FRebuilding makes nested
// calls return at once, and CurrentChanged ignores the current-row changes this causes.
void TvxPropList::Rebuild()
{
    if (FRebuilding)
        return;
    FRebuilding = true;
    CloseValueList();
    // Where the user was: expanded rows, the current row, the scroll position.
    QSet<QString> expanded;
    // Paths are lowercased so the restore matches the case-insensitive lookup FindRow uses.
    for (QTreeWidgetItemIterator it(FTree); *it; ++it)
        if ((*it)->isExpanded())
            expanded.insert(RowPath(*it).toLower());
    const QString current = FTree->currentItem() ? RowPath(FTree->currentItem()) : QString();
    const int scroll = FTree->verticalScrollBar()->value();

    FEditRow = nullptr;
    FModified = false;
    // Hiding the focused edit would send the focus on to the next control of
    // the window; it stays in the list and comes back to the edit.
    if (FEdit->hasFocus())
        FTree->setFocus(Qt::OtherFocusReason);
    FEditorBox->hide();
    {
        // With signals blocked, clearing and refilling does not run CurrentChanged or build
        // children through itemExpanded; both are done by hand below.
        const QSignalBlocker blocker(FTree);
        FTree->clear();
        FRows.clear();
        TDesignerSelectionList selection;
        for (TPersistent* object : EditedObjects())
            selection.Add(object);
        Guarded([&] {
            GetComponentProperties(selection, FFilter, FDesigner,
                                   [this](TPropertyEditorPtr editor) { AddRow(nullptr, std::move(editor)); });
        });
        // Parents first, so that their children exist when reached.
        for (QTreeWidgetItemIterator it(FTree); *it; ++it)
            if (expanded.contains(RowPath(*it).toLower())) {
                BuildChildren(*it);
                (*it)->setExpanded(true);
            }
        // The old current row is found by its path; when it is gone, the first top-level row is
        // used.
        QTreeWidgetItem* row = current.isEmpty() ? nullptr : FindRow(current);
        if (!row && FTree->topLevelItemCount() > 0)
            row = FTree->topLevelItem(0);
        if (row)
            FTree->setCurrentItem(row, 1);
    }
    // The scroll position is set again only after the rows exist, so the old offset has room.
    FTree->verticalScrollBar()->setValue(scroll);
    // Attached by hand because the tree's signals were blocked while the current row was set.
    Attach(FTree->currentItem());
    ShowCurObjInComboBox();
    FRebuilding = false;
}

// Reads every row's value again after any change, since one property can affect others.
void TvxPropList::RefreshValues()
{
    // Map keys are const item pointers; setting the text needs the cast.
    for (auto& [item, row] : FRows)
        const_cast<QTreeWidgetItem*>(item)->setText(1, SafeVisualValue(*row->Editor));
    // Text the user is typing is not overwritten; only an unmodified edit is synced to the row's
    // new value.
    if (FEditRow && !FModified) {
        const QString value = FEditRow->text(1);
        if (FEdit->text() != value)
            FEdit->setText(value);
    }
    FTree->viewport()->update();
}

// ---- the in-place editor -----------------------------------------------------------------------------

void TvxPropList::Attach(QTreeWidgetItem* item)
{
    // Resets the pending edit state for the new row; a null or unknown item just hides the box.
    CloseValueList();
    FEditRow = item;
    FModified = false;
    FRefusedText.reset();
    const auto row = RowOf(item);
    if (!row) {
        FEditorBox->hide();
        return;
    }
    TPropertyEditor& editor = *row->Editor;
    const TPropertyAttributes attributes = editor.GetAttributes();
    // Focus returns to the edit only if the list had it, so a change made from code does not take
    // focus from another control.
    const bool hadFocus = FEdit->hasFocus() || FTree->hasFocus();
    // The limit holds for what is typed: a longer stored value comes in
    // whole (the limit is set first, so the last row's limit cuts nothing).
    const QString value = item->text(1);
    // The limit is at least 1, and the max length never cuts the stored value: with a limit of 10
    // and a 15-character value, the max length for this row becomes 15.
    FEditLimit = std::max(1, editor.GetEditLimit());
    FEdit->setMaxLength(std::max(FEditLimit, int(value.size())));
    FEdit->setText(value);
    FEdit->setReadOnly(HasAttr(attributes, paReadOnly));
    FDropButton->setVisible(HasAttr(attributes, paValueList));
    FDialogButton->setVisible(HasAttr(attributes, paDialog));
    PlaceEditor();
    // The editor is activated after the box is in place; exceptions from it are caught by Guarded.
    Guarded([&] { editor.Activate(); });
    if (hadFocus)
        FEdit->setFocus(Qt::OtherFocusReason);
    FEdit->selectAll();
}

// Hides the box when there is no edit row, when any ancestor is collapsed, or when the cell lies
// outside the viewport.
void TvxPropList::PlaceEditor()
{
    if (!FEditRow) {
        FEditorBox->hide();
        return;
    }
    bool shown = true;
    for (QTreeWidgetItem* p = FEditRow->parent(); p; p = p->parent())
        shown = shown && p->isExpanded();
    const QRect cell = ValueRect(FEditRow);
    if (!shown || !cell.isValid() || cell.bottom() < 0 || cell.top() > FTree->viewport()->height()) {
        FEditorBox->hide();
        return;
    }
    // Both buttons are square, as tall as the row.
    FDropButton->setFixedSize(cell.height(), cell.height());
    FDialogButton->setFixedSize(cell.height(), cell.height());
    FEditorBox->setGeometry(cell);
    FEditorBox->show();
}

// Ignored during Rebuild, which attaches the row itself afterwards.
void TvxPropList::CurrentChanged(QTreeWidgetItem* current, QTreeWidgetItem* previous)
{
    if (FRebuilding)
        return;
    // Pending text on the row being left is applied first. The target is remembered by its path
    // because a commit may lead to a rebuild that replaces every item.
    if (FModified && previous && previous == FEditRow && current != previous) {
        const QString target = current ? RowPath(current) : QString();
        if (!LeaveEdit()) {
            // The edit stays where the refused text is.
            const QSignalBlocker blocker(FTree);
            // On refusal the old row becomes current again without signals, so this handler is not
            // re-entered.
            FTree->setCurrentItem(previous, 1);
            return;
        }
        current = target.isEmpty() ? nullptr : FindRow(target);
        if (current && FTree->currentItem() != current) {
            const QSignalBlocker blocker(FTree);
            FTree->setCurrentItem(current, 1);
        }
    }
    Attach(current);
}

// Runs an editor action inside Guarded and reports success in ok.
void TvxPropList::ApplyGuarded(const std::shared_ptr<TRow>& row, const std::function<void(TPropertyEditor&)>& action,
                               bool& ok)
{
    // The row stays alive through the call even when the designer answers
    // by showing other objects (which rebuilds the rows).
    const std::shared_ptr<TRow> keep = row;
    ok = Guarded([&] { action(*keep->Editor); });
}

bool TvxPropList::CommitEdit(bool keepFocus)
{
    // Returns true when there is nothing to apply. FCommitting stops a second commit started
    // during SetValue, for example by the focus-out filter.
    if (!FModified || !FEditRow || FCommitting)
        return true;
    const auto row = RowOf(FEditRow);
    if (!row)
        return true;
    // Sets FCommitting before the editor's SetValue and clears it after.
    FCommitting = true;
    const QString text = FEdit->text();
    bool ok = false;
    ApplyGuarded(row, [&](TPropertyEditor& editor) { editor.SetValue(text); }, ok);
    FCommitting = false;
    // A refused text is remembered, so that leaving again with the same text drops it instead of
    // reporting it again (see LeaveEdit). With keepFocus false, as on focus-out, the focus is not
    // pulled back.
    if (!ok) {
        FRefusedText = text;
        if (keepFocus)
            FEdit->setFocus(Qt::OtherFocusReason);
        FEdit->selectAll();
        return false;
    }
    FModified = false;
    FRefusedText.reset();
    Changed();
    return true;
}

bool TvxPropList::LeaveEdit(bool keepFocus)
{
    // A refused text was reported once; left as it was, it is dropped and the
    // property keeps its value.
    if (FModified && FRefusedText && *FRefusedText == FEdit->text()) {
        // Restores the row's shown value and clears the modified state, so the caller can move on.
        RevertEdit();
        return true;
    }
    return CommitEdit(keepFocus);
}

// Refreshes the rows, then the combo names, then tells listeners that a property changed.
void TvxPropList::Changed()
{
    RefreshValues();
    UpdateComboTexts();
    Q_EMIT PropertyChanged();
}

// Drops the typed text and shows the row's current value again.
void TvxPropList::RevertEdit()
{
    FModified = false;
    FRefusedText.reset();
    if (FEditRow)
        FEdit->setText(FEditRow->text(1));
    FEdit->selectAll();
}

void TvxPropList::LimitReached()
{
    // Typing stops at the limit: say why, where the typing is.
    if (!FEditRow || FEdit->text().size() < FEdit->maxLength())
        return;
    // Example: "Caption takes at most 10 characters.", shown as a tooltip just below the edit.
    const QString note = tr("%1 takes at most %2 characters.").arg(FEditRow->text(0)).arg(FEditLimit);
    QToolTip::showText(FEdit->mapToGlobal(QPoint(0, FEdit->height())), note, FEdit);
}

void TvxPropList::TextEdited(const QString& text)
{
    // Any typing marks the edit as pending until it is committed or reverted.
    FModified = true;
    const auto row = RowOf(FEditRow);
    if (!row || !HasAttr(row->Editor->GetAttributes(), paAutoUpdate))
        return;
    // Applied as typed; a text refused now is reported when the edit ends.
    try {
        // With auto-update, each keystroke is applied. A throw is swallowed here and FModified
        // stays true, so CommitEdit or LeaveEdit tries again and reports the failure then.
        row->Editor->SetValue(text);
    } catch (const std::exception&) {
        return;
    }
    FModified = false;
    Changed();
}

void TvxPropList::EditCurrent()
{
    const auto row = RowOf(FEditRow);
    // Pending text is committed first; if it is refused, the dialog does not open.
    if (!row || !CommitEdit())
        return;
    bool ok = false;
    ApplyGuarded(row, [](TPropertyEditor& editor) { editor.Edit(); }, ok);
    // Values are refreshed even when the dialog editor failed, since it may have changed some
    // properties first.
    Changed();
}

// Opens the popup list of the row's allowed values. Nothing opens when the editor gives no values
// or fails while listing them.
void TvxPropList::DropDown()
{
    const auto row = RowOf(FEditRow);
    if (!row || !HasAttr(row->Editor->GetAttributes(), paValueList))
        return;
    CloseValueList();
    QStringList values;
    bool ok = false;
    ApplyGuarded(row, [&](TPropertyEditor& editor) { editor.GetValues([&](const QString& v) { values << v; }); }, ok);
    if (!ok || values.isEmpty())
        return;
    // A stable, case-insensitive sort: "beta", "Alpha" becomes "Alpha", "beta", and entries that
    // compare equal keep their order.
    if (HasAttr(row->Editor->GetAttributes(), paSortList))
        std::stable_sort(values.begin(), values.end(),
                         [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });

    auto* list = new QListWidget(this);
    list->setObjectName(QStringLiteral("ValueList"));
    // A separate popup window that is deleted on close; FValueList is the only pointer to it and
    // is cleared in CloseValueList.
    list->setWindowFlags(Qt::Popup);
    list->setAttribute(Qt::WA_DeleteOnClose);
    list->setItemDelegate(new TListDelegate(list, row->Editor.get()));
    list->addItems(values);
    list->setUniformItemSizes(false);
    const QString current = FEdit->text();
    // The entry that matches the edit text, ignoring case, starts selected.
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->text().compare(current, Qt::CaseInsensitive) == 0) {
            list->setCurrentRow(i);
            break;
        }
    list->installEventFilter(this);
    connect(list, &QListWidget::itemClicked, this,
            GuardedSlot([this](QListWidgetItem* item) { ChooseValue(item->text()); }));
    FValueList = list;

    // As wide as the value cell or the widest entry, up to eight entries high.
    const QRect cell = ValueRect(FEditRow);
    int width = cell.width();
    // Height is the frame twice plus the first kValueListRows entry heights: with 1 px frames and
    // 12 entries of 18 px, it is 2 + 8×18 = 146. Width leaves room for a scroll bar.
    int height = 2 * list->frameWidth();
    for (int i = 0; i < list->count(); ++i) {
        const QSize hint = list->sizeHintForIndex(list->model()->index(i, 0));
        width = std::max(width, hint.width() + 2 * list->frameWidth() + list->verticalScrollBar()->sizeHint().width());
        if (i < kValueListRows)
            height += hint.height();
    }
    // The list opens 1 px below the cell. It opens above the cell when it would pass the bottom of
    // the screen, and it is shifted left so its right edge stays on screen.
    QPoint at = FTree->viewport()->mapToGlobal(cell.bottomLeft() + QPoint(0, 1));
    if (const QScreen* screen = FTree->screen()) {
        const QRect area = screen->availableGeometry();
        if (at.y() + height > area.bottom())
            at.setY(FTree->viewport()->mapToGlobal(cell.topLeft()).y() - height);
        at.setX(std::clamp(at.x(), area.left(), std::max(area.left(), area.right() - width)));
    }
    list->setGeometry(QRect(at, QSize(width, height)));
    list->show();
    list->setFocus(Qt::PopupFocusReason);
    if (list->currentItem())
        list->scrollToItem(list->currentItem());
}

void TvxPropList::CloseValueList()
{
    if (FValueList) {
        // The filter is removed before closing, so the closing list sends no more keys to
        // eventFilter.
        FValueList->removeEventFilter(this);
        FValueList->close();
        FValueList = nullptr;
    }
}

// A chosen value is treated as typed text: it is marked modified and committed at once, then focus
// returns to the edit.
void TvxPropList::ChooseValue(const QString& value)
{
    CloseValueList();
    if (!FEditRow)
        return;
    FEdit->setText(value);
    FModified = true;
    CommitEdit();
    FEdit->setFocus(Qt::OtherFocusReason);
}

void TvxPropList::MoveCurrent(int steps)
{
    QTreeWidgetItem* item = FTree->currentItem();
    // Moves through the visible rows and stops at the first or last one: -5 steps from the second
    // row lands on the first.
    for (int i = 0; i < std::abs(steps) && item; ++i) {
        QTreeWidgetItem* next = steps > 0 ? FTree->itemBelow(item) : FTree->itemAbove(item);
        if (!next)
            break;
        item = next;
    }
    if (item && item != FTree->currentItem())
        FTree->setCurrentItem(item, 1);
}

// Returns true when the edit consumed the key. Enter with Ctrl opens the dialog; otherwise it
// commits pending text or, when nothing is pending, toggles a sub-property row.
bool TvxPropList::HandleEditKey(QKeyEvent& key)
{
    // The keypad flag is masked, so keypad Enter, Plus and Minus act like the main keys.
    const Qt::KeyboardModifiers mods = key.modifiers() & ~Qt::KeypadModifier;
    const auto row = RowOf(FEditRow);
    switch (key.key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (mods & Qt::ControlModifier) {
            const TEditGestureScope gesture({mods, Qt::NoButton});
            EditCurrent();
        } else if (FModified) {
            CommitEdit();
        } else if (row && HasAttr(row->Editor->GetAttributes(), paSubProperties)) {
            FEditRow->setExpanded(!FEditRow->isExpanded());
        }
        return true;
    case Qt::Key_Escape:
        // Escape with nothing pending is passed on.
        if (!FModified)
            return false;   // the window's Esc
        RevertEdit();
        return true;
    case Qt::Key_Up:
    case Qt::Key_Down:
        // Alt+Down opens the value list; Alt+Up is consumed and does nothing.
        if (mods & Qt::AltModifier) {
            if (key.key() == Qt::Key_Down)
                DropDown();
            return true;
        }
        [[fallthrough]];
    case Qt::Key_PageUp:
    case Qt::Key_PageDown: {
        // Pending text is applied before moving; a refused text keeps the edit on this row.
        if (!LeaveEdit())
            return true;
        // A page is the viewport height divided by the row height, at least 1: 300 px of 20 px
        // rows gives 15 steps.
        const int page = std::max(1, FTree->viewport()->height() / std::max(1, FTree->visualItemRect(FEditRow).height()));
        const int steps = key.key() == Qt::Key_Up ? -1 : key.key() == Qt::Key_Down ? 1
                        : key.key() == Qt::Key_PageUp ? -page : page;
        MoveCurrent(steps);
        return true;
    }
    case Qt::Key_F4: DropDown(); return true;
    case Qt::Key_Plus:
    case Qt::Key_Minus:
        // Plus and Minus expand and collapse only in a read-only edit; otherwise they are typed as
        // text.
        if (FEdit->isReadOnly() && FEditRow && row && HasAttr(row->Editor->GetAttributes(), paSubProperties)) {
            FEditRow->setExpanded(key.key() == Qt::Key_Plus);
            return true;
        }
        return false;
    default: return false;
    }
}

// Handles events of the edit, the tree, its viewport and the value list; anything else goes to the
// base filter.
bool TvxPropList::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == FEdit) {
        switch (event->type()) {
        case QEvent::KeyPress: {
            bool handled = false;
            // An exception in key handling leaves handled false, so the key passes on to the edit.
            Guarded([&] { handled = HandleEditKey(*static_cast<QKeyEvent*>(event)); });
            return handled;
        }
        case QEvent::ShortcutOverride: {
            // Keys the edit acts on are not the window's shortcuts.
            const auto* key = static_cast<QKeyEvent*>(event);
            // Accepting the override for Escape only while text is pending lets Escape reach
            // HandleEditKey and revert, instead of firing the window's shortcut.
            if (key->key() == Qt::Key_Escape && FModified) {
                event->accept();
                return true;
            }
            return false;
        }
        case QEvent::FocusOut: {
            // Leaving for another row is handled by the row change (one
            // attempt, one message); leaving the list applies the text here.
            // The focus goes where the user sent it, also when the text is
            // refused: keys meant for another control must not come back here.
            const auto reason = static_cast<QFocusEvent*>(event)->reason();
            QWidget* next = QApplication::focusWidget();
            // Focus moving to the tree or one of its children counts as staying in the list.
            const bool staysInList = next && (next == FTree || FTree->isAncestorOf(next));
            // Opening a popup or switching windows keeps the pending text; leaving for another
            // control applies it with keepFocus false.
            if (FModified && !staysInList && reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason)
                Guarded([this] { LeaveEdit(false); });
            return false;
        }
        case QEvent::MouseButtonDblClick: {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            // The button set includes the button that was double-clicked.
            const TEditGestureScope gesture({mouse->modifiers(), mouse->buttons() | mouse->button()});
            Guarded([this] { EditCurrent(); });
            return true;
        }
        default: return false;
        }
    }
    // While the editor box is shown, focus given to the tree goes on to the edit. This is skipped
    // during Rebuild, which moves focus to the tree on purpose.
    if (watched == FTree && event->type() == QEvent::FocusIn && FEditorBox->isVisible() && !FRebuilding) {
        FEdit->setFocus(static_cast<QFocusEvent*>(event)->reason());
        return false;
    }
    // A viewport resize changes the width of the value cell.
    if (watched == FTree->viewport() && event->type() == QEvent::Resize)
        PlaceEditor();
    if (FValueList && watched == FValueList && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Enter takes the selected entry, or just closes the list when no entry is selected.
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            if (QListWidgetItem* item = FValueList->currentItem()) {
                const QString value = item->text();
                Guarded([&] { ChooseValue(value); });
            } else {
                CloseValueList();
            }
            return true;
        }
        // Escape closes the list without choosing and returns focus to the edit.
        if (key->key() == Qt::Key_Escape) {
            CloseValueList();
            FEdit->setFocus(Qt::OtherFocusReason);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
