#pragma once
// Reading one XML table: the children of the table's root element become
// records, in document order. A child named like the record element fills
// its record from its attributes (when attributes are fields) and from the
// text elements below it (nested elements walked when nodes are expanded);
// any other child (another element, a comment) gives an empty record.

#include "engine/textdata/TxtDataset.h"

#include <memory>

class TComponent;
class TXmlDomDocument;
class TXmlTable;

// The table's records in a new, open, in-memory dataset with the given
// owner. Raises "Root node <path> not found in <file>." when the root
// names no node, the document's read error, and the mask and number
// conversion errors of its values.
std::unique_ptr<TvxTxtDataset> LoadXmlTable(const TXmlTable& table, const QString& filePath, TComponent* owner);
// The same over a document already read (FileName only names it in errors).
std::unique_ptr<TvxTxtDataset> LoadXmlTable(const TXmlTable& table, const TXmlDomDocument& document,
                                            const QString& fileName, TComponent* owner);
