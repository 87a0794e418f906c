#pragma once
// Rich-text objects: formatted text read from RTF (plain text is taken as
// it is). With AutoSizeBand the text flows over pages like a memo's and
// sizes its band. TvxrRich holds its RTF; TvxrDBRich takes it from a field
// of a report dataset for every record.

#include "engine/objects/Printable.h"

#include <memory>

class TStrings;
class TvxrDataset;
class TRichTextLayout;

class TvxrCustomRich : public TvxrPrintable
{
    LM_CLASS(TvxrCustomRich)
public:
    explicit TvxrCustomRich(TComponent* owner);
    ~TvxrCustomRich() override;

    bool AutoSizeBand() const { return FAutoSizeBand; }
    void SetAutoSizeBand(bool value) { FAutoSizeBand = value; }

    // The RTF, and what is still to print of it in this record.
    TStrings* Lines() const { return FLines.get(); }
    void SetLines(TStrings* value);
    TStrings* WorkLines() const;

    void DeclareScriptVariable(TScriptEngine* script) override;
    void BindScriptVariable(TScriptEngine* script) override;
    void PrepareForPrint() override;
    bool HasMoreToPrint() override;
    bool SizesBand() const override { return FAutoSizeBand; }
    void Print(int offsetX, int offsetY) override;

private:
    bool FAutoSizeBand = false;
    std::unique_ptr<TStrings> FLines;
    std::unique_ptr<TStrings> FWorkLines;
    // Kept between prints: the same text is not read again.
    std::unique_ptr<TRichTextLayout> FLayout;
    // The last round stopped at the page bottom: this round runs on a fresh page.
    bool FContinuing = false;
    // The rest to print is the one the layout keeps (written out to the
    // work lines only when they are asked for: a long text would be written
    // again for every page).
    bool FRestInLayout = false;
    // A text printed for every record would say the same each time.
    bool FProblemNoticed = false;

    TRichTextLayout& LayoutFor(int dpi);
};

class TvxrRich : public TvxrCustomRich
{
    LM_CLASS(TvxrRich)
public:
    explicit TvxrRich(TComponent* owner);

    // Script method LoadFromFile.
    void LoadFromFile(const QString& fileName);
};

class TvxrDBRich : public TvxrRich
{
    LM_CLASS(TvxrDBRich)
public:
    explicit TvxrDBRich(TComponent* owner);

    const QString& DataField() const { return FDataField; }
    void SetDataField(const QString& value) { FDataField = value; }
    const QString& Dataset() const { return FDataset; }
    void SetDataset(const QString& value) { FDataset = value; }

    void Prepare() override;
    void PrepareForPrint() override;
    void Notification(TComponent* component, TOperation operation) override;

private:
    QString FDataField;
    QString FDataset;
    TvxrDataset* FResolved = nullptr;
};
