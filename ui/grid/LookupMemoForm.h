#pragma once
// The viewer of a memo field's value: a sizeable tool window with the text,
// read-only. Esc or losing the focus closes it.

#include "ui/forms/BaseForm.h"

class QPlainTextEdit;

class TLookupMemoForm : public TvxForm
{
    Q_OBJECT

public:
    explicit TLookupMemoForm(QWidget* parent = nullptr);
    QPlainTextEdit* Memo() const { return FMemo; }
    void Execute();

protected:
    void changeEvent(QEvent* event) override;

private:
    QPlainTextEdit* FMemo;
};
