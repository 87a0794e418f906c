#pragma once
// The settings frame of InterBase/Firebird: the database with a browse
// button, the user name, the password and whether the report keeps it.

#include "data/connections_widgets/ConnectionFrame.h"

class TConnectionIBFrame : public TConnectionFrame
{
    Q_OBJECT

public:
    explicit TConnectionIBFrame(TConnection& connection, QWidget* parent = nullptr);

    void WriteFrame() override;
    void ReadFrame() override;

private:
    QLineEdit* FDatabase;
    QLineEdit* FUserName;
    QLineEdit* FPassword;
    QCheckBox* FSavePassword;
};
