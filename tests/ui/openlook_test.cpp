// What the window shows after Open: every field's text, usable state and
// colour as the chain rule leaves them. Configurations are opened one after
// another into the window and into fields held in memory, so that colours
// have to change both ways (grey to white and back).
#include "core/memoryfields.h"
#include "store/configfile.h"
#include "ui/colours.h"
#include "windowfixture.h"

#include <set>

namespace {

struct Configuration {
    const char* name;
    bool empty;                      // every key holds the empty text, position 0, no flag
    std::set<std::string> leftEmpty; // otherwise: the texts the file leaves empty
};

const Configuration Sequence[] = {
    {"full", false, {}},
    {"gapped",
     false,
     {"editTCV1_4", "editTCV2_1", "editPZS1_8", "editTCZSSMS_2", "editPOV1_23", "editPOV2_1"}},
    {"full again", false, {}},
    {"gapped at the first positions",
     false,
     {"editTCV1_1", "editPZS2_1", "editTCZSSMS_1", "editPOV1_1", "editPOV2_2"}},
    {"empty", true, {}},
};

std::string valueOf(const Field& field) {
    switch (field.kind) {
    case FieldKind::PhoneNumber:
        return "+42190" + std::to_string(field.position);
    case FieldKind::DtmfCode:
        return "123";
    case FieldKind::RelayTime:
        return "25";
    default:
        return "text of " + field.name;
    }
}

void writeConfiguration(const Configuration& configuration, const std::string& path) {
    IniFile file(path);
    for (const ConfigurationKey& key : configurationKeys()) {
        const Field& field = *key.field;
        switch (key.form) {
        case ValueForm::Text: {
            const bool empty = configuration.empty || configuration.leftEmpty.contains(field.name);
            file.document().writeText(key.section, field.name, empty ? "" : valueOf(field));
            break;
        }
        case ValueForm::Index:
            file.document().writeText(key.section, field.name,
                                      IniDocument::indexText(configuration.empty ? 0 : 3));
            break;
        case ValueForm::Flag:
            file.document().writeText(
                key.section, field.name,
                IniDocument::flagText(!configuration.empty && field.position == PolarityNC));
            break;
        }
    }
    ASSERT_TRUE(file.close());
}

// The first position of a chain that the file leaves empty; past the end when
// the file fills every one.
int firstGap(const Configuration& configuration, const NumberChain& chain) {
    for (int n = 1; n <= chain.length; ++n) {
        if (configuration.empty || configuration.leftEmpty.contains(chain.fieldName(n))) {
            return n;
        }
    }
    return chain.length + 1;
}

QColor windowBase() {
    return QApplication::palette().color(QPalette::Base);
}
QColor buttonFace() {
    return greyedColour();
}

// The background in every colour group: a disabled field is drawn in the
// disabled group's colours.
bool hasBackground(const QWidget& widget, const QColor& colour) {
    for (const QPalette::ColorGroup group :
         {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        if (widget.palette().color(group, QPalette::Base) != colour) {
            return false;
        }
    }
    return true;
}

} // namespace

TEST_F(WindowTest, AfterEachOpenEveryFieldLooksAsTheChainRuleLeavesIt) {
    MemoryFields memory;
    const std::string path = storeFolder.filePath("configuration.kst").toStdString();
    for (const Configuration& configuration : Sequence) {
        SCOPED_TRACE(configuration.name);
        writeConfiguration(configuration, path);
        openConfiguration(fields(), path);
        openConfiguration(memory, path);

        // The rule's end result: positions up to the first gap usable, those
        // above it unusable; only the positions before the gap keep text.
        for (const NumberChain& chain : numberChains()) {
            const int gap = firstGap(configuration, chain);
            for (int n = 1; n <= chain.length; ++n) {
                const std::string name = chain.fieldName(n);
                EXPECT_EQ(fields().isUsable(name), n <= gap) << name;
                EXPECT_EQ(fields().text(name).empty(), n >= gap) << name;
            }
        }
        // The same as the fields in memory, field by field, and each colour as
        // the state says.
        for (const Field& field : fieldCatalogue()) {
            const std::string& name = field.name;
            if (field.group == FieldGroup::Link) {
                continue; // the port is no part of a configuration
            }
            EXPECT_EQ(fields().isUsable(name), memory.isUsable(name)) << name;
            switch (field.kind) {
            case FieldKind::PhoneNumber:
                EXPECT_TRUE(hasBackground(*control(name),
                                          memory.isUsable(name) ? windowBase() : buttonFace()))
                    << name;
                [[fallthrough]];
            case FieldKind::DtmfCode:
            case FieldKind::RelayTime:
                EXPECT_EQ(fields().text(name), memory.text(name)) << name;
                break;
            case FieldKind::SmsText:
                EXPECT_EQ(fields().text(name), memory.text(name)) << name;
                EXPECT_TRUE(hasBackground(*control(name),
                                          memory.isGreyed(name) ? buttonFace() : windowBase()))
                    << name;
                break;
            case FieldKind::Choice:
                EXPECT_EQ(fields().choicePosition(name), memory.choicePosition(name)) << name;
                break;
            case FieldKind::Polarity:
                EXPECT_EQ(fields().flag(name), memory.flag(name)) << name;
                break;
            }
        }
        EXPECT_TRUE(hasBackground(*control("MemoDTMFZAP1"), windowBase()));
    }
    // Texts were greyed on the way (input 2's by the second configuration,
    // white again after the third), and input 1's stay so.
    EXPECT_TRUE(memory.isGreyed("memoSMSV1"));
    EXPECT_TRUE(errors.texts.isEmpty());
}
