#pragma once
// The settings frame of the text-file connection: the folder and its
// tables, each added with the text import wizard.

#include "data/connections_widgets/FileTablesFrame.h"

class TTxtImportWizardForm;

class TConnectionTXTFrame : public TFileTablesFrame
{
    Q_OBJECT

public:
    explicit TConnectionTXTFrame(TConnection& connection, QWidget* parent = nullptr);

    // Appends the table the finished wizard describes for the file.
    void AddTableFromWizard(const TTxtImportWizardForm& wizard, const QString& fileName);

protected:
    QString TableFilter() const override { return QStringLiteral("All files (*.txt, *.csv)|*.txt;*.csv"); }
    bool RunWizard(const QString& fileName) override;
    QStringList TableNames() const override;
    void RemoveTable(int index) override;
};
