#pragma once
// The settings frame of Absolute Database: the file with a browse button,
// the password and whether the report keeps it.

#include "data/connections_widgets/ConnectionFrame.h"

class TConnectionABSFrame : public TConnectionFrame
{
    Q_OBJECT

public:
    explicit TConnectionABSFrame(TConnection& connection, QWidget* parent = nullptr);

    void WriteFrame() override;
    void ReadFrame() override;

private:
    QLineEdit* FDatabaseName;
    QLineEdit* FPassword;
    QCheckBox* FSavePassword;
};
