/*
 * Checks, through the field interface alone, how a write to one field changes the others. The
 * tests mostly fill a chain of numbers, write one field and then compare the chain with a simple
 * picture: a filled part, one more usable position, and an empty, unusable rest. Tied texts are
 * checked for content, usability and greying separately, since these change independently. A new
 * test must also be named in the registration list at the end, or googletest reports it.
 */
#pragma once

// What every implementation of the field interface keeps: the start state,
// the chain rule with its tied texts, the polarity pairs and the choices. A
// test program runs it over its implementation with
//
//   INSTANTIATE_TYPED_TEST_SUITE_P(Name, FieldContract, Maker);
//
// where Maker is default-constructible, makes one fresh set of fields in its
// start state and lends it through `FieldAccess& fields()`.

#include "core/fieldaccess.h"
#include "core/fields.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

// The base class depends on the template parameter, so the test bodies have to reach these helpers
// through `this->`.
template <class Maker> class FieldContract : public testing::Test {
protected:
    FieldAccess& fields() { return maker_.fields(); }

    // Fills every position of a chain, as loading a file would.
    void fillChain(const NumberChain& chain) {
        // The order matters: a position keeps its text only once the one before it is filled, so
        // filling from the far end would leave just position 1 written.
        for (int n = 1; n <= chain.length; ++n) {
            fields().setText(chain.fieldName(n), "+42" + std::to_string(n));
        }
    }

    // Positions 1 to `usable` usable, 1 to `filled` holding text, the rest
    // empty and unusable.
    void expectChainState(const NumberChain& chain, int filled, int usable) {
        // With 2 filled and 3 usable, positions 1 and 2 hold text, 3 is empty but open for
        // writing, and 4 onwards are empty and closed.
        for (int n = 1; n <= chain.length; ++n) {
            const std::string name = chain.fieldName(n);
            EXPECT_EQ(fields().isUsable(name), n <= usable) << name;
            EXPECT_EQ(fields().text(name).empty(), n > filled) << name;
        }
    }

    static const NumberChain& smsChain(int input) { return chain(prefix::SmsNumbers, input); }
    static const NumberChain& ringChain(int output) {
        return chain(prefix::RingingNumbers, output);
    }

private:
    // googletest builds a new fixture object for each test, so no test sees fields another one has
    // written.
    Maker maker_;
};

TYPED_TEST_SUITE_P(FieldContract);

TYPED_TEST_P(FieldContract, StartState) {
    FieldAccess& fields = this->fields();
    for (const NumberChain& c : numberChains()) {
        // Even an empty chain keeps its first position usable; otherwise no number could ever be
        // entered.
        this->expectChainState(c, 0, 1);
    }
    for (const Field& field : fieldCatalogue()) {
        if (field.kind == FieldKind::SmsText || field.kind == FieldKind::DtmfCode) {
            EXPECT_EQ(fields.text(field.name), "") << field.name;
            EXPECT_TRUE(fields.isUsable(field.name)) << field.name;
            EXPECT_FALSE(fields.isGreyed(field.name)) << field.name;
        }
    }
    EXPECT_EQ(fields.text("SpinCASRELE1"), "0");
    EXPECT_EQ(fields.text("SpinCASRELE2"), "0");
    EXPECT_EQ(fields.choiceText("comboTCZSSMS_IZ"), "0");
    EXPECT_EQ(fields.choiceText("comboTCZSSMS_CZ"), "00");
    // Each input starts with the first flag of its pair on and the second off.
    for (int input = 1; input <= 2; ++input) {
        EXPECT_TRUE(fields.flag(fieldName(prefix::Polarity, input, 1))) << input;
        EXPECT_FALSE(fields.flag(fieldName(prefix::Polarity, input, 2))) << input;
    }
}

TYPED_TEST_P(FieldContract, EmptyingAMiddlePositionCutsTheChainThere) {
    FieldAccess& fields = this->fields();
    this->fillChain(this->smsChain(1));
    fields.setText("memoSMSV1", "on");
    fields.setText("memoSMSNV1", "off");

    // Position 3 itself stays usable, ready for a new number, while everything from 4 on is
    // emptied and closed. The texts depend on position 1 alone, so they survive.
    fields.setText("editTCV1_3", "");

    this->expectChainState(this->smsChain(1), 2, 3);
    EXPECT_EQ(fields.text("memoSMSV1"), "on");
    EXPECT_EQ(fields.text("memoSMSNV1"), "off");
    EXPECT_FALSE(fields.isGreyed("memoSMSV1"));
}

TYPED_TEST_P(FieldContract, EmptyingTheFirstInputNumberEmptiesAndGreysItsTexts) {
    FieldAccess& fields = this->fields();
    this->fillChain(this->smsChain(1));
    fields.setText("memoSMSV1", "on");
    fields.setText("memoSMSNV1", "off");
    fields.setText("memoSMSV2", "other input");

    // Emptying position 1 cuts the whole chain and also reaches the two texts of this input. Input
    // 2 has its own text set beforehand to show that the effect stops at input 1.
    fields.setText("editTCV1_1", "");

    this->expectChainState(this->smsChain(1), 0, 1);
    for (const char* text : {"memoSMSV1", "memoSMSNV1"}) {
        EXPECT_EQ(fields.text(text), "") << text;
        // Greyed does not mean unusable: the text is shown as idle but can still be written, which
        // the second half of this test makes use of.
        EXPECT_TRUE(fields.isUsable(text)) << text;
        EXPECT_TRUE(fields.isGreyed(text)) << text;
    }
    EXPECT_EQ(fields.text("memoSMSV2"), "other input");
    EXPECT_FALSE(fields.isGreyed("memoSMSV2"));

    // A greyed text still takes text, and keeps it when the number returns.
    fields.setText("memoSMSV1", "still written");
    // One number lifts the greying from both texts and opens position 2, but brings back none of
    // the numbers that were cut off.
    fields.setText("editTCV1_1", "5");
    EXPECT_FALSE(fields.isGreyed("memoSMSV1"));
    EXPECT_FALSE(fields.isGreyed("memoSMSNV1"));
    EXPECT_EQ(fields.text("memoSMSV1"), "still written");
    this->expectChainState(this->smsChain(1), 1, 2);
}

TYPED_TEST_P(FieldContract, EmptyingTheFirstOfSixtyFourRingingNumbers) {
    FieldAccess& fields = this->fields();
    this->fillChain(this->ringChain(2));
    // In a full chain the usable count equals the length, since there is no 65th position left to
    // open.
    this->expectChainState(this->ringChain(2), 64, 64);
    fields.setText("memoSMSZAP2", "switch on");
    fields.setText("memoSMSVYP2", "switch off");
    fields.setText("memoSMSZAP1", "output 1");

    fields.setText("editPOV2_1", "");

    this->expectChainState(this->ringChain(2), 0, 1);
    for (const char* text : {"memoSMSZAP2", "memoSMSVYP2"}) {
        EXPECT_EQ(fields.text(text), "") << text;
        EXPECT_TRUE(fields.isUsable(text)) << text;
        // Here output texts differ from input texts: losing the first number empties them but does
        // not grey them.
        EXPECT_FALSE(fields.isGreyed(text)) << text;
    }
    EXPECT_EQ(fields.text("memoSMSZAP1"), "output 1");
}

TYPED_TEST_P(FieldContract, ChainsWithoutTiedTextsTouchNothingElse) {
    FieldAccess& fields = this->fields();
    fields.setText("editTCV1_1", "1");
    fields.setText("memoSMSV1", "kept");
    // Item 14 is the last of this list and reads "180"; position 7 of the hour list reads "07".
    // Both are set away from their start values so that an unwanted reset would be seen.
    fields.setChoicePosition("comboTCZSSMS_IZ", 14);
    fields.setChoicePosition("comboTCZSSMS_CZ", 7);
    this->fillChain(chain(prefix::SoundNumbers, 1));
    this->fillChain(chain(prefix::StatusNumbers, 0));

    // Both chains are emptied at position 1, the write that in the other chains also clears texts.
    fields.setText("editPZS1_1", "");
    fields.setText("editTCZSSMS_1", "");

    this->expectChainState(chain(prefix::SoundNumbers, 1), 0, 1);
    this->expectChainState(chain(prefix::StatusNumbers, 0), 0, 1);
    EXPECT_EQ(fields.text("memoSMSV1"), "kept");
    EXPECT_FALSE(fields.isGreyed("memoSMSV1"));
    EXPECT_EQ(fields.choiceText("comboTCZSSMS_IZ"), "180");
    EXPECT_EQ(fields.choiceText("comboTCZSSMS_CZ"), "07");
}

TYPED_TEST_P(FieldContract, AFirstDigitMakesOnlyTheNextPositionUsable) {
    FieldAccess& fields = this->fields();
    // The other chain of the same kind and the sound chain of the same input must stay in their
    // start state, which catches a rule applied to the wrong input or prefix.
    fields.setText("editTCV2_1", "7");
    this->expectChainState(this->smsChain(2), 1, 2);
    this->expectChainState(this->smsChain(1), 0, 1);
    this->expectChainState(chain(prefix::SoundNumbers, 2), 0, 1);
    EXPECT_FALSE(fields.isGreyed("memoSMSV2"));
}

TYPED_TEST_P(FieldContract, AWriteBehindAnEmptyPositionIsUndoneAtOnce) {
    FieldAccess& fields = this->fields();
    // Position 1 is still empty, so position 2 is not usable and the text must be gone as soon as
    // the call returns.
    fields.setText("editTCV1_2", "+421900");
    EXPECT_EQ(fields.text("editTCV1_2"), "");
    EXPECT_FALSE(fields.isUsable("editTCV1_2"));
}

TYPED_TEST_P(FieldContract, ATextWrittenBeforeTheFirstNumberSurvivesIt) {
    FieldAccess& fields = this->fields();
    fields.setText("memoSMSZAP1", "relay on");
    // "0" counts as a number: the rule asks whether the text is empty, not what it is worth.
    fields.setText("editPOV1_1", "0");
    EXPECT_EQ(fields.text("memoSMSZAP1"), "relay on");
    EXPECT_TRUE(fields.isUsable("editPOV1_2"));
}

// Emptying the first number of input 1 greys its texts; writing the empty
// text it already holds is no change, so they stay as they are.
TYPED_TEST_P(FieldContract, WritingTheTextAFieldHoldsRunsNoRule) {
    FieldAccess& fields = this->fields();
    fields.setText("editTCV1_1", "");
    EXPECT_FALSE(fields.isGreyed("memoSMSV1"));
    fields.setText("memoSMSV1", "kept");
    fields.setText("memoSMSV1", "kept");
    fields.setText("SpinCASRELE1", "0");
    EXPECT_EQ(fields.text("memoSMSV1"), "kept");
    EXPECT_FALSE(fields.isGreyed("memoSMSV1"));
}

// Whatever is written in whatever order, every chain ends ordered: positions
// up to the first empty one usable and keeping their text, all above empty.
TYPED_TEST_P(FieldContract, EveryChangeLeavesEveryChainInOrder) {
    FieldAccess& fields = this->fields();
    // The fixed seed gives the same sequence on every run, so the step printed with a failure can
    // be reached again.
    std::mt19937 random(20261220);
    for (int step = 0; step < 3000; ++step) {
        const NumberChain& c = numberChains()[random() % numberChains().size()];
        const int position = 1 + static_cast<int>(random() % c.length);
        // About one write in three empties a position, so chains both grow and get cut. Many
        // writes land behind an empty position and must be undone.
        fields.setText(c.fieldName(position), random() % 3 == 0 ? "" : "1");
        for (const NumberChain& each : numberChains()) {
            // Starting at the length covers the full chain, where all positions are usable. With
            // texts "1", "1", "" the search gives 3, so positions 1 to 3 must be usable and those
            // from 4 on empty.
            int firstEmpty = each.length;
            for (int n = 1; n <= each.length; ++n) {
                if (fields.text(each.fieldName(n)).empty()) {
                    firstEmpty = n;
                    break;
                }
            }
            for (int n = 1; n <= each.length; ++n) {
                const std::string name = each.fieldName(n);
                ASSERT_EQ(fields.isUsable(name), n <= firstEmpty) << name << " step " << step;
                if (n > firstEmpty) {
                    ASSERT_EQ(fields.text(name), "") << name << " step " << step;
                }
            }
        }
    }
}

TYPED_TEST_P(FieldContract, SettingOneFlagOfAPolarityPairOnClearsTheOther) {
    FieldAccess& fields = this->fields();
    fields.setFlag("rbVST1_2", true);
    EXPECT_FALSE(fields.flag("rbVST1_1"));
    EXPECT_TRUE(fields.flag("rbVST1_2"));
    // Switching a flag off does not switch its partner on, so a pair may end with both off. The
    // pair of input 2 keeps its start state throughout.
    fields.setFlag("rbVST1_2", false);
    EXPECT_FALSE(fields.flag("rbVST1_1"));
    EXPECT_FALSE(fields.flag("rbVST1_2"));
    EXPECT_TRUE(fields.flag("rbVST2_1"));
}

TYPED_TEST_P(FieldContract, ChoicePositions) {
    FieldAccess& fields = this->fields();
    fields.setChoicePosition("comboTCZSSMS_CZ", 23);
    EXPECT_EQ(fields.choicePosition("comboTCZSSMS_CZ"), 23);
    EXPECT_EQ(fields.choiceText("comboTCZSSMS_CZ"), "23");
    // A position outside the list leaves no item selected.
    for (int position : {15, -1, 100}) {
        fields.setChoicePosition("comboTCZSSMS_IZ", position);
        EXPECT_EQ(fields.choicePosition("comboTCZSSMS_IZ"), -1) << position;
        EXPECT_EQ(fields.choiceText("comboTCZSSMS_IZ"), "") << position;
    }
}

TYPED_TEST_P(FieldContract, NamesCompareWithoutRegardToCase) {
    FieldAccess& fields = this->fields();
    // The write uses one spelling and the checks two others, so the chain rule too has to find its
    // fields regardless of case.
    fields.setText("EDITtcv1_1", "+421");
    EXPECT_EQ(fields.text("editTCV1_1"), "+421");
    EXPECT_TRUE(fields.isUsable("edittcv1_2"));
}

REGISTER_TYPED_TEST_SUITE_P(FieldContract, StartState, EmptyingAMiddlePositionCutsTheChainThere,
                            EmptyingTheFirstInputNumberEmptiesAndGreysItsTexts,
                            EmptyingTheFirstOfSixtyFourRingingNumbers,
                            ChainsWithoutTiedTextsTouchNothingElse,
                            AFirstDigitMakesOnlyTheNextPositionUsable,
                            AWriteBehindAnEmptyPositionIsUndoneAtOnce,
                            ATextWrittenBeforeTheFirstNumberSurvivesIt,
                            WritingTheTextAFieldHoldsRunsNoRule, EveryChangeLeavesEveryChainInOrder,
                            SettingOneFlagOfAPolarityPairOnClearsTheOther, ChoicePositions,
                            NamesCompareWithoutRegardToCase);
