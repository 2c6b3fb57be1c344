#include <QApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// The main of every test program that needs the application. Listing the tests
// needs no display; running them does. The user's configuration and data
// folders are folders of the run's own, so no test reads or changes the real
// user's settings or archive, nor do the programs the tests start.
int main(int argc, char* argv[]) {
    testing::InitGoogleTest(&argc, argv);
    if (testing::GTEST_FLAG(list_tests)) {
        return RUN_ALL_TESTS();
    }
    const QTemporaryDir userConfiguration;
    const QTemporaryDir userData;
    if (!userConfiguration.isValid() || !userData.isValid()) {
        return 1;
    }
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(userConfiguration.path()));
    qputenv("XDG_DATA_HOME", QFile::encodeName(userData.path()));
    QApplication application(argc, argv);
    return RUN_ALL_TESTS();
}
