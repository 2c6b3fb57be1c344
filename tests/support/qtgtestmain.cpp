#include <QApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// The main of every test program that needs the application. Listing the tests
// needs no display; running them does. The user's configuration folder is a
// folder of the run's own, so no test reads or changes the real user's
// settings.
int main(int argc, char* argv[]) {
    testing::InitGoogleTest(&argc, argv);
    if (testing::GTEST_FLAG(list_tests)) {
        return RUN_ALL_TESTS();
    }
    const QTemporaryDir userConfiguration;
    if (!userConfiguration.isValid()) {
        return 1;
    }
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(userConfiguration.path()));
    QApplication application(argc, argv);
    return RUN_ALL_TESTS();
}
