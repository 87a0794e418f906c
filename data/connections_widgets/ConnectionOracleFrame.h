#pragma once
// The settings frame of Oracle: the net service, the user name, the
// password and whether the report keeps it.

#include "data/connections_widgets/ConnectionFrame.h"

class TConnectionOracleFrame : public TConnectionFrame
{
    Q_OBJECT

public:
    explicit TConnectionOracleFrame(TConnection& connection, QWidget* parent = nullptr);

    void WriteFrame() override;
    void ReadFrame() override;

private:
    QLineEdit* FServer;
    QLineEdit* FUserName;
    QLineEdit* FPassword;
    QCheckBox* FSavePassword;
};
