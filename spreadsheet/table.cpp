/*
 * Turns a list file into rows of text cells and helps callers find columns by their headings.
 * readTable sends a workbook to its own reader; other files go through readListFile to readCsv,
 * which converts the bytes to UTF-8, settles the separator and splits the text in one pass. A
 * caller can then take off a heading row with splitHeader and look up its columns with
 * columnNamed.
 */
#include "table.h"

#include "filebytes.h"

#include "core/error.h"

#include <QFile>
#include <QStringDecoder>

#include <algorithm>
#include <array>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A list people keep is far smaller; a larger file is a mistake, not read.
constexpr off_t MaxTableBytes = 64 << 20;

constexpr std::string_view Utf8Mark = "\xEF\xBB\xBF";

// The text as UTF-8: UTF-16 by its mark, or by the zero bytes that stand
// beside every ASCII character of UTF-16 text without one.
std::string asUtf8(std::string_view bytes) {
    // The mark is cut off so that it does not become part of the first cell's text.
    if (bytes.starts_with(Utf8Mark)) {
        return std::string(bytes.substr(Utf8Mark.size()));
    }
    std::optional<QStringConverter::Encoding> utf16;
    if (bytes.starts_with("\xFF\xFE")) {
        utf16 = QStringConverter::Utf16LE;
    } else if (bytes.starts_with("\xFE\xFF")) {
        utf16 = QStringConverter::Utf16BE;
    } else if (bytes.size() >= 2 && bytes.find('\0') != std::string_view::npos) {
        // ASCII "A" is 41 00 in little-endian UTF-16 and 00 41 in big-endian, so zeros at odd
        // offsets mean little-endian. The first 512 bytes are sampled, and a tie counts as
        // little-endian.
        std::array<std::size_t, 2> zeros{};
        for (std::size_t i = 0; i < std::min<std::size_t>(bytes.size(), 512); ++i) {
            zeros[i % 2] += bytes[i] == '\0' ? 1 : 0;
        }
        utf16 = zeros[1] >= zeros[0] ? QStringConverter::Utf16LE : QStringConverter::Utf16BE;
    }
    if (!utf16) {
        return std::string(bytes);
    }
    QStringDecoder decode(*utf16, QStringDecoder::Flag::Stateless);
    const QString text = decode(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
    // A mark decoded by the detection above is dropped too.
    return (text.startsWith(QChar(0xFEFF)) ? text.mid(1) : text).toStdString();
}

// The separator the first row holds most of, outside quotes: a tab before a
// semicolon before a comma when they are as many; a comma when it holds none.
char detectSeparator(std::string_view text) {
    std::array<std::pair<char, int>, 3> counts{{{'\t', 0}, {';', 0}, {',', 0}}};
    bool quoted = false;
    bool started = false;
    for (const char c : text) {
        if (c == '"') {
            // A doubled quote flips this twice and so leaves the state as it was.
            quoted = !quoted;
        } else if (!quoted && (c == '\n' || c == '\r')) {
            // Line breaks before the first other character are passed over, so leading empty lines
            // do not count as the first row.
            if (started) {
                break;
            }
        } else if (!quoted) {
            for (auto& [separator, count] : counts) {
                count += c == separator ? 1 : 0;
            }
        }
        started = started || (c != '\n' && c != '\r');
    }
    // max_element returns the first of equal counts, so the array's order settles ties: "a;b,c"
    // gives the semicolon.
    const auto most = std::ranges::max_element(
        counts, [](const auto& a, const auto& b) { return a.second < b.second; });
    return most->second == 0 ? ',' : most->first;
}

bool isBlankRow(const Row& row) {
    return std::ranges::all_of(row.cells, [](const Cell& cell) {
        return cell.text.find_first_not_of(" \t") == std::string::npos;
    });
}

} // namespace

std::string readListFile(const std::string& path) {
    const auto failure = [&](int code, std::string reason = {}) {
        return AppError(Failure{Failure::Kind::FileRead, path, code, true, std::move(reason)});
    };
    // O_NONBLOCK keeps the open from waiting on a named pipe without a writer; the check for a
    // regular file below then refuses it.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        throw failure(errno);
    }
    struct stat info {};
    // The open descriptor is examined, not the path, so the file checked is the one that is read.
    int code = ::fstat(fd, &info) != 0 ? errno : 0;
    if (code == 0 && !S_ISREG(info.st_mode)) {
        code = S_ISDIR(info.st_mode) ? EISDIR : EINVAL; // EINVAL: "not a regular file"
    } else if (code == 0 && info.st_size > MaxTableBytes) {
        code = EFBIG;
    }
    if (code != 0) {
        ::close(fd);
        throw code == EFBIG ? failure(code, "larger than the 64 MiB a list may be") : failure(code);
    }
    std::string bytes;
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            // Kept before close, which may change errno.
            const int code = errno;
            ::close(fd);
            throw failure(code);
        }
        if (got == 0) {
            break;
        }
        bytes.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(fd);
    return bytes;
}

// A row shorter than the header reads as empty cells. The reference is to the row's own cell or to
// one shared empty cell, so it must not outlive the row.
const Cell& Row::at(std::size_t column) const {
    static const Cell empty;
    return column < cells.size() ? cells[column] : empty;
}

Table readCsv(std::string_view bytes, const CsvOptions& options) {
    const std::string text = asUtf8(bytes);
    const char separator = options.separator.value_or(detectSeparator(text));
    Table table;
    // A row starts with one empty cell, so cells.back() is valid from the first character on.
    Row row{1, {Cell{}}};
    int line = 1;
    bool quoted = false;
    const auto endRow = [&] {
        if (!isBlankRow(row)) {
            table.push_back(std::move(row));
        }
        row = Row{line, {Cell{}}};
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const bool lineBreak = c == '\n' || c == '\r';
        if (lineBreak) {
            // CR LF is one line break.
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
                ++i;
            }
            // Breaks inside quotes are counted too, which keeps row numbers in step with the
            // file's lines.
            ++line;
        }
        if (quoted) {
            // Must be tested before the closing quote: inside quotes, "" stands for one quote
            // character, and the second is skipped.
            if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
                row.cells.back().text += '"';
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                // A quoted break is stored as one \n, whether the file has CR, LF or CR LF.
                row.cells.back().text += lineBreak ? '\n' : c;
            }
        } else if (c == '"') {
            quoted = true;
        } else if (c == separator) {
            row.cells.emplace_back();
        } else if (lineBreak) {
            endRow();
        } else {
            row.cells.back().text += c;
        }
    }
    // Takes in a last row without a line break; after a final break the row is blank and is
    // dropped.
    endRow();
    return table;
}

bool isWorkbookPath(const QString& path) {
    return path.endsWith(QLatin1String(".xlsx"), Qt::CaseInsensitive);
}

Table readTable(const QString& path, const CsvOptions& options) {
    if (isWorkbookPath(path)) {
        return readWorkbook(path);
    }
    return readCsv(readListFile(QFile::encodeName(path).toStdString()), options);
}

std::string foldedName(std::string_view name) {
    const QString decomposed = QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()))
                                   .trimmed()
                                   .normalized(QString::NormalizationForm_D);
    QString folded;
    for (const QChar c : decomposed) {
        // Decomposition splits an accented letter into its base and a combining mark, and the mark
        // is left out: "Číslo" becomes "cislo".
        if (c.category() != QChar::Mark_NonSpacing) {
            folded += c.toLower();
        }
    }
    return folded.toStdString();
}

std::optional<std::size_t> columnNamed(const Row& header, const std::vector<std::string>& names) {
    std::optional<std::size_t> found;
    for (std::size_t column = 0; column < header.cells.size(); ++column) {
        // Only the heading is folded here, so `names` must already be in foldedName's form.
        if (std::ranges::find(names, foldedName(header.cells[column].text)) != names.end()) {
            // Two matching columns give no result rather than the first one.
            if (found) {
                return std::nullopt;
            }
            found = column;
        }
    }
    return found;
}

HeadedTable splitHeader(Table table, const std::function<bool(const Cell&)>& isData) {
    HeadedTable headed;
    // One cell that counts as data makes the first row data, and it then stays among the rows.
    if (!table.empty() && std::ranges::none_of(table.front().cells, isData)) {
        headed.header = std::move(table.front());
        table.erase(table.begin());
    }
    headed.rows = std::move(table);
    return headed;
}
