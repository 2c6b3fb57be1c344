#include "chainundo.h"

#include "core/fieldaccess.h"
#include "core/fields.h"
#include "ui/text.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QScopeGuard>

ChainUndo::ChainUndo(QObject& parent, std::function<FieldAccess&()> fields)
    : QObject(&parent), fields_(std::move(fields)) {}

void ChainUndo::run(QLineEdit& edit, const std::function<void()>& rule) {
    if (running_) {
        rule();
        return;
    }
    const NumberChain& numbers = *chainOf(edit.objectName().toStdString());
    FieldAccess& fields = fields_();
    std::vector<std::string> names;
    for (int position = 1; position <= numbers.length; ++position) {
        names.push_back(numbers.fieldName(position));
    }
    names.insert(names.end(), numbers.tiedTexts.begin(), numbers.tiedTexts.end());
    std::vector<std::pair<std::string, std::string>> before;
    for (const std::string& name : names) {
        if (findField(name) != findField(edit.objectName().toStdString())) {
            before.emplace_back(name, fields.text(name));
        }
    }

    running_ = true;
    const auto done = qScopeGuard([this] { running_ = false; });
    rule();

    Emptied emptied{&edit, toBytes(edit.text()), {}};
    for (auto& [name, text] : before) {
        if (!text.empty() && fields.text(name).empty()) {
            emptied.fields.emplace_back(name, std::move(text));
        }
    }
    if (emptied.fields.empty()) {
        last_.reset();
        return;
    }
    edit.installEventFilter(this); // once per box: a filter installed again moves to the front
    last_ = std::move(emptied);
}

bool ChainUndo::stillAsLeft(const Emptied& emptied) const {
    FieldAccess& fields = fields_();
    if (!emptied.edit->isUndoAvailable() || toBytes(emptied.edit->text()) != emptied.textAfter) {
        return false;
    }
    for (const auto& [name, text] : emptied.fields) {
        if (!fields.text(name).empty()) {
            return false;
        }
    }
    return true;
}

bool ChainUndo::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress || !last_ || watched != last_->edit ||
        !static_cast<QKeyEvent*>(event)->matches(QKeySequence::Undo)) {
        return false;
    }
    const Emptied emptied = std::move(*last_);
    last_.reset();
    if (!stillAsLeft(emptied)) {
        return false; // the box's own undo
    }
    undo(emptied);
    return true;
}

void ChainUndo::undo(const Emptied& emptied) {
    running_ = true;
    const auto done = qScopeGuard([this] { running_ = false; });
    // The box's text first: the rule makes the next position usable again,
    // and each text set back does the same for the one after it.
    emptied.edit->undo();
    FieldAccess& fields = fields_();
    for (const auto& [name, text] : emptied.fields) {
        fields.setText(name, text);
    }
}
