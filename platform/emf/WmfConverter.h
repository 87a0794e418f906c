#pragma once
// Windows metafiles (the 16-bit format, with the placeable header that
// picture files carry) turned into enhanced metafiles record by record, so
// that they play through the one metafile player as vectors.
//
// The picture box of the placeable header becomes the enhanced metafile's
// frame (its size in the header's units per inch); its logical window is
// mapped onto that box, and the file's own window and viewport records act
// inside it. Objects keep their table slots (slot n is handle n + 1);
// regions become region data of the records that use them; palettes are
// left out.

#include <QByteArray>
#include <QStringList>

// Whether the bytes start with the placeable header's key.
bool IsPlaceableWmf(const QByteArray& data);

// The enhanced metafile of a placeable Windows metafile. Raises
// EInvalidGraphic when the headers are broken; a record that is broken or
// runs past the data ends the conversion (the records before it are kept,
// the problem is added to problems when given).
QByteArray ConvertWmfToEmf(const QByteArray& wmf, QStringList* problems = nullptr);
