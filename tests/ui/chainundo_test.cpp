/*
 * Drives the window to check how far Ctrl+Z reaches after the first field of a number chain has
 * been emptied. The emptying also clears the later positions and, for some chains, two SMS texts.
 * An undo pressed straight afterwards has to restore the whole group, while one pressed after an
 * edit elsewhere restores the box alone. Both tests fill the fields, empty the first with erase(),
 * press the key and read everything back.
 */
#include "windowfixture.h"

namespace {

using ChainUndoTest = WindowTest;

// A chain and the SMS texts its first position empties.
struct ChainCase {
    const char* first;
    const char* second;
    const char* third;
    const char* fourth;
    std::vector<const char*> texts;
};

const ChainCase Chains[] = {
    {"editTCV1_1", "editTCV1_2", "editTCV1_3", "editTCV1_4", {"memoSMSV1", "memoSMSNV1"}},
    {"editPOV2_1", "editPOV2_2", "editPOV2_3", "editPOV2_4", {"memoSMSZAP2", "memoSMSVYP2"}},
    {"editTCZSSMS_1", "editTCZSSMS_2", "editTCZSSMS_3", "editTCZSSMS_4", {}},
};

} // namespace

TEST_F(ChainUndoTest, UndoRightAfterEmptyingAChainBringsBackEveryFieldInOneStep) {
    for (const ChainCase& c : Chains) {
        SCOPED_TRACE(c.first);
        type(c.first, "+421");
        fields().setText(c.second, "0905");
        fields().setText(c.third, "0906");
        for (const char* text : c.texts) {
            fields().setText(text, "Alarm");
        }
        erase(c.first);
        // Without proof that the emptying took place, the restored values below would show
        // nothing.
        ASSERT_EQ(fields().text(c.second), "");
        ASSERT_FALSE(fields().isUsable(c.third));

        pressKey(c.first, Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(fields().text(c.first), "+421");
        EXPECT_EQ(fields().text(c.second), "0905");
        EXPECT_EQ(fields().text(c.third), "0906");
        // The fourth position held no text but was usable, because the third was filled; the undo
        // has to bring that state back too.
        EXPECT_TRUE(fields().isUsable(c.fourth));
        EXPECT_TRUE(isWhite(c.fourth));
        EXPECT_EQ(fields().text(fieldName(chainOf(c.first)->prefix, chainOf(c.first)->number, 5)),
                  "");
        for (const char* text : c.texts) {
            EXPECT_EQ(fields().text(text), "Alarm") << text;
            EXPECT_TRUE(isWhite(text)) << text;
        }
    }
    EXPECT_TRUE(errors.texts.isEmpty());
}

// Once another field has changed, Ctrl+Z is the box's own undo: the chain
// rule's emptying stays, and nothing typed since is overwritten.
TEST_F(ChainUndoTest, UndoAfterAnotherChangeBringsBackTheBoxAlone) {
    type("editTCV1_1", "+421");
    fields().setText("editTCV1_2", "0905");
    fields().setText("memoSMSV1", "Alarm");
    erase("editTCV1_1");
    // This edit ends the chance of a group undo: putting "Alarm" back would overwrite the x.
    type("memoSMSV1", "x");

    pressKey("editTCV1_1", Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(fields().text("editTCV1_1"), "+421");
    EXPECT_EQ(fields().text("editTCV1_2"), "");
    EXPECT_EQ(fields().text("memoSMSV1"), "x");

    // An edit that empties nothing leaves no such step behind.
    type("editTCV1_2", "7");
    pressKey("editTCV1_2", Qt::Key_Backspace);
    pressKey("editTCV1_2", Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(fields().text("editTCV1_2"), "7");
    EXPECT_TRUE(fields().isUsable("editTCV1_3"));
}
