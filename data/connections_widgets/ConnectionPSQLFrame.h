#pragma once
// The settings frame of the Pervasive kind: a data source name (the list
// holds the ODBC data sources) or a connection string, chosen by two radio
// buttons, and the folder of the DDF dictionary that tables and imports
// read.

#include "data/connections_widgets/ConnectionFrame.h"

class QRadioButton;

class TConnectionPSQLFrame : public TConnectionFrame
{
    Q_OBJECT

public:
    explicit TConnectionPSQLFrame(TConnection& connection, QWidget* parent = nullptr);

    void WriteFrame() override;
    void ReadFrame() override;

private:
    QRadioButton* FUseDatabase;
    QRadioButton* FUseConnectionString;
    TDropDownComboBox* FDatabase;
    QLineEdit* FConnectionString;
    QLineEdit* FDDFPath;

    void ModeChange();
    void btnDatabaseNameClick();
};
