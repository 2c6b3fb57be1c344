/*
 * Checks how an exception becomes the text of an error box, and that guarded catches it so that
 * the code after it still runs. An ErrorRecorder collects what is shown and has to exist before
 * the first guarded call.
 */
#include "core/error.h"
#include "support.h"

#include <gtest/gtest.h>

#include <stdexcept>

TEST(ErrorBox, AddsAFullStopAfterACharacterThatSortsAfterIt) {
    // The last character is compared with "." (0x2E): "/" is 0x2F and gets a full stop, ")" is
    // 0x29 and does not. An empty message has no last character and stays empty.
    const struct {
        std::string message;
        QString shown;
    } cases[] = {
        {"Range check error", "Range check error."},
        {"'' is not a valid integer value", "'' is not a valid integer value."},
        {"Port COM7", "Port COM7."},
        {"Finished.", "Finished."},
        {"Really!", "Really!"},       // "!" sorts before "."
        {"Number (x)", "Number (x)"}, // so does ")"
        {"a/b", "a/b."},              // "/" sorts after "."
        {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(errorBoxText(c.message), c.shown) << c.message;
    }
}

TEST(ErrorBox, TheGuardShowsTheErrorWithTheApplicationTitleAndGoesOn) {
    ErrorRecorder errors;
    bool after = false;
    guarded(nullptr, [] { throw AppError("Integer overflow"); });
    guarded(nullptr, [] { throw std::runtime_error("Writing failed"); });
    guarded(nullptr, [&] { after = true; });
    EXPECT_EQ(errors.texts, QStringList({"Integer overflow.", "Writing failed."}));
    EXPECT_EQ(errors.captions, QStringList({"Programmer for Tarvik", "Programmer for Tarvik"}));
    EXPECT_TRUE(after);
}

TEST(ErrorBox, ShowsTheMessageBytesAsLatin1) {
    ErrorRecorder errors;
    // The escape ends at the quote, which is no hex digit, so the message holds the single byte
    // 0xE1: á in Latin-1, but incomplete as UTF-8.
    guarded(nullptr, [] { throw AppError("'\xe1' is not a valid integer value"); });
    EXPECT_EQ(errors.texts, QStringList({QString::fromUtf8("'á' is not a valid integer value.")}));
}
