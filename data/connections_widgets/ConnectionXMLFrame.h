#pragma once
// The settings frame of the XML connection: the folder and its tables,
// each added with the XML import wizard.

#include "data/connections_widgets/FileTablesFrame.h"

class TXmlImportWizardForm;

class TConnectionXMLFrame : public TFileTablesFrame
{
    Q_OBJECT

public:
    explicit TConnectionXMLFrame(TConnection& connection, QWidget* parent = nullptr);

    // Appends the table the finished wizard describes for the file.
    void AddTableFromWizard(const TXmlImportWizardForm& wizard, const QString& fileName);

protected:
    QString TableFilter() const override { return QStringLiteral("XML files (*.xml)|*.xml"); }
    bool RunWizard(const QString& fileName) override;
    QStringList TableNames() const override;
    void RemoveTable(int index) override;
};
