#pragma once

#include "core/fieldaccess.h"
#include "core/fields.h"

#include <string>

// Every field filled to its limit: 168 phone numbers of 14 characters, every
// SMS text of 127, DTMF codes, relay times, both choices at their last item
// and both inputs normally closed.
inline void fillEveryFieldToItsLimit(FieldAccess& fields) {
    int n = 0;
    for (const Field& field : fieldCatalogue()) {
        ++n;
        switch (field.kind) {
        case FieldKind::PhoneNumber:
            fields.setText(field.name, std::string("+4219").append(std::to_string(100000000 + n)));
            break;
        case FieldKind::DtmfCode:
            fields.setText(field.name, std::string("#").append(std::to_string(1000000000000 + n)));
            break;
        case FieldKind::SmsText: {
            std::string text = field.name + " says:";
            while (text.size() < SmsTextLimit) {
                text.append(" ").append(std::to_string(n * static_cast<int>(text.size())));
            }
            fields.setText(field.name, text.substr(0, SmsTextLimit));
            break;
        }
        case FieldKind::RelayTime:
            fields.setText(field.name, field.number == 1 ? "255" : "7");
            break;
        case FieldKind::Choice:
            if (!field.items.empty()) {
                fields.setChoicePosition(field.name, static_cast<int>(field.items.size()) - 1);
            }
            break;
        case FieldKind::Polarity:
            fields.setFlag(field.name, field.position == PolarityNC);
            break;
        }
    }
}
