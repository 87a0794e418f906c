#pragma once
// Pictures on report pages: from a file or embedded in the report
// (TvxrPicture), or from a blob field of a report dataset (TvxrDBPicture).
// Raster pictures print as bitmaps, metafiles as vectors.

#include "engine/objects/Printable.h"
#include "platform/emf/GdiTypes.h"

#include <memory>

class TPicture;
class TvxrDataset;

enum TAspectRatio { arNone, arKeep, arAdjustHeight, arAdjustWidth };
const EnumInfo& AspectRatioInfo();

// The printed size, in 0.1 mm, of a picture of the given pixels at the given
// pixels per inch (96 unless the picture's file states its own).
TSize PicturePrintSizeMM(const TSize& pixels, double pixelsPerInchX = 96, double pixelsPerInchY = 96);
// The size, in 0.1 mm, a picture has when not stretched: its pixels at its
// file's own resolution, the same in the designer and every output.
// {0, 0} for an empty or undecodable picture.
TSize PictureNaturalSizeMM(const TPicture& picture);

class TvxrCustomPicture : public TvxrPrintable
{
    LM_CLASS(TvxrCustomPicture)
public:
    explicit TvxrCustomPicture(TComponent* owner);
    ~TvxrCustomPicture() override;

    // The control takes the picture's size when printed; clears Stretch.
    bool AutoSizePicture() const { return FAutoSizePicture; }
    void SetAutoSizePicture(bool value);
    // The picture fills the rectangle; clears AutoSizePicture.
    bool Stretch() const { return FStretch; }
    void SetStretch(bool value);
    // The band's advance follows the printed picture's height.
    bool AutoSizeBand() const { return FAutoSizeBand; }
    void SetAutoSizeBand(bool value) { FAutoSizeBand = value; }
    TAspectRatio AspectRation() const { return FAspectRation; }
    void SetAspectRation(TAspectRatio value) { FAspectRation = value; }

    TPicture* Picture() const { return FPicture.get(); }
    // A message printed in place of the picture (a field that could not be read).
    const QString& ErrorText() const { return FErrorText; }
    void SetErrorText(const QString& value) { FErrorText = value; }

    void PrepareForPrint() override;
    void Print(int offsetX, int offsetY) override;
    bool SizesBand() const override { return FAutoSizeBand; }
    // A picture that did not fit above the page bottom prints on the next page.
    bool HasMoreToPrint() override { return FWaitsForNextPage; }
    void DeclareScriptVariable(TScriptEngine* script) override;
    void BindScriptVariable(TScriptEngine* script) override;

protected:
    void SetPicture(TPicture* value);
    // Why the picture could not be loaded (its file refused); said when the
    // object prints without a picture.
    void SetLoadError(const QString& value) { FLoadError = value; }

private:
    // Says once per run why the object prints no picture.
    void NoticeRefusal(const QString& reason);
    // Whether a picture reaching down to mmBottom (on the page) must wait
    // for the next page.
    bool MovesToNextPage(int mmBottom) const;

    bool FAutoSizePicture = false;
    bool FStretch = false;
    bool FAutoSizeBand = false;
    TAspectRatio FAspectRation = arNone;
    std::unique_ptr<TPicture> FPicture;
    QString FErrorText;
    QString FLoadError;
    bool FRefusalNoticed = false;
    bool FProblemNoticed = false;
    bool FWaitsForNextPage = false;
};

class TvxrPicture : public TvxrCustomPicture
{
    LM_CLASS(TvxrPicture)
public:
    explicit TvxrPicture(TComponent* owner);

    // The picture file, stored as given; stored only while the picture is
    // not embedded. A new name loads the file when it exists (a missing
    // file keeps the picture; one that cannot be read clears it).
    const QString& FileName() const { return FFileName; }
    void SetFileName(const QString& value);
    using TvxrCustomPicture::SetPicture;
    bool PictureEmbeded() const { return FPictureEmbeded; }
    void SetPictureEmbeded(bool value) { FPictureEmbeded = value; }

private:
    QString FFileName;
    bool FPictureEmbeded = false;
};

class TvxrDBPicture : public TvxrCustomPicture
{
    LM_CLASS(TvxrDBPicture)
public:
    explicit TvxrDBPicture(TComponent* owner);

    const QString& DataField() const { return FDataField; }
    void SetDataField(const QString& value) { FDataField = value; }
    const QString& Dataset() const { return FDataset; }
    void SetDataset(const QString& value) { FDataset = value; }
    TvxrDataset* ResolvedDataset() const { return FResolved; }

    void Prepare() override;
    void PrepareForPrint() override;
    void Notification(TComponent* component, TOperation operation) override;

private:
    QString FDataField;
    QString FDataset;
    TvxrDataset* FResolved = nullptr;
};

// The path a stored picture file name opens: "\" separators become "/".
QString PicturePath(const QString& fileName);
