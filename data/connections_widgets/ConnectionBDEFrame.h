#pragma once
// The settings frame of BDE: the alias or folder, with a button that picks
// a folder.

#include "data/connections_widgets/ConnectionFrame.h"

class TConnectionBDEFrame : public TConnectionFrame
{
    Q_OBJECT

public:
    explicit TConnectionBDEFrame(TConnection& connection, QWidget* parent = nullptr);

    void WriteFrame() override;
    void ReadFrame() override;

private:
    QLineEdit* FDatabaseName;

    void btnDatabaseNameClick();
};
