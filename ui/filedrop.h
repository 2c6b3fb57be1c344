#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>

class QMimeData;

// Lets a configuration file be dropped anywhere on a window: a drag of one
// local ".kst" file is taken over every control of the window, and once it
// is dropped `open` runs with its path, after the drop has ended. Any other
// drag that carries files is refused; a drag of text alone goes to the
// fields as before.
class ConfigurationDrop : public QObject {
public:
    ConfigurationDrop(QWidget& window, std::function<void(const QString&)> open);

    // The path of the one configuration file the drag carries; empty if none.
    static QString configurationFile(const QMimeData& data);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QWidget> window_;
    std::function<void(const QString&)> open_;
};
