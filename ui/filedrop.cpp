/*
 * Watches drag and drop events of the whole application and acts on those for widgets of one
 * window. A drag with files is either accepted or refused here, and in both cases the event stops,
 * so the control underneath never sees it.
 */
#include "filedrop.h"

#include <QApplication>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QTimer>
#include <QUrl>

ConfigurationDrop::ConfigurationDrop(QWidget& window, std::function<void(const QString&)> open)
    : QObject(&window), window_(&window), open_(std::move(open)) {
    window.setAcceptDrops(true);
    // On the application, so that the controls the window gains later are
    // covered as well.
    qApp->installEventFilter(this);
}

QString ConfigurationDrop::configurationFile(const QMimeData& data) {
    const QList<QUrl> urls = data.urls();
    if (urls.size() != 1 || !urls.constFirst().isLocalFile()) {
        return {};
    }
    const QString path = urls.constFirst().toLocalFile();
    // Only the last suffix counts, in any case: "a.KST" passes, "a.kst.bak" does not.
    return QFileInfo(path).suffix().compare(QStringLiteral("kst"), Qt::CaseInsensitive) == 0
               ? path
               : QString();
}

bool ConfigurationDrop::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop) {
        return false;
    }
    auto* widget = qobject_cast<QWidget*>(watched);
    auto* drag = static_cast<QDropEvent*>(event);
    // Other objects that receive drag events, such as the native window, pass through untouched.
    if (widget == nullptr || widget->window() != window_ || !drag->mimeData()->hasUrls()) {
        return false;
    }
    const QString path = configurationFile(*drag->mimeData());
    if (path.isEmpty()) {
        drag->ignore();
        return true;
    }
    drag->acceptProposedAction();
    if (type == QEvent::Drop) {
        // The callback and path are copied, as the event's data does not outlive the drop.
        QTimer::singleShot(0, window_, [open = open_, path] { open(path); });
    }
    return true;
}
