#pragma once

#include "fieldaccess.h"

#include <map>
#include <string>

// The fields held in memory with their start state, for tests and for tools
// that have no window. Text changes run the chain rule as the window does.
class MemoryFields : public FieldAccess {
public:
    MemoryFields();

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

    // How many text changes have happened, nested ones included.
    int changeCount() const { return changes_; }

private:
    struct State {
        std::string text;
        int position = -1;
        bool flag = false;
        bool usable = true;
        bool greyed = false;
    };
    State& state(std::string_view name);
    const State& state(std::string_view name) const;

    std::map<std::string, State> states_; // by canonical name
    int changes_ = 0;
};
