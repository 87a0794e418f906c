#pragma once
#include <QString>

namespace lm::test {

// Prepares the process for a test run: offscreen platform, a private
// XDG_RUNTIME_DIR, the C locale for the C library, and the ODBC driver
// manager's system files (ODBCSYSINI) as the machine's with every log off. Called by the test mains
// before the Qt application object exists.
void prepareProcessEnvironment();

// Folder with the test data files checked into tests/data (LM_TEST_DATA_DIR
// overrides it).
QString testDataDir();

} // namespace lm::test
