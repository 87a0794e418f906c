#pragma once
// TMetafile: one enhanced metafile, kept as its bytes. A TMetafileCanvas
// records into it; streams and files hold exactly those bytes, so a page can
// be written to an .emf file that other programs open.

#include "platform/classes/Object.h"
#include "platform/emf/GdiTypes.h"

#include <QByteArray>
#include <QString>

#include <algorithm>

class QIODevice;

class TMetafile : public TPersistent
{
    LM_CLASS(TMetafile)
public:
    TMetafile() = default;

    // Size in pixels of the reference device.
    int Width() const { return FWidth; }
    void SetWidth(int value) { FWidth = std::max(0, value); }
    int Height() const { return FHeight; }
    void SetHeight(int value) { FHeight = std::max(0, value); }
    bool Enhanced() const { return true; }
    bool Empty() const { return FData.isEmpty(); }

    // The metafile's bytes (empty when nothing has been recorded or loaded).
    const QByteArray& Data() const { return FData; }
    // Takes metafile bytes; the header is checked and Width and Height are
    // taken from it. Raises EInvalidGraphic for data that is not a metafile.
    void LoadFromBytes(const QByteArray& data);
    // Reads one metafile: its header, then the rest of the size the header
    // announces. Raises EInvalidGraphic or EReadError.
    void LoadFromStream(QIODevice& stream);
    void SaveToStream(QIODevice& stream) const;   // raises EWriteError
    void LoadFromFile(const QString& fileName);
    void SaveToFile(const QString& fileName) const;
    // Drops the image; the size stays.
    void Clear() { FData = QByteArray(); }

    // Size of the picture frame in 0.01 mm (from the header; 0 when empty).
    int MMWidth() const;
    int MMHeight() const;

    void Assign(const TPersistent* source) override;

    // Used by the recording canvas: the finished bytes, size unchanged.
    void SetRecorded(QByteArray data) { FData = std::move(data); }

private:
    QByteArray FData;
    int FWidth = 0;
    int FHeight = 0;
};
