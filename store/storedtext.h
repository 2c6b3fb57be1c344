#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// A text file's bytes as the INI layer reads them: a text of 8-bit characters
// (Latin-1), whatever form the file stores it in, and the way back to that
// form. Three forms are known by their start:
//   - plain bytes, kept as they are;
//   - a UTF-8 byte-order mark (EF BB BF) before bytes kept as they are: the
//     text keeps the mark, and its lines begin after it;
//   - UTF-16 little-endian after its mark (FF FE): each character up to U+00FF
//     becomes its byte; any other one, as well as a half of a surrogate pair
//     or a last odd byte, stands as '?' in the text and is written back as it
//     was, so lines that are not changed keep their bytes (a last odd byte
//     that written text follows gets a zero byte to make it a character).
class StoredText {
public:
    enum class Form { Bytes, Utf8Marked, Utf16LE };

    StoredText() = default;
    explicit StoredText(std::string bytes);

    Form form() const { return form_; }
    // The 8-bit text: for the 8-bit forms the file's own bytes.
    const std::string& text() const { return text_; }
    // Where the lines begin: after a UTF-8 mark, 0 otherwise.
    std::size_t start() const { return start_; }

    // Appends the stored form of text()[from, to) to `out`.
    void appendStored(std::string& out, std::size_t from, std::size_t to) const;
    // Appends the stored form of a text that stands nowhere in text().
    // `out` holds a stored form from its start, mark included: a last odd
    // byte of a UTF-16 text that this text follows is padded to a whole
    // character.
    void appendStored(std::string& out, std::string_view text) const;
    // What the stored form writes before the text (the UTF-16 mark): the
    // 8-bit forms keep their bytes, mark included, in text().
    std::string_view mark() const;

    // The text's own buffer, for an 8-bit form to be edited where it stands.
    std::string& buffer() { return text_; }

private:
    // A character of a UTF-16 file with no 8-bit code: where it stands as '?'
    // in the text, and its bytes in the file.
    struct Unmapped {
        std::size_t at;
        std::string bytes;
    };

    Form form_ = Form::Bytes;
    std::string text_;
    std::size_t start_ = 0;
    std::vector<Unmapped> unmapped_; // in the order of `at`
};
