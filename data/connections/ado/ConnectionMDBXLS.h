#pragma once
// TConnectionMDBXLS: an Excel workbook (.xls, .xlsx) or an Access database
// (.mdb) named by its file; the ADO connection string is built from the
// file name and ReadOnly and is not stored. Access databases open read-only
// through the MDBTools driver; Excel workbooks have no driver here and fail
// at Connect with a message that says so.

#include "data/connections/ado/CustomConnectionADO.h"

class TConnectionMDBXLS : public TCustomConnectionADO
{
    LM_CLASS(TConnectionMDBXLS)
public:
    const QString& FileName() const { return FFileName; }
    void SetFileName(const QString& value);
    bool ReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool value);

    void Assign(const TPersistent* source) override;
    QString GetTypeName() const override { return QStringLiteral("Excel and Access files"); }
    // The workbook or database file besides the driver manager's files.
    QStringList InputFiles() override;

    // The ADO string for a file: by its extension (any case) the Jet or ACE
    // provider; empty for other extensions.
    static QString ConnectionStringOfFile(const QString& fileName, bool readOnly);

private:
    QString FFileName;
    bool FReadOnly = false;

    void RebuildConnectionString();
};
