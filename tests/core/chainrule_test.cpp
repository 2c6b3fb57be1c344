#include "core/chainrule.h"
#include "core/memoryfields.h"

#include "fieldcontract.h"

#include <gtest/gtest.h>

// The in-memory fields under the contract (its name, out of any namespace,
// names the tests).
struct InMemory {
    FieldAccess& fields() { return memory; }
    MemoryFields memory;
};

INSTANTIATE_TYPED_TEST_SUITE_P(FieldContract, FieldContract, InMemory);

// What the in-memory fields count of the changes beside the contract.

TEST(ChainRule, WritingTheSameTextRunsNothing) {
    MemoryFields fields;
    fields.setText("editTCV1_1", "1");
    const int before = fields.changeCount();
    fields.setText("editTCV1_1", "1");
    EXPECT_EQ(fields.changeCount(), before);
}

TEST(ChainRule, EmptyingNestsOneChangePerEmptiedField) {
    MemoryFields fields;
    const NumberChain& ringing = chain(prefix::RingingNumbers, 1);
    for (int n = 1; n <= ringing.length; ++n) {
        fields.setText(ringing.fieldName(n), "+42" + std::to_string(n));
    }
    const int before = fields.changeCount();
    fields.setText("editPOV1_1", "");
    // The write itself and one nested change for each of positions 2 to 64.
    EXPECT_EQ(fields.changeCount() - before, 64);
}
