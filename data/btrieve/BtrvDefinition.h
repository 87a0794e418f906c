#pragma once
// Btrieve files and DDF dictionaries from a text definition, and tables as
// text: what the btrvtool program does, kept here so that tests, examples
// and benchmarks can do it too.
//
//   # a comment
//   dictionary [version=2000|7|301] [fieldext]
//   table Customers file=customers.btr [id=5]
//   field Id integer 4
//   field Name string 30
//   field Price decimal 6 dec=2
//   field Weight float 8 truenull
//   field Flags bit 1 dec=4 offset=40
//   index 0 name=ById Id
//   index 1 Name,Id dup mod ci
//   record 1|Smith|12.50|3.5|true
//   end
//
// Field types are the dictionary's (string, integer, float, date, time,
// decimal, money, logical, numeric, lstring, zstring, note, lvar, unsigned,
// autoinc, bit, currency, timestamp, blob) or their numbers; "ext=N" gives a
// replacement type in FIELDEXT.DDF. Offsets follow from the sizes unless
// given (a truenull field has its indicator byte first). Index flags: dup,
// mod, desc, ci, null. Record values are separated by "|", in field order;
// an empty value is null; dates are written yyyy-mm-dd, times hh:mm:ss.
// Without a "dictionary" line, only the data files are made.

#include <QString>
#include <QStringList>

struct TBtrvDefinitionResult
{
    QStringList Files;   // the data files made
    int Records = 0;     // records inserted
};

// Creates the dictionary, files and records of a definition in Folder.
// Raises Exception "Line N: ..." for a line it cannot read.
TBtrvDefinitionResult CreateFromDefinition(const QString& text, const QString& folder);

// A table as text: the field names, then one line per record, values
// joined by "|". Table is a file of the folder (its fields then come from
// its keys) or a name of the folder's dictionary.
QStringList DumpTable(const QString& folder, const QString& table);
