#pragma once

#include <QObject>

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class FieldAccess;
class QLineEdit;

// The undo of a typed edit of a phone number together with what the chain
// rule emptied because of it: Ctrl+Z in the box right after the edit brings
// back the box's text and every field the edit emptied (the positions above
// it and the SMS texts tied to the chain), in one step. Right after means
// that the box still holds what the edit left and the emptied fields are
// still empty; otherwise Ctrl+Z is the box's own undo.
class ChainUndo : public QObject {
    Q_OBJECT
public:
    ChainUndo(QObject& parent, std::function<FieldAccess&()> fields);

    // Runs the chain rule for a change of `edit` and remembers what it
    // emptied. The rule's own changes inside it, and those of an undo, are
    // part of the change that started them.
    void run(QLineEdit& edit, const std::function<void()>& rule);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Emptied {
        QLineEdit* edit;
        std::string textAfter;
        std::vector<std::pair<std::string, std::string>> fields; // name, text before
    };

    bool stillAsLeft(const Emptied& emptied) const;
    void undo(const Emptied& emptied);

    std::function<FieldAccess&()> fields_;
    std::optional<Emptied> last_;
    bool running_ = false;
};
