#pragma once
// The strings editor "Edit strings": a modal dialog that edits a string list
// as lines of text; with its tool bar shown it is a small rich-text editor
// (font name and size, bold, italic, underline, alignment, bullets, font
// colour, pasted pictures) over a QTextDocument, which the rich-text property
// editor uses.

#include "platform/graphics/Graphics.h"
#include "ui/propeditors/PictureTextEdit.h"
#include "ui/propeditors/PropertyEditor.h"

#include <QDialog>
#include <QListWidget>
#include <QPointer>
#include <QStringList>

#include <functional>

class QAction;
class QActionGroup;
class QFont;
class TStringsEditorForm;
struct TDropDownMessage;
class QPushButton;
class QTextEdit;
class QToolBar;
class QToolButton;

// String lists: "(TStrings)"; "..." opens the strings editor.
class TStringsProperty : public TPropertyEditor
{
    LM_PROPERTY_EDITOR(TStringsProperty)
public:
    using TPropertyEditor::TPropertyEditor;
    TPropertyAttributes GetAttributes() const override;
    QString GetValue() const override;
    // The lines of the first edited list in the dialog (tool bar hidden, no
    // word wrap unless PrepareForm sets one), at their start; on OK every
    // edited list takes them.
    void Edit() override;

protected:
    // Settles the dialog for this kind of list before it shows.
    virtual void PrepareForm(TStringsEditorForm& form) const;
};

class TStringsEditorForm : public QDialog
{
    Q_OBJECT

public:
    explicit TStringsEditorForm(QWidget* parent = nullptr);
    ~TStringsEditorForm() override;

    QTextEdit* RichEdit() const { return FRichEdit; }
    QToolBar* ToolBar() const { return FToolBar; }
    void SetToolBarVisible(bool value);
    void SetWordWrap(bool value);
    // Wraps the lines at a width in pixels, in the given font, as an object
    // of that width shows them.
    void WrapAt(int width, const QFont& font);

    // The text as lines (one per paragraph).
    QStringList Lines() const;
    // The lines, shown from their start.
    void SetLines(const QStringList& lines);
    // Whether the text carries formatting that plain lines would lose
    // (character styles, colours, faces, sizes, alignment, bullets).
    bool HasFormatting() const;
    // Changes of the document made while loading do not move the tools.
    void BeginLoading() { ++FLoading; }
    void EndLoading();

    // The tools.
    QAction* FontNameAction() const { return FFontName; }
    QAction* FontSizeAction() const { return FFontSize; }
    QAction* BoldAction() const { return FBold; }
    QAction* ItalicAction() const { return FItalic; }
    QAction* UnderlineAction() const { return FUnderline; }
    QAction* AlignLeftAction() const { return FAlignLeft; }
    QAction* CenterAction() const { return FCenter; }
    QAction* AlignRightAction() const { return FAlignRight; }
    QAction* BulletsAction() const { return FBullets; }
    QAction* FontColorAction() const { return FFontColor; }
    QToolButton* ToolButton(QAction* action) const;
    QPushButton* OkButton() const { return FOk; }
    QPushButton* CancelButton() const { return FCancel; }

    // The colour the Font color tool gives.
    TColor CurrentColor() const { return FCurrentColor; }
    // Makes the colour current and gives it to the selection.
    void ApplyColor(TColor color);
    void ApplyFontName(const QString& name);
    void ApplyFontSize(int points);
    // The sizes the Font size tool offers.
    static const QList<int>& FontSizes();
    // The colours of the Font color tool, in their order.
    static const QList<TColor>& ToolColors();
    // The list of font names or sizes while its popup is open, else null.
    QListWidget* PickerList() const { return FPickerList; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    QToolBar* FToolBar;
    TPictureTextEdit* FRichEdit;
    QPushButton* FOk;
    QPushButton* FCancel;
    QAction* FFontName;
    QAction* FFontSize;
    QAction* FBold;
    QAction* FItalic;
    QAction* FUnderline;
    QActionGroup* FAlignGroup;
    QAction* FAlignLeft;
    QAction* FCenter;
    QAction* FAlignRight;
    QAction* FBullets;
    QAction* FFontColor;
    TColor FCurrentColor = clBlack;
    int FLoading = 0;
    QPointer<QListWidget> FPickerList;
    std::function<void(const QString&)> FPickerChoice;

    QAction* AddTool(const char* icon, const QString& text, bool checkable);
    void ToggleStyle(QAction* action);
    void ToggleBullets();
    void Align(QAction* action);
    void SelectionChanged();
    void UpdateColorGlyph();
    void ShowColorPicker();
    void ShowFontNamePicker();
    void ShowFontSizePicker();
    void ShowListPicker(QAction* tool, const QStringList& items, const QString& current, int width,
                        std::function<void(const QString&)> choice);
    void PickListEntry(int row);
    void ListPickerMouse(TDropDownMessage& message, bool& closeIt, bool& handled);
    void ListPickerKey(TDropDownMessage& message, bool& closeIt, bool& handled);
};
