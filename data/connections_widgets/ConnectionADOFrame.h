#pragma once
// The settings frame of the ADO kind: the connection string, and "Define",
// which picks an ODBC data source or driver for it.

#include "data/connections_widgets/ConnectionFrame.h"

class TConnectionADO;

class TConnectionADOFrame : public TConnectionFrame
{
    Q_OBJECT

public:
    explicit TConnectionADOFrame(TConnection& connection, QWidget* parent = nullptr);

    void WriteFrame() override;
    void ReadFrame() override;

private:
    QLineEdit* FConnectionString;
    QPushButton* FDefine;

    TConnectionADO& Ado() const;
    void btnDefineClick();
};
