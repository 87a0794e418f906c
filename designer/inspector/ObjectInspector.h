#pragma once
// TObjectInspector: the report designer's property window: the component
// list of the design on top (Name: class) and the property list, which
// edits the selected objects (several at once) through the report's own
// editors and the standard ones.

#include "designer/inspector/ReportPropEditors.h"
#include "ui/forms/BaseForm.h"

#include <vector>

class QComboBox;
class TComponent;
class TPersistent;
class TvxPropList;

class TObjectInspector : public TvxForm
{
    Q_OBJECT

public:
    explicit TObjectInspector(QWidget* parent = nullptr);

    QComboBox* ComboBox1() const { return FCombo; }
    TvxPropList* PropList() const { return FList; }
    // What the editors ask of the designer (the window fills it).
    TReportPropDesigner& PropDesigner() { return FDesigner; }

    // Shows the objects: the first is the current one.
    void ShowObjects(const std::vector<TPersistent*>& objects);
    // The component list: every component of the host form.
    void FillComponentList(const TComponent* hostForm);
    void RefreshValues();
    // Applies a pending in-place edit; false when it failed (the error is shown).
    bool CommitEdit();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void reject() override;

private:
    QComboBox* FCombo;
    TvxPropList* FList;
    TReportPropDesigner FDesigner;
    // The names' column as a share of the list's width; dragged by the author
    // or the default one.
    double FNamesShare = 0;
    bool FNamesDragged = false;
    bool FFittingNames = false;

    void FitNames();
};
