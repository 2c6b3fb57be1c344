#include <QApplication>

#include <gtest/gtest.h>

// The main of every test program that needs the application. Listing the tests
// needs no display; running them does.
int main(int argc, char* argv[]) {
    testing::InitGoogleTest(&argc, argv);
    if (testing::GTEST_FLAG(list_tests)) {
        return RUN_ALL_TESTS();
    }
    QApplication application(argc, argv);
    return RUN_ALL_TESTS();
}
