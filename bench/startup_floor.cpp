// The floor of the start-up benchmark: the main window's widget tree, every
// group, page, label and control in its count, built with bare Qt controls
// and none of the programmer's code (no key filters, limits, colours, rules,
// port list or icon). What it costs above the one-label window is what
// building the whole tree before the first frame costs at the least.
#include <QApplication>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QToolButton>

namespace {

// `rows` labels, each with a line edit right of it, from `top` down.
void numberRows(QWidget& parent, int rows, int left, int top) {
    for (int row = 0; row < rows; ++row) {
        (new QLabel(QStringLiteral("%1. number").arg(row + 1), &parent))
            ->move(left, top + 23 * row);
        (new QLineEdit(&parent))->setGeometry(left + 40, top + 23 * row, 98, 21);
    }
}

void texts(QWidget& parent, int count, int top) {
    for (int i = 0; i < count; ++i) {
        new QLabel(QStringLiteral("Text SMS"), &parent);
        (new QPlainTextEdit(&parent))->setGeometry(58, top + 40 * i, 98, 36);
    }
}

void combo(QWidget& parent, int items, QRect geometry) {
    auto* box = new QComboBox(&parent);
    for (int i = 0; i < items; ++i) {
        box->addItem(QString::number(i));
    }
    box->setGeometry(geometry);
}

QTabWidget* pages(QWidget& window, QRect group, QRect tabs, void (*page)(QWidget&)) {
    auto* box = new QGroupBox(QStringLiteral("Phone numbers"), &window);
    box->setGeometry(group);
    auto* control = new QTabWidget(box);
    control->setGeometry(tabs);
    for (int number = 1; number <= 2; ++number) {
        auto* sheet = new QWidget;
        control->addTab(sheet, QStringLiteral("%1. input").arg(number));
        page(*sheet);
    }
    return control;
}

void inputPage(QWidget& page) {
    numberRows(page, 8, 8, 1);
    texts(page, 2, 186);
    numberRows(page, 8, 8, 289);
    for (int i = 0; i < 6; ++i) {
        new QLabel(QStringLiteral("when input"), &page);
    }
    (new QRadioButton(QStringLiteral("NO"), &page))->move(8, 490);
    (new QRadioButton(QStringLiteral("NC"), &page))->move(80, 490);
}

void ringingPage(QWidget& page) {
    numberRows(page, 22, 0, 1);
    numberRows(page, 22, 144, 1);
    numberRows(page, 20, 287, 1);
}

void controlPage(QWidget& page) {
    texts(page, 4, 5);
    for (int i = 0; i < 6; ++i) {
        new QLabel(QStringLiteral("- on"), &page);
    }
    auto* relay = new QLineEdit(&page);
    relay->setGeometry(110, 192, 45, 22);
    new QToolButton(relay);
    new QToolButton(relay);
    combo(page, 47, {16, 176, 49, 21});
    page.findChildren<QComboBox*>().front()->hide();
}

} // namespace

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    QWidget window;
    window.resize(794, 576);
    QFont font;
    font.setPixelSize(11);
    window.setFont(font);
    pages(window, {0, 0, 177, 553}, {5, 14, 169, 537}, inputPage);
    auto* status = new QGroupBox(QStringLiteral("Ph. numbers for status SMS"), &window);
    status->setGeometry(177, 0, 175, 281);
    numberRows(*status, 8, 16, 21);
    combo(*status, 31, {88, 230, 47, 21});
    combo(*status, 24, {86, 254, 49, 21});
    pages(window, {177, 280, 175, 273}, {5, 16, 165, 255}, controlPage);
    pages(window, {351, 0, 441, 553}, {4, 14, 433, 535}, ringingPage);
    new QLabel(QStringLiteral("Port:"), &window);
    combo(window, 0, {392, 555, 73, 21});
    for (int i = 0; i < 3; ++i) {
        (new QPushButton(QStringLiteral("&Save"), &window))->setGeometry(488 + 96 * i, 555, 73, 20);
    }
    auto* panel = new QFrame(&window);
    for (int i = 0; i < 4; ++i) {
        new QLabel(QStringLiteral("Label"), panel);
    }
    new QLineEdit(panel);
    new QPushButton(QStringLiteral("X"), panel);
    new QPushButton(QStringLiteral("->"), panel);
    panel->hide();
    window.show();
    return QApplication::exec();
}
