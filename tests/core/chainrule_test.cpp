#include "core/chainrule.h"
#include "core/memoryfields.h"

#include <gtest/gtest.h>

#include <random>

namespace {

void fillChain(MemoryFields& fields, const NumberChain& chain) {
    for (int n = 1; n <= chain.length; ++n) {
        fields.setText(chain.fieldName(n), "+42" + std::to_string(n));
    }
}

// Positions 1 to `usable` usable, 1 to `filled` holding text, the rest empty
// and unusable.
void expectChainState(const MemoryFields& fields, const NumberChain& chain, int filled,
                      int usable) {
    for (int n = 1; n <= chain.length; ++n) {
        const std::string name = chain.fieldName(n);
        EXPECT_EQ(fields.isUsable(name), n <= usable) << name;
        EXPECT_EQ(fields.text(name).empty(), n > filled) << name;
    }
}

const NumberChain& smsChain(int input) {
    return chain(prefix::SmsNumbers, input);
}
const NumberChain& ringChain(int output) {
    return chain(prefix::RingingNumbers, output);
}

} // namespace

TEST(ChainRule, StartState) {
    MemoryFields fields;
    for (const NumberChain& c : numberChains()) {
        expectChainState(fields, c, 0, 1);
    }
    EXPECT_FALSE(fields.isGreyed("memoSMSV1"));
    EXPECT_EQ(fields.text("SpinCASRELE2"), "0");
    EXPECT_EQ(fields.choiceText("comboTCZSSMS_IZ"), "0");
    EXPECT_EQ(fields.choiceText("comboTCZSSMS_CZ"), "00");
    EXPECT_TRUE(fields.flag("rbVST1_1"));
    EXPECT_FALSE(fields.flag("rbVST2_2"));
}

TEST(ChainRule, EmptyingAMiddlePositionCutsTheChainThere) {
    MemoryFields fields;
    fillChain(fields, smsChain(1));
    fields.setText("memoSMSV1", "on");
    fields.setText("memoSMSNV1", "off");

    fields.setText("editTCV1_3", "");

    expectChainState(fields, smsChain(1), 2, 3);
    EXPECT_EQ(fields.text("memoSMSV1"), "on");
    EXPECT_EQ(fields.text("memoSMSNV1"), "off");
    EXPECT_FALSE(fields.isGreyed("memoSMSV1"));
}

TEST(ChainRule, EmptyingTheFirstInputNumberEmptiesAndGreysItsTexts) {
    MemoryFields fields;
    fillChain(fields, smsChain(1));
    fields.setText("memoSMSV1", "on");
    fields.setText("memoSMSNV1", "off");
    fields.setText("memoSMSV2", "other input");

    fields.setText("editTCV1_1", "");

    expectChainState(fields, smsChain(1), 0, 1);
    for (const char* text : {"memoSMSV1", "memoSMSNV1"}) {
        EXPECT_EQ(fields.text(text), "") << text;
        EXPECT_TRUE(fields.isUsable(text)) << text;
        EXPECT_TRUE(fields.isGreyed(text)) << text;
    }
    EXPECT_EQ(fields.text("memoSMSV2"), "other input");

    fields.setText("editTCV1_1", "5");
    EXPECT_FALSE(fields.isGreyed("memoSMSV1"));
    EXPECT_FALSE(fields.isGreyed("memoSMSNV1"));
    expectChainState(fields, smsChain(1), 1, 2);
}

TEST(ChainRule, EmptyingTheFirstOfSixtyFourRingingNumbers) {
    MemoryFields fields;
    fillChain(fields, ringChain(2));
    expectChainState(fields, ringChain(2), 64, 64);
    fields.setText("memoSMSZAP2", "switch on");
    fields.setText("memoSMSVYP2", "switch off");
    fields.setText("memoSMSZAP1", "output 1");

    fields.setText("editPOV2_1", "");

    expectChainState(fields, ringChain(2), 0, 1);
    for (const char* text : {"memoSMSZAP2", "memoSMSVYP2"}) {
        EXPECT_EQ(fields.text(text), "") << text;
        EXPECT_TRUE(fields.isUsable(text)) << text;
        EXPECT_FALSE(fields.isGreyed(text)) << text;
    }
    EXPECT_EQ(fields.text("memoSMSZAP1"), "output 1");
}

TEST(ChainRule, ChainsWithoutTiedTextsTouchNothingElse) {
    MemoryFields fields;
    fields.setText("editTCV1_1", "1");
    fields.setText("memoSMSV1", "kept");
    fields.setChoicePosition("comboTCZSSMS_IZ", 14);
    fields.setChoicePosition("comboTCZSSMS_CZ", 7);
    fillChain(fields, chain(prefix::SoundNumbers, 1));
    fillChain(fields, chain(prefix::StatusNumbers, 0));

    fields.setText("editPZS1_1", "");
    fields.setText("editTCZSSMS_1", "");

    expectChainState(fields, chain(prefix::SoundNumbers, 1), 0, 1);
    expectChainState(fields, chain(prefix::StatusNumbers, 0), 0, 1);
    EXPECT_EQ(fields.text("memoSMSV1"), "kept");
    EXPECT_EQ(fields.choiceText("comboTCZSSMS_IZ"), "180");
    EXPECT_EQ(fields.choiceText("comboTCZSSMS_CZ"), "07");
}

TEST(ChainRule, TypingTheFirstDigitEnablesOnlyTheNextPosition) {
    MemoryFields fields;
    fields.setText("editTCV2_1", "7");
    expectChainState(fields, smsChain(2), 1, 2);
    expectChainState(fields, smsChain(1), 0, 1);
    EXPECT_FALSE(fields.isGreyed("memoSMSV2"));
}

TEST(ChainRule, AWriteBehindAnEmptyPositionIsUndoneAtOnce) {
    MemoryFields fields;
    fields.setText("editTCV1_2", "+421900");
    EXPECT_EQ(fields.text("editTCV1_2"), "");
    EXPECT_FALSE(fields.isUsable("editTCV1_2"));
}

TEST(ChainRule, ATextTypedBeforeTheFirstNumberSurvivesTypingIt) {
    MemoryFields fields;
    fields.setText("memoSMSZAP1", "relay on");
    fields.setText("editPOV1_1", "0");
    EXPECT_EQ(fields.text("memoSMSZAP1"), "relay on");
}

TEST(ChainRule, WritingTheSameTextRunsNothing) {
    MemoryFields fields;
    fields.setText("editTCV1_1", "1");
    const int before = fields.changeCount();
    fields.setText("editTCV1_1", "1");
    EXPECT_EQ(fields.changeCount(), before);
}

TEST(ChainRule, EmptyingNestsOneChangePerEmptiedField) {
    MemoryFields fields;
    fillChain(fields, ringChain(1));
    const int before = fields.changeCount();
    fields.setText("editPOV1_1", "");
    // The write itself and one nested change for each of positions 2 to 64.
    EXPECT_EQ(fields.changeCount() - before, 64);
}

// Whatever is written in whatever order, every chain ends ordered: positions
// up to the first empty one usable and keeping their text, all above empty.
TEST(ChainRule, EveryChangeLeavesEveryChainInOrder) {
    MemoryFields fields;
    std::mt19937 random(20261220);
    for (int step = 0; step < 3000; ++step) {
        const NumberChain& c = numberChains()[random() % numberChains().size()];
        const int position = 1 + static_cast<int>(random() % c.length);
        fields.setText(c.fieldName(position), random() % 3 == 0 ? "" : "1");
        for (const NumberChain& each : numberChains()) {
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

TEST(PolarityPair, SettingOneOnClearsTheOther) {
    MemoryFields fields;
    fields.setFlag("rbVST1_2", true);
    EXPECT_FALSE(fields.flag("rbVST1_1"));
    EXPECT_TRUE(fields.flag("rbVST1_2"));
    fields.setFlag("rbVST1_2", false);
    EXPECT_FALSE(fields.flag("rbVST1_1"));
    EXPECT_FALSE(fields.flag("rbVST1_2"));
    EXPECT_TRUE(fields.flag("rbVST2_1"));
}

TEST(Choice, PositionOutsideTheListLeavesNoItem) {
    MemoryFields fields;
    for (int position : {15, -1, 100}) {
        fields.setChoicePosition("comboTCZSSMS_IZ", position);
        EXPECT_EQ(fields.choicePosition("comboTCZSSMS_IZ"), -1);
        EXPECT_EQ(fields.choiceText("comboTCZSSMS_IZ"), "");
    }
}
