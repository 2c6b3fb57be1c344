#include "mainwindow.h"

#include "ui/chainhandlers.h"
#include "ui/errorbox.h"
#include "ui/widgetfields.h"

#include <QFontInfo>
#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>

namespace {

constexpr QSize ClientSize{794, 576};
const QColor WindowBackground(221, 255, 238);

const QString WindowFontFamily = QStringLiteral("MS Sans Serif");

// "MS Sans Serif" 8 pt, 11 pixels high. Where it is missing, Liberation Sans
// (or the machine's sans-serif font) stands in, drawn a little narrower so
// that the labels keep within the places the window gives them.
QFont windowFont() {
    QFont font;
    font.setFamilies({WindowFontFamily, QStringLiteral("Liberation Sans")});
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(11);
    if (QFontInfo(font).family() != WindowFontFamily) {
        font.setStretch(94);
    }
    return font;
}

} // namespace

TfHlavny::TfHlavny(MainWindowOptions options, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint |
                          Qt::MSWindowsFixedSizeDialogHint),
      options_(std::move(options)) {
    setObjectName("fHlavny");
    setWindowTitle(ApplicationTitle);
    setFont(windowFont());
    setFixedSize(ClientSize);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, WindowBackground);
    setPalette(palette);
    setAutoFillBackground(true);

    controls_ = buildMainWindowLayout(*this, table_, options_.spin);
    fields_ = std::make_unique<WidgetFields>(*this);
    connectChainHandlers(*fields_, *this);
    connect(controls_.save, &QPushButton::clicked, this, &TfHlavny::btnUlozitClick);
    connect(controls_.open, &QPushButton::clicked, this, &TfHlavny::btnOtvoritClick);

    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        move(screen->availableGeometry().center() - rect().center());
    }
    controls_.send->setFocus();
}

TfHlavny::~TfHlavny() = default;

void TfHlavny::fill() {
    ImageBuilder(options_.clock).fill(*fields_, table_);
}

FieldAccess& TfHlavny::fields() {
    return *fields_;
}

void TfHlavny::btnUlozitClick() {
    guarded(this, [this] { saveConfigurationCommand(dialogs_, *fields_); });
}

void TfHlavny::btnOtvoritClick() {
    guarded(this, [this] { openConfigurationCommand(dialogs_, *fields_); });
}
