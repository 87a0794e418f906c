#include "ScriptTestSupport.h"
#include <gtest/gtest.h>
