#pragma once
// The settings frame of MySQL: host, port, user name, password, whether the
// report keeps the password, and the database name.

#include "data/connections_widgets/ConnectionFrame.h"

class TConnectionMySQLFrame : public TConnectionFrame
{
    Q_OBJECT

public:
    explicit TConnectionMySQLFrame(TConnection& connection, QWidget* parent = nullptr);

    void WriteFrame() override;
    // Raises EConvertError when the port is no number.
    void ReadFrame() override;

private:
    QLineEdit* FHost;
    QLineEdit* FPort;
    QLineEdit* FUserName;
    QLineEdit* FPassword;
    QCheckBox* FSavePassword;
    QLineEdit* FDatabaseName;
};
