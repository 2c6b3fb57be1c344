/*
 * Checks the catalogue of dialer fields from several sides: the whole list through
 * fieldCatalogue(), single entries through findField(), and runs of phone numbers through
 * numberChains() and chainOf(). Two tests walk the entire list for counts and uniqueness, while
 * the others sample chosen names and compare them with literal values. The tests only read the
 * catalogue and share no state, so their order does not matter.
 */
#include "core/fields.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

TEST(Catalogue, HoldsEveryFieldOfTheDialerOnce) {
    std::map<FieldKind, int> perKind;
    std::set<std::string> names;
    for (const Field& field : fieldCatalogue()) {
        // Link fields stay out of the counts but still go through the name check below, so a clash
        // with one of them is caught too.
        if (field.group != FieldGroup::Link) {
            ++perKind[field.kind];
        }
        EXPECT_TRUE(names.insert(field.name).second) << field.name;
    }
    // The sum is 2 x 8 SMS numbers, 2 x 8 sound-message numbers, 8 status SMS numbers and 2 x 64
    // ringing numbers. A kind that never occurred reads as 0 from the map, so it fails its
    // comparison.
    EXPECT_EQ(perKind[FieldKind::PhoneNumber], 168);
    EXPECT_EQ(perKind[FieldKind::DtmfCode], 4);
    EXPECT_EQ(perKind[FieldKind::SmsText], 8);
    EXPECT_EQ(perKind[FieldKind::Choice], 2);
    EXPECT_EQ(perKind[FieldKind::RelayTime], 2);
    EXPECT_EQ(perKind[FieldKind::Polarity], 4);
    EXPECT_NE(findField("comboPort"), nullptr);
}

TEST(Catalogue, EveryFieldHasAVisiblePlaceOfItsOwn) {
    const std::pair<const char*, const char*> cases[] = {
        {"editTCV1_3", "Input 1, SMS number 3"},
        {"memoSMSNV2", "Input 2, SMS text on deactivation"},
        {"editPZS2_8", "Input 2, sound-message number 8"},
        {"rbVST1_2", "Input 1, polarity NC"},
        {"editTCZSSMS_5", "Status SMS, number 5"},
        {"comboTCZSSMS_IZ", "Status SMS, interval in days"},
        {"comboTCZSSMS_CZ", "Status SMS, hour"},
        {"editPOV2_17", "Output 2, ringing position 17"},
        {"MemoDTMFVYP1", "Output 1, DTMF code off"},
        {"memoSMSZAP2", "Output 2, SMS text on"},
        {"SpinCASRELE1", "Output 1, relay time in seconds"},
        {"comboPort", "Port"},
    };
    for (const auto& [name, place] : cases) {
        EXPECT_EQ(visiblePlace(*findField(name)), place);
    }
    std::set<std::string> places;
    for (const Field& field : fieldCatalogue()) {
        // insert() reports false when another field already has this description, so two fields
        // that a user could not tell apart fail here.
        EXPECT_TRUE(places.insert(visiblePlace(field)).second) << visiblePlace(field);
    }
}

TEST(Catalogue, NamesAreFoundWithoutRegardToCase) {
    struct Case {
        const char* asked;
        const char* canonical;
        FieldKind kind;
        int number;
        int position;
        int limit;
    };
    // The number is 0 for status SMS fields, which belong to no single input or output, and the
    // position is 0 for fields outside a numbered run. A limit of 0 appears on the fields that
    // hold a flag or a list position instead of text.
    const Case cases[] = {
        {"editPOV2_17", "editPOV2_17", FieldKind::PhoneNumber, 2, 17, 14},
        {"EDITPOV1_64", "editPOV1_64", FieldKind::PhoneNumber, 1, 64, 14},
        {"memodtmfzap1", "MemoDTMFZAP1", FieldKind::DtmfCode, 1, 0, 14},
        {"memoSMSNV2", "memoSMSNV2", FieldKind::SmsText, 2, 0, 127},
        {"editTCZSSMS_5", "editTCZSSMS_5", FieldKind::PhoneNumber, 0, 5, 14},
        {"spincasrele2", "SpinCASRELE2", FieldKind::RelayTime, 2, 0, 3},
        {"rbVST2_2", "rbVST2_2", FieldKind::Polarity, 2, 2, 0},
        {"comboTCZSSMS_iz", "comboTCZSSMS_IZ", FieldKind::Choice, 0, 0, 0},
    };
    for (const Case& c : cases) {
        const Field* field = findField(c.asked);
        ASSERT_NE(field, nullptr) << c.asked;
        EXPECT_EQ(field->name, c.canonical);
        EXPECT_EQ(field->kind, c.kind) << c.asked;
        EXPECT_EQ(field->number, c.number) << c.asked;
        EXPECT_EQ(field->position, c.position) << c.asked;
        EXPECT_EQ(field->limit, c.limit) << c.asked;
    }
    // These probe the edges: one past the 64th ringing number, a third output, position 0 although
    // positions start at 1, and a name cut off before its number.
    for (const char* missing : {"editPOV1_65", "editPOV3_1", "editTCV1_0", "memoSMSV", ""}) {
        EXPECT_EQ(findField(missing), nullptr) << missing;
    }
}

TEST(Catalogue, StartValues) {
    EXPECT_EQ(findField("SpinCASRELE1")->startText, "0");
    // The two polarity fields of an input form a pair, of which the second is NC. Exactly one
    // starts set, so a new configuration is normally open.
    EXPECT_TRUE(findField("rbVST1_1")->startFlag);
    EXPECT_FALSE(findField("rbVST1_2")->startFlag);
    EXPECT_EQ(findField("comboTCZSSMS_CZ")->startPosition, 0);
    EXPECT_EQ(findField("comboTCZSSMS_IZ")->startPosition, 0);
    EXPECT_EQ(findField("comboPort")->startPosition, -1); // its list is filled from the PC
    EXPECT_EQ(findField("editTCV1_1")->startText, "");
}

TEST(Catalogue, ChainsAndTheirTiedTexts) {
    // Two chains each for SMS, sound-message and ringing numbers, plus one for the status SMS.
    ASSERT_EQ(numberChains().size(), 7u);
    const NumberChain* input2 = chainOf("EDITTCV2_5");
    ASSERT_NE(input2, nullptr);
    EXPECT_EQ(input2->length, 8);
    EXPECT_EQ(input2->tiedTexts, (std::vector<std::string>{"memoSMSV2", "memoSMSNV2"}));
    EXPECT_TRUE(input2->greysTiedTexts);

    const NumberChain* output1 = chainOf("editPOV1_64");
    ASSERT_NE(output1, nullptr);
    EXPECT_EQ(output1->length, 64);
    EXPECT_EQ(output1->tiedTexts, (std::vector<std::string>{"memoSMSZAP1", "memoSMSVYP1"}));
    // Inputs and outputs both tie two texts to their numbers, but only the input's chain greys
    // them.
    EXPECT_FALSE(output1->greysTiedTexts);

    EXPECT_TRUE(chainOf("editPZS1_1")->tiedTexts.empty());
    EXPECT_EQ(chainOf("editTCZSSMS_8")->fieldName(3), "editTCZSSMS_3");
    // Belonging to a chain means being one of its numbers. A tied text such as memoSMSV1 therefore
    // has no chain of its own, just like a DTMF code, which is not tied at all.
    EXPECT_EQ(chainOf("MemoDTMFZAP1"), nullptr);
    EXPECT_EQ(chainOf("memoSMSV1"), nullptr);
}

TEST(Catalogue, ChoiceLists) {
    // The dialer fields hold positions in these lists, not the values: position 8 means 14 days.
    // For hours, position and value agree.
    EXPECT_EQ(intervalItems().size(), 15u);
    EXPECT_EQ(intervalItems()[14], "180");
    EXPECT_EQ(intervalItems()[8], "14");
    ASSERT_EQ(hourItems().size(), 24u);
    EXPECT_EQ(hourItems()[0], "00");
    EXPECT_EQ(hourItems()[7], "07");
    EXPECT_EQ(hourItems()[23], "23");
}
