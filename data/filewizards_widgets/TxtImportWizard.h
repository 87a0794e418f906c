#pragma once
// TTxtImportWizardForm: describes a text file as a table of the text
// connection in three steps: delimited or fixed width (and a header line),
// the delimiter or the column breaks, then each column's name, type and
// width with the number, date, time and Boolean formats. The preview
// TTxtWizard moves to the page shown.

#include "data/filewizards_widgets/ImportAdvancedForm.h"
#include "data/filewizards_widgets/WizardForm.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QScrollBar;
class TTxtWizard;

class TTxtImportWizardForm : public TWizardForm
{
    Q_OBJECT

public:
    explicit TTxtImportWizardForm(QWidget* parent = nullptr);

    void SetFileName(const QString& fileName) { FFileName = fileName; }
    const QString& FileName() const { return FFileName; }

    TTxtWizard* Preview() const { return FPreview; }
    bool Delimited() const;
    bool HasHeader() const;
    // The delimiter chosen on page 2: Tab, ';', ',', the first character of
    // the "Other" edit, character 0 when that is empty.
    QChar ChosenDelimiter() const;
    const TImportSettings& Settings() const { return FSettings; }
    void SetSettings(const TImportSettings& settings) { FSettings = settings; }

    // The controls, by the names a user sees them under.
    QRadioButton* DelimitedButton() const { return FDelimited; }
    QRadioButton* FixedButton() const { return FFixed; }
    QCheckBox* HeaderBox() const { return FHasHeader; }
    QRadioButton* TabButton() const { return FTab; }
    QRadioButton* SemicolonButton() const { return FSemicolon; }
    QRadioButton* CommaButton() const { return FComma; }
    QRadioButton* OtherButton() const { return FOther; }
    QLineEdit* DelimiterEdit() const { return FDelimiterEdit; }
    QLineEdit* FieldNameEdit() const { return FFieldName; }
    QComboBox* DataTypeBox() const { return FDataType; }
    QLineEdit* SizeEdit() const { return FSize; }
    QPushButton* AdvancedButton() const { return FAdvanced; }

protected:
    void InitPages() override;
    void AfterPageChange(int fromPage, int toPage, bool forward) override;

private:
    QString FFileName;
    TImportSettings FSettings;
    QWidget* FPreviewBox;
    TTxtWizard* FPreview;
    QScrollBar* FHorzBar;
    QScrollBar* FVertBar;
    QRadioButton* FDelimited;
    QRadioButton* FFixed;
    QCheckBox* FHasHeader;
    QWidget* FDelimitedPanel;
    QWidget* FFixedPanel;
    QRadioButton* FTab;
    QRadioButton* FSemicolon;
    QRadioButton* FComma;
    QRadioButton* FOther;
    QLineEdit* FDelimiterEdit;
    QLineEdit* FFieldName;
    QComboBox* FDataType;
    QLabel* FSizeLabel;
    QLineEdit* FSize;
    QPushButton* FAdvanced;
    bool FShowingColumn = false;

    void MovePreviewTo(QWidget* page);
    void ApplyDelimiterChoice();
    void SelectDelimiterButton(QChar delimiter);
    void ShowActiveColumn();
    void NameEdited();
    void TypeChosen();
    void SizeEdited();
    void ShowAdvanced();
};
