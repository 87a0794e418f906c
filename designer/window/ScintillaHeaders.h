#pragma once
// QScintilla's headers use the keywords "slots" and "signals", which
// QT_NO_KEYWORDS switches off: include them through this header.

#define slots Q_SLOTS
#define signals Q_SIGNALS
#include <Qsci/qscilexerpascal.h>
#include <Qsci/qsciscintilla.h>
#undef slots
#undef signals
