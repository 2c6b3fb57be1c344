#pragma once

#include <string>
#include <string_view>

// How the window (or an in-memory stand-in) lends its fields to the rules, the
// image builder and the configuration file. Fields are addressed by name,
// without regard to case.
class FieldAccess {
public:
    virtual ~FieldAccess() = default;

    // Text of a phone number, DTMF code, SMS text or relay time. A multi-line
    // text has its lines joined by CR LF.
    virtual std::string text(std::string_view name) const = 0;
    // A write that changes the text is a change of the field: for a field of
    // a number chain it runs the chain rule before it returns. Writing the
    // text the field already holds runs nothing.
    virtual void setText(std::string_view name, const std::string& text) = 0;

    // Usable fields can be edited by the user. For a phone number the window
    // also shows the state by its background colour.
    virtual bool isUsable(std::string_view name) const = 0;
    virtual void setUsable(std::string_view name, bool usable) = 0;

    // An SMS text may be shown greyed while staying usable.
    virtual bool isGreyed(std::string_view name) const = 0;
    virtual void setGreyed(std::string_view name, bool greyed) = 0;

    // Selected position of a choice, -1 when none is selected. Setting a
    // position outside the list leaves none selected; it runs no rule.
    virtual int choicePosition(std::string_view name) const = 0;
    virtual void setChoicePosition(std::string_view name, int position) = 0;
    // Selected item's text, empty when none is selected.
    virtual std::string choiceText(std::string_view name) const = 0;

    // A flag of a polarity pair. Setting one on clears the other of its pair;
    // setting one off leaves the other as it is.
    virtual bool flag(std::string_view name) const = 0;
    virtual void setFlag(std::string_view name, bool on) = 0;
};
