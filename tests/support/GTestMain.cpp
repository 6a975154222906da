#include "PrivateHome.h"

#include <gtest/gtest.h>

// GoogleTest's own main, in a private home: link vantrel_test_main in place of GTest::gtest_main.
int main(int argc, char** argv) {
    const vantrel::test::PrivateHome home;
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
