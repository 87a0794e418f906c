#pragma once
// A data grid's quick filter as the filter of the query it shows: the
// grid's owner re-runs its query with these conditions (the connection puts
// them into the query's WHERE), as "Find record" and the Data page of the
// dataset editor do.

#include "data/connections/Connection.h"

class TDataSet;
class TvxQuickFilter;

// One filter item per condition, in the grid's order: typed text as LIKE,
// a range as BETWEEN; the field type from the dataset's field of that name
// (a name with no field raises the dataset's error). Dates and times go as
// date-time values read with the locale, everything else as typed.
void AddQuickFilterItems(const TvxQuickFilter& quick, TDataSet& dataset, TLumariFilterItems& filters);
