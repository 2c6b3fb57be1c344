#include "store/numberlist.h"

#include <gtest/gtest.h>

namespace {

// A cell is quoted by characters, not bytes: at most 40, each a UTF-8
// character as it stands or, for a control character or bytes that are no
// character, its bytes escaped.
TEST(QuotedCell, FortyCharactersAtMostWithControlsAndStrayBytesEscaped) {
    const std::string forty(40, 'a');
    const std::pair<std::string, std::string> cases[] = {
        {"", "''"},
        {"0905x", "'0905x'"},
        {forty, "'" + forty + "'"},
        {forty + "b", "'" + forty + "…'"},
        {std::string(39, 'a') + "€€", "'" + std::string(39, 'a') + "€…'"},
        {"a\r\n\tb\x7F", "'a\\r\\n\\x09b\\x7F'"},
        {std::string("\0\x1B[2J", 5), "'\\x00\\x1B[2J'"},
        {"\xC2\x85\xC2\xA0", "'\\xC2\\x85\xC2\xA0'"}, // a C1 control, a no-break space
        {"Č\xC3", "'Č\\xC3'"},                        // a character cut short
        {"\xC0\xAF\x80", "'\\xC0\\xAF\\x80'"},        // an overlong "/", a stray byte
        {"\xED\xA0\x80", "'\\xED\\xA0\\x80'"},        // a surrogate
        // Beyond U+10FFFF, then a character of four bytes.
        {"\xF4\x90\x80\x80\xF0\x9F\x93\x9E", "'\\xF4\\x90\\x80\\x80\xF0\x9F\x93\x9E'"},
    };
    for (const auto& [cell, quoted] : cases) {
        EXPECT_EQ(quotedCell(cell), quoted);
    }
    const std::string binary(1 << 20, '\x01');
    EXPECT_EQ(quotedCell(binary).size(), 2 + 40 * 4 + std::string("…").size());
}

} // namespace
