#pragma once
// TvxrLabel: a static text with auto-size, alignment, word wrap and label
// linking (a label kept to the right of another).

#include "engine/objects/Printable.h"
#include "engine/objects/ScreenTextExtents.h"
#include "platform/classes/Alignment.h"

class TvxrLabel : public TvxrPrintable
{
    LM_CLASS(TvxrLabel)
public:
    explicit TvxrLabel(TComponent* owner);
    ~TvxrLabel() override;

    bool AutoSize() const { return FAutoSize; }
    void SetAutoSize(bool value);
    TAlignment Alignment() const { return FAlignment; }
    void SetAlignment(TAlignment value);
    // The text; set to the label's name when a name is given while it is empty.
    void SetCaption(const QString& value) override;
    TTextLayout Layout() const { return FLayout; }
    void SetLayout(TTextLayout value);
    // The label kept to the right of this one.
    TvxrLabel* LinkLabel() const { return FLinkLabel; }
    void SetLinkLabel(TvxrLabel* value);
    // Gap in 0.1 mm between this label's right edge and the linked label.
    int LinkDistanceMM() const { return FLinkDistanceMM; }
    void SetLinkDistanceMM(int value);
    int MMOffsetV() const { return FMMOffsetV; }
    void SetMMOffsetV(int value);
    int MMOffsetH() const { return FMMOffsetH; }
    void SetMMOffsetH(int value);
    bool WordWrap() const { return FWordWrap; }
    void SetWordWrap(bool value) { FWordWrap = value; }

    // The label whose LinkLabel this label is (not owned).
    TvxrLabel* LinkedBy() const { return FLinkedBy; }

    void DeclareScriptVariable(TScriptEngine* script) override;
    void BindScriptVariable(TScriptEngine* script) override;
    void Print(int offsetX, int offsetY) override;

    void SetName(const QString& name) override;
    void SetParent(TWinControl* parent) override;
    void SetBounds(int left, int top, int width, int height) override;
    void Notification(TComponent* component, TOperation operation) override;
    void Loaded() override;

    // Design-time sizing: with AutoSize the label takes the size of its text
    // in screen pixels, keeping its right edge (right alignment) or centre.
    void AdjustBounds();

protected:
    // Moves the linked label to this label's right edge.
    void MoveLinkedLabel();
    void FontChanged() override;
    // The sizing a text change put off (see TextChanged).
    void UpdateStaleBounds() override;

private:
    bool FAutoSize = true;
    TAlignment FAlignment = taLeftJustify;
    TTextLayout FLayout = tlTop;
    TvxrLabel* FLinkLabel = nullptr;
    int FLinkDistanceMM = 0;
    int FMMOffsetV = 0;
    int FMMOffsetH = 0;
    bool FWordWrap = false;
    TvxrLabel* FLinkedBy = nullptr;
    bool FMovedByLinker = false;
    TScreenTextExtents FTextExtents;

    // A change of the text or its font: AdjustBounds now, or when the size
    // is next read.
    void TextChanged();
};
