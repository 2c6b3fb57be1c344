#pragma once

#include "core/builder.h"
#include "core/memoryfields.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

// Fields that can also hold texts the chain rule would not let stand (gaps
// in a chain), as a hand-edited file might bring them to the builder.
class RawFields : public MemoryFields {
public:
    void setRaw(const std::string& name, const std::string& text) { raw_[name] = text; }
    std::string text(std::string_view name) const override {
        auto it = raw_.find(std::string(name));
        return it != raw_.end() ? it->second : MemoryFields::text(name);
    }

private:
    std::map<std::string, std::string> raw_;
};

inline LocalTime march3rd2024() {
    return {2024, 3, 3, 9, 5};
}

// Fields, the image they are built into and a builder whose clock reads
// march3rd2024.
class BuildFixture : public ::testing::Test {
protected:
    void build() { builder.fill(fields, table); }

    RawFields fields;
    ImageTable table;
    ImageBuilder builder{march3rd2024};
};

// The characters 'A', 'B', ... cycling, so every position of a text differs
// from its neighbours.
inline std::string letters(std::size_t count, char first = 'A') {
    std::string text;
    for (std::size_t i = 0; i < count; ++i) {
        text += static_cast<char>(first + i % 26);
    }
    return text;
}

inline std::vector<int> bytesOf(const ShortText& text, int from, int to) {
    std::vector<int> out;
    for (int position = from; position <= to; ++position) {
        out.push_back(text.at(position));
    }
    return out;
}
