#include "portlist.h"

#include "store/portmemory.h"

#include <QComboBox>

namespace {

std::string bytesOf(const QString& text) {
    return text.toLatin1().toStdString();
}

} // namespace

void fillPortList(QComboBox& list, const std::vector<std::string>& names, SettingsStore& store) {
    list.clear();
    for (const std::string& name : names) {
        list.addItem(QString::fromLatin1(name));
    }
    list.setCurrentIndex(names.empty() ? -1 : 0);
    list.setCurrentIndex(restoredPortPosition(names, store));
}

void portPicked(QComboBox& list, SettingsStore& store, const std::function<void()>& reopen) {
    reopen();
    rememberPort(bytesOf(list.currentText()), list.currentIndex(), store);
}
