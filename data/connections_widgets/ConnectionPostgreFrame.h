#pragma once
// The settings frame of PostgreSQL: host, port, the database (its list is
// read from the server), schema, user name, password and whether the
// report keeps it.

#include "data/connections_widgets/ConnectionFrame.h"

class TConnectionPostgreFrame : public TConnectionFrame
{
    Q_OBJECT

public:
    explicit TConnectionPostgreFrame(TConnection& connection, QWidget* parent = nullptr);

    void WriteFrame() override;
    // Raises EConvertError when the port is no number.
    void ReadFrame() override;

private:
    TDropDownComboBox* FHost;
    QLineEdit* FPort;
    TDropDownComboBox* FDatabase;
    QLineEdit* FSchema;
    QLineEdit* FUserName;
    QLineEdit* FPassword;
    QCheckBox* FSavePassword;

    void eDatabaseDropDown();
};
