#include "tests/support/TestEnvironment.h"

#include "engine/widgets/Application.h"
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    lm::test::prepareProcessEnvironment();
    testing::InitGoogleTest(&argc, argv);
    // The programs' own application class: its event delivery is the last
    // net of the error boundary, and tests run what the programs run.
    TvxApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
