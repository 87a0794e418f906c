#pragma once
// TEvaluateForm: "Evaluate", the value of a script variable while a run is
// held. The expression box keeps the history of what was evaluated (names
// that are no variable stay out of it); Enter evaluates, Esc hides.

#include "ui/forms/BaseForm.h"

#include <functional>

class QComboBox;
class QPlainTextEdit;
class QToolButton;

class TEvaluateForm : public TvxForm
{
    Q_OBJECT

public:
    // Answers the text of a name ("Unknown Identifier" when it is none).
    using TEvaluator = std::function<QString(const QString& expression)>;

    explicit TEvaluateForm(QWidget* parent = nullptr);

    QComboBox* eExpression() const { return FExpression; }
    QToolButton* btnEvaluate() const { return FEvaluate; }
    QPlainTextEdit* eResult() const { return FResult; }
    QStringList History() const;

    TEvaluator Evaluator;
    void btnEvaluateClick();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QComboBox* FExpression;
    QToolButton* FEvaluate;
    QPlainTextEdit* FResult;
};
