#pragma once
// Errors of the dataset layer and the messages it raises. A message raised
// for a named component starts with the component's name and ": ", as the
// platform does.

#include "platform/core/Exceptions.h"

#include <QString>

#include <exception>
#include <functional>

class TComponent;

namespace DBMessages {
inline const QString DataSetClosed = QStringLiteral("Cannot perform this operation on a closed dataset");
inline const QString DataSetOpen = QStringLiteral("Cannot perform this operation on an open dataset");
inline const QString DataSetEmpty = QStringLiteral("Cannot perform this operation on an empty dataset");
inline const QString DataSetReadOnly = QStringLiteral("Cannot modify a read-only dataset");
inline const QString NotEditing = QStringLiteral("Dataset not in edit or insert mode");
inline const QString NotBrowsing = QStringLiteral("Dataset not in browse mode");
inline const QString FieldNotFound = QStringLiteral("Field '%1' not found");
inline const QString FieldReadOnly = QStringLiteral("Field '%1' cannot be modified");
inline const QString FieldRequired = QStringLiteral("Field '%1' must have a value");
inline const QString FieldAccessError = QStringLiteral("Cannot access field '%1' as type %2");
inline const QString InvalidIntegerValue = QStringLiteral("'%1' is not a valid integer value for field '%2'");
inline const QString InvalidFloatValue = QStringLiteral("'%1' is not a valid floating point value for field '%2'");
inline const QString InvalidBoolValue = QStringLiteral("'%1' is not a valid boolean value for field '%2'");
inline const QString FieldRangeError = QStringLiteral("%1 is not a valid value for field '%2'. The allowed range is %3 to %4");
inline const QString RecordNotFound = QStringLiteral("Record not found");
inline const QString BookmarkNotFound = QStringLiteral("Bookmark not found");
inline const QString KeyValueCount = QStringLiteral("Locate needs one key value per key field");
inline const QString CircularDataLink = QStringLiteral("Circular datalinks are not allowed");
inline const QString DuplicateFieldName = QStringLiteral("Duplicate field name '%1'");
inline const QString NoDataSet = QStringLiteral("Missing DataSet property");
inline const QString LookupInfoError = QStringLiteral("Lookup information for field '%1' is incomplete");
} // namespace DBMessages

// Raises EDatabaseError with the message, prefixed with "<Name>: " when the
// component has a name.
[[noreturn]] void DatabaseError(const QString& message, const TComponent* component = nullptr);

// The place where a dataset reports an exception it cannot pass to a caller
// (a view painting a row, a property applied while loading). The default
// writes the message to the log; the programs connect it to their message
// service. A handler must never let the exception escape.
using TDataSetExceptionHandler = std::function<void(const std::exception&)>;
TDataSetExceptionHandler SetDataSetExceptionHandler(TDataSetExceptionHandler handler);
void HandleDataSetException(const std::exception& e);
