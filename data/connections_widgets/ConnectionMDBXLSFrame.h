#pragma once
// The settings frame of Excel and Access files: the file name with a
// browse button, and whether the file opens read-only.

#include "data/connections_widgets/ConnectionFrame.h"

class TConnectionMDBXLSFrame : public TConnectionFrame
{
    Q_OBJECT

public:
    explicit TConnectionMDBXLSFrame(TConnection& connection, QWidget* parent = nullptr);

    void WriteFrame() override;
    void ReadFrame() override;

private:
    QLineEdit* FFileName;
    QCheckBox* FReadOnly;
};
