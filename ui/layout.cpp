#include "layout.h"

#include "core/fields.h"
#include "ui/accessiblenames.h"
#include "ui/colours.h"
#include "ui/fieldcontrols.h"
#include "ui/recordpanel.h"

#include <QComboBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHash>
#include <QLabel>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>

#include <functional>
#include <vector>

namespace {

// Places are left, top in pixels within the parent; sizes width x height.

struct Caption {
    QPoint at;
    QString text;
    std::string buddy; // the one field the caption stands beside, if any
};

struct Placement {
    std::string name;
    QPoint at;
    QSize size; // invalid: the size of the field's kind
};

// What stands on one page or in one group, fields in tab order.
struct Plan {
    std::vector<Placement> fields;
    std::vector<Caption> captions;
};

// A column of phone numbers with a label left of each.
struct NumberRows {
    std::string_view prefix;
    int first;
    int last;
    QPoint label; // of the column's first row
    QPoint field;
    int rowStep;
    QString (*caption)(int position);
};

QString numberCaption(int n) {
    return QStringLiteral("%1. number").arg(n);
}
QString shortNumberCaption(int n) {
    return QStringLiteral("%1.number").arg(n);
}
// "1. num." to "9. num.", then "10.num." on.
QString ringingCaption(int n) {
    return n < 10 ? QStringLiteral("%1. num.").arg(n) : QStringLiteral("%1.num.").arg(n);
}

void addNumberRows(Plan& plan, const NumberRows& rows, int number) {
    for (int n = rows.first; n <= rows.last; ++n) {
        const QPoint row(0, rows.rowStep * (n - rows.first));
        const std::string name = fieldName(rows.prefix, number, n);
        plan.captions.push_back({rows.label + row, rows.caption(n), name});
        plan.fields.push_back({name, rows.field + row, {}});
    }
}

Plan inputPage(int input) {
    Plan plan;
    addNumberRows(plan, {prefix::SmsNumbers, 1, 8, {8, 5}, {58, 1}, 23, numberCaption}, input);
    plan.fields.push_back({fieldName(prefix::ActivationText, input), {58, 186}, {}});
    plan.fields.push_back({fieldName(prefix::DeactivationText, input), {58, 224}, {}});
    addNumberRows(plan, {prefix::SoundNumbers, 1, 8, {8, 293}, {58, 289}, 23, numberCaption},
                  input);
    plan.fields.push_back({fieldName(prefix::Polarity, input, PolarityNO), {8, 490}, {}});
    plan.fields.push_back({fieldName(prefix::Polarity, input, PolarityNC), {80, 490}, {}});
    const std::string activation = fieldName(prefix::ActivationText, input);
    const std::string deactivation = fieldName(prefix::DeactivationText, input);
    plan.captions.insert(plan.captions.end(), {
                                                  {{0, 186}, "Text SMS", activation},
                                                  {{0, 198}, "when input", activation},
                                                  {{0, 210}, "activation", activation},
                                                  {{0, 224}, "Text SMS", deactivation},
                                                  {{0, 236}, "when input", deactivation},
                                                  {{0, 248}, "deactivation", deactivation},
                                                  {{0, 272}, "Ph. numbers for sound messages", {}},
                                                  {{0, 477}, "Input polarity", {}},
                                              });
    return plan;
}

Plan statusGroup() {
    Plan plan;
    addNumberRows(plan, {prefix::StatusNumbers, 1, 8, {16, 24}, {63, 21}, 24, shortNumberCaption},
                  0);
    plan.fields.push_back({std::string(IntervalField), {88, 230}, {47, 21}});
    plan.fields.push_back({std::string(HourField), {86, 254}, {49, 21}});
    const std::string interval(IntervalField);
    const std::string hour(HourField);
    plan.captions.insert(plan.captions.end(), {
                                                  {{6, 216}, "Automatic satus SMS:", {}},
                                                  {{30, 232}, "Send every", interval},
                                                  {{138, 232}, "(day)", interval},
                                                  {{54, 256}, "Time", hour},
                                                  {{138, 256}, "(hour)", hour},
                                              });
    return plan;
}

// Three columns: positions 1 to 22, 23 to 44 and 45 to 64.
Plan ringingPage(int output) {
    Plan plan;
    const NumberRows columns[] = {
        {prefix::RingingNumbers, 1, 22, {0, 5}, {40, 1}, 23, ringingCaption},
        {prefix::RingingNumbers, 23, 44, {144, 5}, {184, 1}, 23, ringingCaption},
        {prefix::RingingNumbers, 45, 64, {287, 5}, {327, 1}, 23, ringingCaption},
    };
    for (const NumberRows& column : columns) {
        addNumberRows(plan, column, output);
    }
    return plan;
}

Plan controlPage(int output) {
    Plan plan;
    const std::string codeOn = fieldName(prefix::DtmfOn, output);
    const std::string codeOff = fieldName(prefix::DtmfOff, output);
    const std::string textOn = fieldName(prefix::OutputOnText, output);
    const std::string textOff = fieldName(prefix::OutputOffText, output);
    const std::string relayTime = fieldName(prefix::RelayTime, output);
    plan.fields = {
        {codeOn, {58, 5}, {}},    {codeOff, {58, 45}, {}},     {textOn, {58, 101}, {}},
        {textOff, {58, 141}, {}}, {relayTime, {110, 192}, {}},
    };
    plan.captions = {
        {{0, 0}, "DTMF code", codeOn},
        {{24, 16}, "- on", codeOn},
        {{0, 40}, "DTMF code", codeOff},
        {{24, 56}, "- off", codeOff},
        {{0, 80}, "SMS for outputs controlling", {}},
        {{0, 104}, "Text SMS", textOn},
        {{24, 120}, "- on", textOn},
        {{0, 144}, "Text SMS", textOff},
        {{24, 160}, "- off", textOff},
        {{0, 197}, "Activation time  (sec.)", relayTime},
    };
    return plan;
}

// Places labels sized to their captions. The captions repeat from page to
// page ("1. number", "Text SMS", ...): measuring one lays its text out, so
// each caption is measured once in its font and the size reused. A plain,
// unwrapped, left-aligned label without margins or frame is as large as its
// text's bounding box, the measure its own size hint takes.
class Labels {
public:
    QLabel* place(QWidget& parent, const QString& text, QPoint at) {
        auto* label = new QLabel(text, &parent);
        label->setTextFormat(Qt::PlainText);
        label->move(at);
        const QFont& font = label->font();
        // Keyed by the text itself, which the label shares, within its font.
        QHash<QString, QSize>& sizes = sizes_[font.key()];
        auto known = sizes.constFind(text);
        if (known == sizes.constEnd()) {
            const QRect box =
                QFontMetrics(font).boundingRect(0, 0, 2000, 2000, Qt::AlignLeft, text);
            known = sizes.insert(text, box.size());
        }
        label->resize(*known);
        return label;
    }

private:
    QHash<QString, QHash<QString, QSize>> sizes_;
};

// A field's control, named for screen readers.
QWidget* createNamedField(const Field& field, QWidget& parent, const SpinEditOptions& spin) {
    QWidget* control = createFieldControl(field, parent, spin);
    nameForScreenReaders(*control, field);
    return control;
}

// Places a plan's labels and fields, each label beside one field its buddy;
// returns the fields in tab order.
std::vector<QWidget*> place(QWidget& parent, const Plan& plan, const SpinEditOptions& spin,
                            Labels& labels) {
    std::vector<QLabel*> placed;
    for (const Caption& caption : plan.captions) {
        placed.push_back(labels.place(parent, caption.text, caption.at));
    }
    std::vector<QWidget*> order;
    for (const Placement& placement : plan.fields) {
        QWidget* field = createNamedField(*findField(placement.name), parent, spin);
        field->move(placement.at);
        if (placement.size.isValid()) {
            field->resize(placement.size);
        }
        order.push_back(field);
        for (std::size_t i = 0; i < plan.captions.size(); ++i) {
            if (plan.captions[i].buddy == placement.name) {
                placed[i]->setBuddy(field);
            }
        }
        nameFirstBuddyForScreenReaders(*field);
    }
    return order;
}

// The hidden relay-time list of an output's control page: "0" to "20" by 1,
// "25" to "60" by 5, "70" to "120" by 10, "150" to "240" by 30.
QComboBox* hiddenRelayList(QWidget& page, int output) {
    struct Run {
        int from;
        int to;
        int step;
    };
    const Run runs[] = {{0, 20, 1}, {25, 60, 5}, {70, 120, 10}, {150, 240, 30}};
    auto* combo = new QComboBox(&page);
    combo->setObjectName(QStringLiteral("ComboCASRELE%1").arg(output));
    for (const Run& run : runs) {
        for (int seconds = run.from; seconds <= run.to; seconds += run.step) {
            combo->addItem(QString::number(seconds));
        }
    }
    combo->setCurrentIndex(0);
    combo->setGeometry(16, 176, 49, 21);
    combo->hide();
    return combo;
}

struct GroupLook {
    const char* name;
    const char* caption;
    QRect geometry;
    QColor colour;
};

QGroupBox* group(QWidget& window, const GroupLook& look) {
    auto* box = new QGroupBox(look.caption, &window);
    box->setObjectName(look.name);
    box->setGeometry(look.geometry);
    setAreaColour(*box, look.colour);
    return box;
}

using PageBuilder = std::function<std::vector<QWidget*>(QWidget& page, int number)>;

struct PageTab {
    const char* name;
    QString caption;
};

// A page control with one page per input or output (numbers 1 and 2), its
// pages' fields in tab order, and how a page is built.
struct PageControl {
    QTabWidget* control;
    QWidget* pages[2];
    std::vector<QWidget*> order[2];
    PageBuilder build;

    // Builds a page (number 1 or 2) into its place.
    void buildPage(int number) { order[number - 1] = build(*pages[number - 1], number); }
};

// A page control whose second page stays empty until it is built. The page
// control, not its tab bar, takes its place in the tab order: it hands the
// focus on to the tab bar, and ordering the tab bar alone would leave the page
// control where it was created, a stop that Tab reaches out of order.
PageControl pageControl(QGroupBox& box, const char* name, QRect geometry, const PageTab (&tabs)[2],
                        PageBuilder build) {
    PageControl pages{new QTabWidget(&box), {}, {}, std::move(build)};
    pages.control->setObjectName(name);
    keepSystemText(*pages.control);
    pages.control->setGeometry(geometry);
    for (int number = 1; number <= 2; ++number) {
        pages.pages[number - 1] = new QWidget;
        pages.pages[number - 1]->setObjectName(tabs[number - 1].name);
        pages.control->addTab(pages.pages[number - 1], tabs[number - 1].caption);
    }
    pages.control->setCurrentIndex(0);
    pages.buildPage(1);
    return pages;
}

struct ButtonLook {
    const char* name;
    const char* caption;
    int left;
    int pixelSize;
    QColor textColour;
};

QPushButton* button(QWidget& window, const ButtonLook& look) {
    auto* push = new QPushButton(look.caption, &window);
    push->setObjectName(look.name);
    push->setGeometry(look.left, 555, 73, 20);
    QFont font = push->font();
    font.setBold(true);
    font.setPixelSize(look.pixelSize);
    push->setFont(font);
    keepReadableText(*push, QPalette::ButtonText, look.textColour, QPalette::Button);
    return push;
}

// The system's desktop colour (clBackground), as the default desktop shows it.
const QColor DesktopColour(0, 0, 0);

} // namespace

// What the layout keeps to build the second pages later: the labels' sizes,
// the page controls and the stops of the tab order.
struct MainWindowLayout::Parts {
    SpinEditOptions spin;
    Labels labels;
    WindowControls controls{};
    PageControl inputs;
    std::vector<QWidget*> status;
    PageControl ringing;
    PageControl outputs;

    std::vector<QWidget*> placed(QWidget& parent, const Plan& plan) {
        return place(parent, plan, spin, labels);
    }

    // Window: the input group, the status group, the ringing group, Send,
    // Open, Save, the port, the panel, and last the control group; each page
    // control with the fields of its first page, then of its second.
    void setTabOrder() const {
        std::vector<QWidget*> order;
        const auto addPages = [&order](const PageControl& pages) {
            order.push_back(pages.control);
            for (const std::vector<QWidget*>& fields : pages.order) {
                order.insert(order.end(), fields.begin(), fields.end());
            }
        };
        addPages(inputs);
        order.insert(order.end(), status.begin(), status.end());
        addPages(ringing);
        order.insert(order.end(), {controls.send, controls.open, controls.save, controls.port,
                                   controls.panel->edit(), controls.panel->closeButton(),
                                   controls.panel->nextButton()});
        addPages(outputs);
        for (std::size_t i = 1; i < order.size(); ++i) {
            QWidget::setTabOrder(order[i - 1], order[i]);
        }
    }
};

MainWindowLayout::MainWindowLayout(QWidget& window, const ImageTable& table,
                                   const SpinEditOptions& spin)
    : parts_(std::make_unique<Parts>()) {
    Parts& parts = *parts_;
    parts.spin = spin;
    QGroupBox* inputs = group(
        window, {"GroupBox1", "Ph. numbers for sending SMS", {0, 0, 177, 553}, {255, 225, 230}});
    QGroupBox* status = group(
        window, {"GroupBox4", "Ph. numbers for status SMS", {177, 0, 175, 281}, {255, 255, 223}});
    QGroupBox* control =
        group(window,
              {"GroupBox5", "DTMF for outputs controlling", {177, 280, 175, 273}, {223, 223, 255}});
    QGroupBox* ringing = group(window, {"GroupBox6",
                                        "Phone numbers for outputs controlling",
                                        {351, 0, 441, 553},
                                        {223, 223, 255}});

    parts.inputs = pageControl(
        *inputs, "PageControl1", {5, 14, 169, 537},
        {{"TabSheet1", "1. input"}, {"TabSheet2", "2. input"}},
        [&parts](QWidget& page, int input) { return parts.placed(page, inputPage(input)); });
    parts.status = parts.placed(*status, statusGroup());
    parts.ringing = pageControl(
        *ringing, "PageControl4", {4, 14, 433, 535},
        {{"TabSheet9", "1. output"}, {"TabSheet10", "2. output"}},
        [&parts](QWidget& page, int output) { return parts.placed(page, ringingPage(output)); });
    parts.outputs = pageControl(*control, "PageControl6", {5, 16, 165, 255},
                                {{"TabSheet3", "1.výstup"}, {"TabSheet4", "2.výstup"}},
                                [&parts](QWidget& page, int output) {
                                    std::vector<QWidget*> order =
                                        parts.placed(page, controlPage(output));
                                    order.insert(order.end() - 1, hiddenRelayList(page, output));
                                    if (output == 2) {
                                        std::swap(order[0], order[1]); // code off before code on
                                    }
                                    return order;
                                });

    QLabel* portLabel = parts.labels.place(window, "Port:", {360, 558});
    portLabel->setObjectName("Label99");
    auto* port = static_cast<QComboBox*>(createNamedField(*findField(PortField), window, spin));
    portLabel->setBuddy(port);
    nameFirstBuddyForScreenReaders(*port);
    port->setGeometry(392, 555, 73, 21);
    QPushButton* save = button(window, {"btnUlozit", "&Save", 488, 11, DesktopColour});
    QPushButton* open = button(window, {"btnOtvorit", "&Open", 576, 11, {0, 128, 255}});
    QPushButton* send = button(window, {"btnOdoslat", "S&end", 688, 15, {255, 0, 128}});
    auto* panel = new RecordPanel(table, &window);
    parts.controls = {send, open, save, port, panel};
    parts.setTabOrder();
}

MainWindowLayout::~MainWindowLayout() = default;

const WindowControls& MainWindowLayout::controls() const {
    return parts_->controls;
}

std::vector<QWidget*> MainWindowLayout::buildSecondPages() {
    Parts& parts = *parts_;
    if (!parts.inputs.order[1].empty()) {
        return {};
    }
    std::vector<QWidget*> built;
    for (PageControl* pages : {&parts.inputs, &parts.ringing, &parts.outputs}) {
        QWidget& page = *pages->pages[1];
        // Controls added to a page on the screen would stay hidden; a page
        // hidden while it is built shows them with itself.
        const bool shown = page.isVisible();
        if (shown) {
            page.hide();
        }
        pages->buildPage(2);
        if (shown) {
            page.show();
        }
        built.push_back(&page);
    }
    parts.setTabOrder();
    return built;
}
