/*
 * Checks the default portable tools directory and its replacement by SetupPortableToolsDir.
 */
#include <gtest/gtest.h>

#include "dportabletools.h"

TEST(DPortableTools, DefaultAndReplace) {
    EXPECT_EQ(PortableToolsDir(), "data\\tools");
    SetupPortableToolsDir("tools/bin");
    EXPECT_EQ(PortableToolsDir(), "tools/bin");
}
