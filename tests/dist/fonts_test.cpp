// The window drawn with only the fonts the package depends on: every caption
// fits the control that shows it, so none is cut.

#include "ui/mainwindow.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QStyle>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// A fontconfig configuration that knows the package's fonts and no other.
void onlyThePackagesFonts(const QTemporaryDir& folder) {
    // The temporary folder holds the configuration, the font cache and the settings store, so the
    // test leaves the user's own files alone.
    QFile config(folder.filePath("fonts.conf"));
    ASSERT_TRUE(config.open(QIODevice::WriteOnly));
    config.write("<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n"
                 "<fontconfig>\n  <dir>" TARVIK_PACKAGE_FONT_DIR "</dir>\n  <cachedir>" +
                 folder.filePath("cache").toUtf8() + "</cachedir>\n</fontconfig>\n");
    // Closing flushes the text to disk, so the file is whole before anything is pointed at it.
    config.close();
    // Both variables are read from the environment as the application starts, so this must run
    // before the QApplication is made; set later, they would leave the machine's own fonts and
    // display in use.
    qputenv("FONTCONFIG_FILE", config.fileName().toUtf8());
    qputenv("QT_QPA_PLATFORM", "offscreen");
}

// The width a control gives its caption.
int captionRoom(const QWidget& control) {
    const QStyle& style = *control.style();
    // A radio button is a QAbstractButton too, so it has to be asked for first; otherwise its
    // indicator would be counted as room for text.
    if (qobject_cast<const QRadioButton*>(&control) != nullptr) {
        return control.width() - style.pixelMetric(QStyle::PM_ExclusiveIndicatorWidth) -
               style.pixelMetric(QStyle::PM_RadioButtonLabelSpacing);
    }
    // The margin is taken off both sides: a button 80 wide with a margin of 6 has 68 left.
    if (qobject_cast<const QAbstractButton*>(&control) != nullptr) {
        return control.width() - 2 * style.pixelMetric(QStyle::PM_ButtonMargin);
    }
    return control.contentsRect().width();
}

// Gives an empty string for other kinds of widget, which the test then passes over.
QString captionOf(const QWidget& control) {
    if (const auto* label = qobject_cast<const QLabel*>(&control)) {
        return label->text();
    }
    if (const auto* button = qobject_cast<const QAbstractButton*>(&control)) {
        return button->text();
    }
    if (const auto* box = qobject_cast<const QGroupBox*>(&control)) {
        return box->title();
    }
    return {};
}

TEST(PackageFonts, EveryCaptionFitsItsControl) {
    // Declared first and so destroyed last, after the window and the application that use its
    // files.
    const QTemporaryDir folder;
    onlyThePackagesFonts(folder);
    // QApplication keeps references to argc and argv, so they are locals that outlive it.
    int argc = 1;
    char name[] = "fonts_test";
    char* argv[] = {name, nullptr};
    QApplication application(argc, argv);
    MainWindowOptions options;
    options.registryPath = folder.filePath("registry.reg").toStdString();
    TfHlavny window(options);
    window.show();

    // Shows that the configuration took effect; the widths measured below mean nothing in another
    // font.
    EXPECT_EQ(QFontInfo(window.font()).family().toStdString(), "Liberation Sans");
    int captions = 0;
    for (const QWidget* control : window.findChildren<QWidget*>()) {
        const QString caption = captionOf(*control);
        if (caption.isEmpty()) {
            continue;
        }
        ++captions;
        const QFontMetrics metrics(control->font());
        // The '&' marks the access key and is not drawn, so "&Send" is measured as "Send".
        const int needed = metrics.horizontalAdvance(QString(caption).remove('&'));
        const std::string where = std::string(control->metaObject()->className()) + " '" +
                                  caption.toStdString() + "' at " + std::to_string(control->x()) +
                                  "," + std::to_string(control->y());
        EXPECT_LE(needed, captionRoom(*control)) << where;
        // Nor is a label's text cut by the side of what holds it, or hidden
        // under an input control beside it (captions and boxes may touch).
        if (qobject_cast<const QLabel*>(control) == nullptr) {
            continue;
        }
        const QWidget* parent = control->parentWidget();
        EXPECT_TRUE(control->x() >= 0 && control->x() + needed <= parent->width()) << where;
        // One line of text from the label's top left corner, in the parent's coordinates as the
        // siblings' geometry is.
        const QRect text(control->pos(), QSize(needed, metrics.height()));
        for (const QWidget* sibling : parent->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            const bool caption = qobject_cast<const QLabel*>(sibling) != nullptr ||
                                 qobject_cast<const QGroupBox*>(sibling) != nullptr;
            EXPECT_TRUE(sibling == control || caption || sibling->isHidden() ||
                        !sibling->geometry().intersects(text))
                << where << " under " << sibling->metaObject()->className() << " "
                << sibling->objectName().toStdString();
        }
    }
    // Keeps the loop from passing because it found few or no captions.
    EXPECT_GT(captions, 100);
}

} // namespace
