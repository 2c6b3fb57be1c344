/*
 * Fills a set of fields with telling values and compares two such sets, so that a test can send a
 * configuration through some path and see whether any field was lost or swapped. The port takes no
 * part: the filling leaves it alone and the comparison passes over it.
 */
#pragma once

#include "core/fieldaccess.h"
#include "core/fields.h"

#include <gtest/gtest.h>

#include <string>

inline bool isPort(const Field& field) {
    return field.name == PortField;
}

// Gives every field of the configuration a value of its own, numbers before
// the texts tied to them so the chain rule keeps both.
inline void fillEveryFieldDistinctly(FieldAccess& fields) {
    int serial = 0;
    for (const Field& field : fieldCatalogue()) {
        if (field.kind == FieldKind::PhoneNumber) {
            // The first number becomes "+421901", the next "+421902". This relies on the catalogue
            // listing a chain from its first position up, because a number written behind an empty
            // position does not stay.
            fields.setText(field.name, "+421" + std::to_string(900 + ++serial));
        }
    }
    for (const Field& field : fieldCatalogue()) {
        switch (field.kind) {
        case FieldKind::SmsText:
            fields.setText(field.name, "Text of " + field.name);
            break;
        case FieldKind::DtmfCode:
            // Number 2 at position 1 gives 1000 + 20 + 1, so "1021".
            fields.setText(field.name, std::to_string(1000 + field.number * 10 + field.position));
            break;
        case FieldKind::RelayTime:
            fields.setText(field.name, field.number == 1 ? "255" : "17");
            break;
        case FieldKind::Choice:
            if (!isPort(field)) {
                fields.setChoicePosition(field.name, static_cast<int>(field.items.size()) - 1);
            }
            break;
        case FieldKind::Polarity:
            // Exactly one flag of a pair is set: input 1 gets NC, input 2 the other one, so
            // swapped inputs show up.
            fields.setFlag(field.name, (field.number == 1) == (field.position == PolarityNC));
            break;
        case FieldKind::PhoneNumber:
            break;
        }
    }
}

inline void expectSameFields(const FieldAccess& expected, const FieldAccess& actual) {
    for (const Field& field : fieldCatalogue()) {
        if (isPort(field)) {
            continue;
        }
        const std::string& name = field.name;
        switch (field.kind) {
        case FieldKind::Choice:
            EXPECT_EQ(actual.choicePosition(name), expected.choicePosition(name)) << name;
            break;
        case FieldKind::Polarity:
            EXPECT_EQ(actual.flag(name), expected.flag(name)) << name;
            break;
        // Texts also carry their usable and greyed states, which the chain rule sets and which a
        // plain comparison of texts would miss.
        default:
            EXPECT_EQ(actual.text(name), expected.text(name)) << name;
            EXPECT_EQ(actual.isUsable(name), expected.isUsable(name)) << name;
            EXPECT_EQ(actual.isGreyed(name), expected.isGreyed(name)) << name;
        }
    }
}
