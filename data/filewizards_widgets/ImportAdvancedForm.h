#pragma once
// The "Advanced settings" dialogs of the import wizards: number separators,
// date, time and Boolean texts (and, for text files, the float format, CSV
// quoting and trimmed strings).

#include <QChar>
#include <QDialog>
#include <QString>

class QCheckBox;
class QLineEdit;
class QTabWidget;

// The formats a table of a file connection is read with.
struct TImportSettings
{
    QChar ThousandSeparator = QChar(0);
    QChar DecimalSeparator = QChar(0);
    QString FloatFormat;
    QString DateFormat;
    QString EmptyDate;
    QString TimeFormat;
    QString EmptyTime;
    QString BoolTrue;
    QString BoolFalse;
    bool CsvFormat = false;
    bool TrimStrings = false;
};

// The pages "Numbers", "Date", "Time" and "Bool".
class TXmlImportWizardAdvancedForm : public QDialog
{
    Q_OBJECT

public:
    explicit TXmlImportWizardAdvancedForm(QWidget* parent = nullptr);

    void SetSettings(const TImportSettings& settings);
    // The edits' settings over Base; a separator is the first character of
    // its edit, character 0 when it is empty.
    virtual TImportSettings Settings(TImportSettings base) const;

protected:
    QTabWidget* FPages;
    QWidget* FNumbers;
    QLineEdit* AddEdit(QWidget* page, const QString& caption, const QString& name);

private:
    QLineEdit* FThousandSep;
    QLineEdit* FDecimalSep;
    QLineEdit* FDateFormat;
    QLineEdit* FEmptyDate;
    QLineEdit* FTimeFormat;
    QLineEdit* FEmptyTime;
    QLineEdit* FTrue;
    QLineEdit* FFalse;
};

// Adds "Float Format:" and the page "Other options".
class TTxtImportWizardAdvancedForm : public TXmlImportWizardAdvancedForm
{
    Q_OBJECT

public:
    explicit TTxtImportWizardAdvancedForm(QWidget* parent = nullptr);

    void SetSettings(const TImportSettings& settings);
    TImportSettings Settings(TImportSettings base) const override;

private:
    QLineEdit* FFloatFormat;
    QCheckBox* FCsvFormat;
    QCheckBox* FTrimStrings;
};
