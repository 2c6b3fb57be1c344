#include "ui/mainwindow.h"

#include "fieldcontract.h"

#include <QTemporaryDir>

#include <memory>

// The window's own fields under the contract, in a window with a settings
// store of its own (the class's name, out of any namespace, names the tests).
class InWindow {
public:
    InWindow() {
        MainWindowOptions options;
        options.registryPath = storeFolder_.filePath("registry.reg").toStdString();
        window_ = std::make_unique<TfHlavny>(options);
        window_->show();
    }
    FieldAccess& fields() { return window_->fields(); }

private:
    QTemporaryDir storeFolder_;
    std::unique_ptr<TfHlavny> window_;
};

INSTANTIATE_TYPED_TEST_SUITE_P(FieldContract, FieldContract, InWindow);
