// Test entry: the tests run against a private Xvfb server (see private_display.h).
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "private_display.h"

int main(int argc, char** argv) {
    bool listing = false;
    for (int i = 1; i < argc; ++i)
        listing = listing || std::strcmp(argv[i], "--gtest_list_tests") == 0;
    testing::InitGoogleTest(&argc, argv);
    if (listing)
        return RUN_ALL_TESTS();
    // Registered before any SFML object exists, so it runs after their teardown.
    std::atexit(gk_test::PrivateDisplay::stop);
    gk_test::PrivateDisplay display;
    return RUN_ALL_TESTS();
}
