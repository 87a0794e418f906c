/*
 * An edit that, when FLookupTable names a table, does its lookups through a private copy of that
 * table instead of through TvxEdit. OpenLookupTable builds that copy once and reopens it when
 * needed. DefaultLookup locates the typed key and shows the result field as the caption,
 * ShowLookupForm runs a modal lookup form, and DropDownGrid shows a two-column grid over a second
 * copy in a popup. A pick from the form or the grid writes the key field, or with eoLookupInEdit
 * the result field, into the text between BeforeSelect and DoSelect. With FLookupTable empty, the
 * button, the lookup and the drop-down fall back to TvxEdit.
 */
#include "ui/tables/Edit2.h"

#include "engine/base/ExceptionBoundary.h"
#include "engine/base/MessageBox.h"
#include "platform/dataset/DataSet.h"
#include "ui/controls/DropDownForm3.h"
#include "ui/grid/DBGrid.h"
#include "ui/tables/Table.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>

namespace vxedit2 {
// The caption shown when the typed key is not found in the lookup table.
const QString kCantFind = QStringLiteral("Can't find");

// The hourglass for the life of a scope (restored however it ends).
class TWaitCursor
{
public:
    TWaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~TWaitCursor() { QApplication::restoreOverrideCursor(); }
};
} // namespace vxedit2

// Construct is called here rather than by the base, so the virtual calls it makes reach this
// class's overrides.
TvxEdit2::TvxEdit2(QWidget* parent) : TvxEdit(parent, TDeferParts{})
{
    Construct();
}

TvxEdit2::~TvxEdit2()
{
    // An open grid popup is closed first. Its OnClose deletes the grid's table and source and
    // clears FGrid.
    if (FGrid && IsDropDownFormOpen())
        CloseDropDownForm();
}

TEditEditor* TvxEdit2::CreateEditor()
{
    return new TEdit2Editor(this);
}

TvxTable* TvxEdit2::OpenLookupTable()
{
    // Built on the first call from the named table's setup and reused afterwards. A refresh of the
    // table reruns the lookup, so the caption follows the data.
    if (!FTable) {
        TvxTable* source = TvxTable::FindTable(FLookupTable, true);
        auto table = std::make_unique<TvxTable>(nullptr);
        table->AssignSetup(*source);
        table->SetOptions(table->Options() | roKeepSync);
        table->UseSelectOnLookups = true;
        table->OnRefresh = [this](TvxTable*) { DoLookup(lrUnknown); };
        FTable = std::move(table);
    }
    // Reopened whenever it has been closed.
    if (!FTable->Active())
        FTable->Open();
    return FTable.get();
}

void TvxEdit2::DefaultLookup(uint8_t& lookupResult)
{
    if (FLookupTable.isEmpty()) {
        TvxEdit::DefaultLookup(lookupResult);
        return;
    }
    // Empty text counts as found (result 0) with a blank caption, and no table is opened.
    if (Text().isEmpty()) {
        lookupResult = 0;
        SetLookupCaption(QString());
        return;
    }
    TvxTable* table = OpenLookupTable();
    // With eoLookupInEdit the text holds a result rather than a key, so no locate is made and
    // lookupResult keeps the value passed in.
    if (Options() & eoLookupInEdit)
        return;
    table->SetLookupFilterText(FLookupFilterEx);
    // Filtering is on when the table has its own filter or the edit adds an extra one.
    table->SetFiltered(!table->Filter().isEmpty() || !FLookupFilterEx.isEmpty());
    QString filter;
    GetLookupFilter(filter);
    // A found key gives result 0 and the result field's display text as the caption; a missing key
    // gives 1 and "Can't find".
    if (table->GetDatabase()->LocateLookup(table, FLookupKeyField, filter, AsVariant())) {
        lookupResult = 0;
        SetLookupCaption(table->FieldByPath(FLookupResultField)->DisplayText());
        DoLocated();
    } else {
        lookupResult = 1;
        SetLookupCaption(vxedit2::kCantFind);
    }
}

void TvxEdit2::ShowLookupForm(bool select)
{
    // The hourglass stays for the whole method, including the time the modal form is open.
    vxedit2::TWaitCursor wait;
    TvxTable* table = OpenLookupTable();
    // Owned here, so the form is destroyed on every return.
    std::unique_ptr<TComponent> form(table->CreateLookupForm(nullptr));
    TvxTable* formTable = table->LookupFormTable(form.get());
    formTable->SetLookupFilterText(FLookupFilterEx);
    QString filter;
    GetLookupFilter(filter);
    formTable->SetFilter(filter);
    formTable->SetFiltered(!formTable->Filter().isEmpty() || !FLookupFilterEx.isEmpty());
    auto* window = dynamic_cast<ILookupFormWindow*>(form.get());
    if (!window) {
        // A form that cannot be shown gives no choice.
        DoLookup(lrUnknown);
        return;
    }
    // When there is text, the form opens positioned on the current key.
    if (!Text().isEmpty())
        window->LocateKey(FLookupKeyField, AsVariant());
    if (!select)
        window->SetViewOnly();
    const int result = window->ExecuteLookup();
    // Any result other than OK reruns the lookup, so the caption matches the unchanged text.
    if (result != mrOk) {
        DoLookup(lrUnknown);
        return;
    }
    // A view-only showing, or an edit that cannot be modified, changes nothing even after OK.
    if (!select || !CanModify())
        return;
    BeforeSelect();
    if (formTable->OnSelect)
        formTable->OnSelect(formTable);
    // With eoLookupInEdit the result field goes into the text and nothing more follows. Otherwise
    // the key goes in, is looked up, and is validated silently.
    if (Options() & eoLookupInEdit) {
        SetText(formTable->FieldByPath(FLookupResultField)->AsString());
    } else {
        SetText(formTable->FieldByPath(FLookupKeyField)->AsString());
        DoLookup(lrUnknown);
        Validate(true);
    }
    DoSelect();
    // Errors while focusing and selecting the text are ignored.
    try {
        Editor()->setFocus();
        Editor()->selectAll();
    } catch (...) {
    }
    DoSelect();
}

void TvxEdit2::DropDownGrid()
{
    TDropDownForm3* host = CreateDropDownForm();
    TvxTable* lookup = OpenLookupTable();
    // The grid's own table and source live as long as the popup.
    auto* table = new TvxTable(nullptr);
    table->AssignSetup(*lookup);
    QString filter;
    GetLookupFilter(filter);
    table->SetFilter(filter);
    table->SetLookupFilterText(FLookupFilterEx);
    table->SetFiltered(!filter.isEmpty() || !FLookupFilterEx.isEmpty());
    table->Open();
    auto* source = new TvxDataSource(nullptr);
    source->SetTable(table);

    auto* grid = new TvxDBGrid(host->Client());
    grid->UseQuickFilter = false;
    grid->SetDataSource(source);
    // The key and result fields are the grid's two columns, joined with ';'.
    grid->SetColumns(FLookupKeyField + u';' + FLookupResultField);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->verticalHeader()->hide();
    grid->SetHScrollBarVisible(false);
    grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    grid->setFrameShape(QFrame::NoFrame);
    grid->setFocusPolicy(Qt::NoFocus);
    // The popup is 136 pixels high and as wide as the edit, and the grid fills its inside, within
    // the border.
    grid->resize(width() - 2 * TDropDownForm3::BorderWidth, 136 - 2 * TDropDownForm3::BorderWidth);
    host->resize(width(), 136);
    // Marks the popup as open for the destructor; OnClose clears it.
    FGrid = grid;
    // Frees the table and source, which were created without a parent, together with the popup.
    host->OnClose = [this, table, source] {
        FGrid = nullptr;
        delete source;
        delete table;
    };

    auto choose = [this, table] { ChooseFromGrid(table); };
    host->SetOwnerEdit(this);
    host->SetActiveControl(grid);
    // A single click only moves the current cell and keeps the popup open. A double-click on a
    // cell chooses that record and closes the popup.
    host->OnMouseMessage = [grid, choose](TDropDownForm3&, TDropDownMessage& m, bool& closeIt, bool& handled) {
        const QPoint pos = m.PosIn(grid->viewport());
        const QModelIndex index = grid->indexAt(pos);
        if (index.isValid())
            grid->setCurrentIndex(index);
        closeIt = false;
        handled = true;
        if (m.Type == QEvent::MouseButtonDblClick && index.isValid()) {
            choose();
            closeIt = true;
        }
    };
    host->OnKeyMessage = [grid, table, choose](TDropDownForm3&, TDropDownMessage& m, bool& closeIt, bool& handled) {
        TDataSet* ds = table->DataSet();
        handled = true;
        switch (m.Key) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            choose();
            closeIt = true;
            return;
        case Qt::Key_PageUp:
        case Qt::Key_PageDown: {
            // For example, a 200-pixel viewport with 25-pixel rows moves 8 records. Both divisor
            // and result are at least 1.
            const int rows = std::max(1, grid->viewport()->height() / std::max(1, grid->verticalHeader()->defaultSectionSize()));
            // Moves go through the dataset, and the grid follows its current record.
            ds->MoveBy(m.Key == Qt::Key_PageDown ? rows : -rows);
            return;
        }
        case Qt::Key_Up:
            ds->Prior();
            return;
        case Qt::Key_Down:
            ds->Next();
            return;
        case Qt::Key_Left:
        case Qt::Key_Right: {
            const QModelIndex current = grid->currentIndex();
            // Left and Right move one column and stay within the columns. A missing current row
            // counts as row 0.
            const int column = std::clamp(current.column() + (m.Key == Qt::Key_Right ? 1 : -1), 0,
                                          grid->model()->columnCount() - 1);
            grid->setCurrentIndex(grid->model()->index(std::max(0, current.row()), column));
            return;
        }
        default:
            handled = false;
            // Any other key is passed on to the grid.
            grid->SendKey(m.Key, m.Modifiers, m.Text);
            handled = true;
            return;
        }
    };
    // Placed just below the edit, level with the left edge of the inner editor.
    host->move(mapToGlobal(QPoint(Editor()->x(), height())));
    ShowDropDownForm();
}

void TvxEdit2::ChooseFromGrid(TvxTable* table)
{
    BeforeSelect();
    if (table->OnSelect)
        table->OnSelect(table);
    // The same choice of field as in ShowLookupForm, but here it is not followed by a lookup or
    // validation.
    const QString field = (Options() & eoLookupInEdit) ? FLookupResultField : FLookupKeyField;
    SetText(table->FieldByPath(field)->AsString());
    Editor()->selectAll();
    DoSelect();
}

void TvxEdit2::ButtonAction()
{
    if (FLookupTable.isEmpty())
        TvxEdit::ButtonAction();
    else
        ShowLookupForm(true);
}

void TvxEdit2::ShowLookup()
{
    if (FLookupTable.isEmpty())
        TvxEdit::ShowLookup();
    else
        ShowLookupForm(false);
}

void TvxEdit2::DropDown()
{
    if (FLookupTable.isEmpty())
        TvxEdit::DropDown();
    else
        DropDownGrid();
}

int TvxEdit2::Validate(bool silent)
{
    const int result = TvxEdit::Validate(silent);
    // Runs OnValidateLookup only after the base validation succeeds (result 0), and only once the
    // lookup table has been built.
    if (result == 0 && FTable && FTable->OnValidateLookup)
        FTable->OnValidateLookup(this);
    return result;
}

void TEdit2Editor::keyPressEvent(QKeyEvent* event)
{
    // In an editable edit, Space opens the lookup grid when there is a lookup table, or else
    // clicks the button when there are allowed values. Otherwise it reaches the editor as a typed
    // space.
    if (event->key() == Qt::Key_Space && FEdit2->CanModify() && !isReadOnly()) {
        if (!FEdit2->LookupTable().isEmpty()) {
            event->accept();
            Guarded([this] { FEdit2->DropDownGrid(); });
            return;
        }
        if (!FEdit2->AllowedValues().isEmpty()) {
            event->accept();
            Guarded([this] { FEdit2->ButtonClick(); });
            return;
        }
    }
    TEditEditor::keyPressEvent(event);
}
