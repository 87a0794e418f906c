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

// An open, empty, in-memory dataset for the table's records.
std::unique_ptr<TvxTxtDataset> NewXmlTableDataset(const TXmlTable& table, TComponent* owner);
// Reads the file's records into Dataset (made by NewXmlTableDataset) as a
// stream. Batch, when given, is called whenever BatchSize records (0: no
// limit) are in the dataset, and once at the end; it may take them and
// clear the dataset's lines. Only a regular file is read.
void StreamXmlTable(const TXmlTable& table, const QString& filePath, TvxTxtDataset& dataset, int batchSize,
                    const std::function<void()>& batch);
// The same over the bytes of a file (FileName names it in errors).
void StreamXmlBytes(const TXmlTable& table, const QByteArray& bytes, const QString& fileName, TvxTxtDataset& dataset,
                    int batchSize, const std::function<void()>& batch);
