#pragma once

#include "core/fieldaccess.h"

#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>

struct Field;
class QObject;
class QWidget;

// The configuration fields as the window's controls hold them. Controls are
// found by their object names, which are the field names, without regard to
// case. A text write that changes a control's text runs the control's change
// handler (through the control's own change signal); an equal text runs
// nothing.
class WindowFields : public FieldAccess {
public:
    // Collects the field controls among the children of `root`, which must
    // hold one for every field of the catalogue.
    explicit WindowFields(QWidget& root);

    std::string text(std::string_view name) const override;
    void setText(std::string_view name, const std::string& text) override;
    bool isUsable(std::string_view name) const override;
    void setUsable(std::string_view name, bool usable) override;
    bool isGreyed(std::string_view name) const override;
    void setGreyed(std::string_view name, bool greyed) override;
    int choicePosition(std::string_view name) const override;
    void setChoicePosition(std::string_view name, int position) override;
    std::string choiceText(std::string_view name) const override;
    bool flag(std::string_view name) const override;
    void setFlag(std::string_view name, bool on) override;

    // Runs `changed` after every change of a field's value, typed or set,
    // while `context` lives.
    void whenAnyChanges(const QObject& context, const std::function<void()>& changed) const;

    // The control of a field; std::invalid_argument for a name that is no field.
    QWidget& control(std::string_view name) const;

private:
    struct Control {
        const Field* field;
        QWidget* widget;
    };
    const Control& entry(std::string_view name) const;
    template <class Widget> Widget& controlAs(std::string_view name) const;
    static std::invalid_argument notOfThatKind(std::string_view name);

    // By canonical field name, viewing the catalogue's own spelling.
    std::unordered_map<std::string_view, Control> controls_;
};

// A child of `root` by object name, without regard to case; nullptr if none.
QWidget* findControl(const QWidget& root, std::string_view name);
