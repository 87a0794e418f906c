#pragma once
// The settings frame of SQLite: the database file with a browse button and
// the encoding.

#include "data/connections_widgets/ConnectionFrame.h"

class TConnectionSQLiteFrame : public TConnectionFrame
{
    Q_OBJECT

public:
    explicit TConnectionSQLiteFrame(TConnection& connection, QWidget* parent = nullptr);

    void WriteFrame() override;
    void ReadFrame() override;

private:
    QLineEdit* FDatabaseName;
    QLineEdit* FEncoding;
};
