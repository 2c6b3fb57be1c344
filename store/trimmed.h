#pragma once

#include <algorithm>
#include <string_view>

// `s` without the characters of `blanks` at both ends. The search for a
// character among `blanks` is a plain loop: the library's find_first_not_of
// calls memchr once for each character, which dominates on short lines.
inline std::string_view trimmed(std::string_view s, std::string_view blanks) {
    const auto isBlank = [blanks](char c) { return std::ranges::find(blanks, c) != blanks.end(); };
    while (!s.empty() && isBlank(s.front())) {
        s.remove_prefix(1);
    }
    while (!s.empty() && isBlank(s.back())) {
        s.remove_suffix(1);
    }
    return s;
}
