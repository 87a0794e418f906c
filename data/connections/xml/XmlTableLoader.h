#pragma once
// Reading one XML table: the children of the table's root element become
// records, in document order. A child named like the record element fills
// its record from its attributes (when attributes are fields) and from the
// text elements below it (nested elements walked when nodes are expanded);
// any other child (another element, a comment) gives an empty record.
//
// Files are read as a stream of tokens, record by record: no document tree
// is built, so a large file needs little more than its records.

#include "engine/textdata/TxtDataset.h"

#include <QByteArray>

#include <functional>
#include <memory>
#include <vector>

class TComponent;
class TXmlDomDocument;
class TXmlTable;

// Larger XML files are refused.
constexpr qint64 MaxXmlFileSize = qint64(2) << 30;

// The table's records in a new, open, in-memory dataset with the given
// owner. Raises "Root node <path> not found in <file>." when the root
// names no node, the document's read error (EXmlDomError, naming the file),
// and the mask and number conversion errors of its values.
std::unique_ptr<TvxTxtDataset> LoadXmlTable(const TXmlTable& table, const QString& filePath, TComponent* owner);
// The same over a document already read (FileName only names it in errors).
std::unique_ptr<TvxTxtDataset> LoadXmlTable(const TXmlTable& table, const TXmlDomDocument& document,
                                            const QString& fileName, TComponent* owner);

// The values of one record, field by field as the table's dataset would
// read them (see XmlFieldValues.h); reused from record to record.
using TXmlRowHandler = std::function<void(const std::vector<Variant>& values)>;
// Reads the file's records as a stream and hands each to Row, in document
// order; no dataset holds them. Only a regular file is read. Raises as
// LoadXmlTable does.
void StreamXmlTable(const TXmlTable& table, const QString& filePath, const TXmlRowHandler& row);
// The same over the bytes of a file (FileName names it in errors).
void StreamXmlBytes(const TXmlTable& table, const QByteArray& bytes, const QString& fileName, const TXmlRowHandler& row);
