#include "chainhandlers.h"

#include "core/chainrule.h"
#include "core/fields.h"
#include "ui/chainundo.h"
#include "ui/errorbox.h"
#include "ui/fieldcontrols.h"

#include <QLineEdit>

#include <string_view>

namespace {

using ChangeHandler = void (*)(FieldAccess&, const QObject&);

struct Family {
    std::string_view prefix;
    ChangeHandler handler;
};

// Every prefix that chainOf can return needs a row here: the connecting loop uses the search
// result without checking for the end.
const Family Families[] = {
    {prefix::SmsNumbers, editTCV1_1Change},
    {prefix::SoundNumbers, editPZS1_1Change},
    {prefix::RingingNumbers, editPOV1_1Change},
    {prefix::StatusNumbers, editTCZSSMS_1Change},
};

} // namespace

void editTCV1_1Change(FieldAccess& fields, const QObject& sender) {
    applyChainRule(fields, chain(prefix::SmsNumbers, tagOf(sender)));
}

void editPZS1_1Change(FieldAccess& fields, const QObject& sender) {
    applyChainRule(fields, chain(prefix::SoundNumbers, tagOf(sender)));
}

void editPOV1_1Change(FieldAccess& fields, const QObject& sender) {
    applyChainRule(fields, chain(prefix::RingingNumbers, tagOf(sender)));
}

// The sender is ignored: whichever status number changed, chain 0 is put in order.
void editTCZSSMS_1Change(FieldAccess& fields, const QObject&) {
    applyChainRule(fields, chain(prefix::StatusNumbers, 0));
}

void connectChainHandlers(QWidget& root, QWidget& window,
                          const std::function<FieldAccess&()>& fields) {
    // One for the window, whichever part of it the rules are connected in.
    auto* undo = window.findChild<ChainUndo*>(QString(), Qt::FindDirectChildrenOnly);
    if (undo == nullptr) {
        undo = new ChainUndo(window, fields);
    }
    for (QLineEdit* edit : root.findChildren<QLineEdit*>()) {
        const NumberChain* numbers = chainOf(edit->objectName().toStdString());
        if (numbers == nullptr) {
            continue;
        }
        const auto family = std::ranges::find(Families, numbers->prefix, &Family::prefix);
        QObject::connect(edit, &QLineEdit::textChanged, &window,
                         [fields, &window, edit, handler = family->handler, undo] {
                             guarded(&window,
                                     [&] { undo->run(*edit, [&] { handler(fields(), *edit); }); });
                         });
    }
}
