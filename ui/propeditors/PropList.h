#pragma once
// TvxPropList: the property list of the object inspector and of the input-form
// designer. A two-column tree of the published properties that the edited
// objects share (name and value), each row worked by its property editor:
//
//   - the current row has an in-place line edit limited to GetEditLimit;
//     Enter or leaving the row applies the text (SetValue); a failure shows
//     in the error box, the property keeps its value and the edit stays
//     with the typed text; Esc takes the typed text back;
//   - paValueList rows have a drop-down of GetValues (sorted with
//     paSortList; Alt+Down or F4 opens it), drawn by the editor;
//   - paDialog rows have a "..." button that calls Edit, as do a double-click
//     on the value and Ctrl+Enter (a double-click on other rows cycles the
//     value list);
//   - paReadOnly rows cannot be typed into, paAutoUpdate rows apply while
//     the user types, paSubProperties rows expand ("+" and "-" too);
//   - values are drawn by the editors (colour swatches, cursors, brush and
//     pen samples).
//
// It edits the current object, or, while there are further edited objects
// (a multiple selection), the properties all of them share. A component
// selector (a combo box the owner places, with entries "Name: ClassName")
// reports the component the user picks; the owner decides what to show.
// Components the list shows or lists are watched: a freed one leaves the
// list. Objects that are no components (collection items, menu items) must
// be taken out by the designer before they are freed.

#include "platform/classes/Component.h"
#include "ui/propeditors/PropertyEditor.h"

#include <QPointer>
#include <QWidget>

#include <map>
#include <memory>
#include <optional>
#include <vector>

class IPropEditorDesigner;
class QComboBox;
class QLineEdit;
class QListWidget;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class TFreeNotifier;
class TPersistent;

class TvxPropList : public QWidget
{
    Q_OBJECT

public:
    explicit TvxPropList(QWidget* parent = nullptr);
    ~TvxPropList() override;

    // ---- what is edited
    TPersistent* CurObj() const { return FCurObj; }
    // Shows the object (a pending edit is dropped: commit it first).
    void SetCurObj(TPersistent* object);
    const std::vector<TPersistent*>& ObjectList() const { return FObjectList; }
    void ClearObjectList();
    void AddObject(TPersistent* object);
    // Replaces the list with these objects and rebuilds once.
    void SetObjectList(const std::vector<TPersistent*>& objects);
    // The further edited objects when there are any, else the current one.
    std::vector<TPersistent*> EditedObjects() const;

    // ---- settings
    // The property kinds shown (default: every kind but events).
    TTypeKinds Filter() const { return FFilter; }
    void SetFilter(TTypeKinds kinds);
    IPropEditorDesigner* Designer() const { return FDesigner; }
    void SetDesigner(IPropEditorDesigner* designer);
    // The width of the name column.
    int Middle() const;
    void SetMiddle(int width);

    // ---- the component selector
    QComboBox* ComboBox() const;
    void SetComboBox(QComboBox* comboBox);
    void ClearComponentList();
    // Adds the entry "Name: ClassName" carrying the component.
    void AddComponentToList(TComponent* component);
    static QString ComponentEntryText(const TComponent& component);

    // ---- values
    // Reads the shown values again (after the objects changed elsewhere).
    void RefreshValues();
    // Builds the rows again, keeping expanded rows and the current row.
    void Rebuild();
    // Applies a pending in-place edit; false (after showing the error) when
    // the value was refused. The edit then keeps the refused text and, with
    // keepFocus, the focus.
    bool CommitEdit(bool keepFocus = true);
    // Leaving the edit (for another row, another control, a save): applies
    // the text, or drops a refused text left as it was (reported once).
    bool LeaveEdit(bool keepFocus = true);
    bool HasPendingEdit() const { return FModified; }

    // ---- rows (also for tests)
    QTreeWidget* Tree() const { return FTree; }
    // The row of a property path: "Font.Style.fsBold"; nullptr when none.
    QTreeWidgetItem* FindRow(const QString& path) const;
    QString RowPath(const QTreeWidgetItem* row) const;
    TPropertyEditor* EditorOf(const QTreeWidgetItem* row) const;
    // The value cell of a row, in the tree's viewport.
    QRect ValueRect(const QTreeWidgetItem* row) const;
    bool SelectRow(const QString& path);
    QTreeWidgetItem* CurrentRow() const;
    QLineEdit* InplaceEdit() const { return FEdit; }
    QToolButton* DropDownButton() const { return FDropButton; }
    QToolButton* DialogButton() const { return FDialogButton; }
    // The open drop-down list, or nullptr.
    QListWidget* ValueList() const;
    // Opens the current row's value list.
    void DropDown();
    // The current row's Edit (its dialog, or the next value).
    void EditCurrent();

Q_SIGNALS:
    // The user picked an entry of the component selector.
    void ComponentPicked(TComponent* component);
    // A value was changed through the list.
    void PropertyChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct TRow
    {
        TPropertyEditorPtr Editor;
        bool ChildrenBuilt = false;
    };
    class TValueDelegate;
    class TListDelegate;

    TPersistent* FCurObj = nullptr;
    std::vector<TPersistent*> FObjectList;
    TTypeKinds FFilter = tkProperties;
    IPropEditorDesigner* FDesigner = nullptr;
    QPointer<QComboBox> FComboBox;
    std::unique_ptr<TFreeNotifier> FNotifier;

    QTreeWidget* FTree;
    std::map<const QTreeWidgetItem*, std::shared_ptr<TRow>> FRows;
    // The in-place editor: a line edit with its drop-down and "..." buttons.
    QWidget* FEditorBox;
    QLineEdit* FEdit;
    QToolButton* FDropButton;
    QToolButton* FDialogButton;
    QTreeWidgetItem* FEditRow = nullptr;
    bool FModified = false;
    int FEditLimit = 0;
    // The text last refused, while the edit still holds what was refused.
    std::optional<QString> FRefusedText;
    bool FCommitting = false;
    bool FRebuilding = false;
    QPointer<QListWidget> FValueList;

    std::shared_ptr<TRow> RowOf(const QTreeWidgetItem* item) const;
    QTreeWidgetItem* AddRow(QTreeWidgetItem* parent, TPropertyEditorPtr editor);
    void BuildChildren(QTreeWidgetItem* item);
    void Attach(QTreeWidgetItem* item);
    void PlaceEditor();
    void CurrentChanged(QTreeWidgetItem* current, QTreeWidgetItem* previous);
    bool HandleEditKey(QKeyEvent& key);
    void MoveCurrent(int steps);
    void RevertEdit();
    void LimitReached();
    void TextEdited(const QString& text);
    void ChooseValue(const QString& value);
    void CloseValueList();
    void ApplyGuarded(const std::shared_ptr<TRow>& row, const std::function<void(TPropertyEditor&)>& action,
                      bool& ok);
    // After a change: values again, the selector's texts, the signal.
    void Changed();
    void ShowCurObjInComboBox();
    void UpdateComboTexts();
    void Watch(TPersistent* object);
    void ObjectFreed(TComponent* component);
    static QString SafeVisualValue(TPropertyEditor& editor);
};
