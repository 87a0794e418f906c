#pragma once
// A form of input controls on the design surface, offscreen: the model form
// (400 x 300) shown through the form bridge on a host widget at (10, 10) of
// a window, and an active designer that allows the input controls and the
// harmless non-visual TTicker.

#include "designer/formdesign/Designer.h"
#include "designer/formdesign/FormDesigner.h"
#include "tests/support/ScriptedWindows.h"
#include "ui/inputform/FormBridge.h"

#include <QWidget>

#include <memory>

// A non-visual component for the representers.
class TTicker : public TComponent
{
    LM_CLASS(TTicker)
public:
    explicit TTicker(TComponent* owner) : TComponent(owner) {}
    int Interval() const { return FInterval; }
    void SetInterval(int v) { FInterval = v; }

private:
    int FInterval = 1000;
};

class FormDesignRig
{
public:
    explicit FormDesignRig(TvxDesigner* designer = nullptr);
    ~FormDesignRig();

    TvxDesigner& Designer() { return *FDesigner; }
    TvxFormDesigner& Hook() { return *FDesigner->FormDesigner(); }
    TForm* Form() const { return FForm.get(); }
    QWidget* Host() const { return FHost; }
    QWidget& Window() { return FWindow; }
    TFormBridge& Bridge() { return *FBridge; }
    lm::test::TScriptedMessages& Messages() { return FMessages; }

    // A control placed directly (not by mouse).
    TControl* Add(const QString& className, QRect bounds, TWinControl* parent = nullptr);
    // A left-button drag on the host with the button held while moving.
    void Drag(QPoint from, QPoint to, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    void Click(QPoint pos, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    // The centre of a control, in host coordinates.
    QPoint CenterOf(const TControl* control) const;
    // Names of the selected components in selection order.
    QStringList SelectedNames() const;

private:
    lm::test::TScriptedMessages FMessages;
    QWidget FWindow;
    QWidget* FHost;
    std::unique_ptr<TForm> FForm;
    std::unique_ptr<TFormBridge> FBridge;
    std::unique_ptr<TvxDesigner> FOwnDesigner;
    TvxDesigner* FDesigner;
};
