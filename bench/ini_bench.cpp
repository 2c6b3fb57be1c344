// Open and Save of configuration files with foreign sections before and after
// the configuration's own, each timed beside one parse of the same file in the
// same run: reading it and splitting every line into its section name or its
// key and value once (for Save, that and saving the same bytes). The peak memory of an Open and of
// a Save of the largest file is measured in a child process, beside the file's size.
//
//   ini_bench [LARGEST_MB]   (default 60: the store reads no file beyond MaxFileBytes)

#include "median.h"

#include "core/fields.h"
#include "core/memoryfields.h"
#include "store/configfile.h"
#include "store/filereplace.h"
#include "store/inifile.h"
#include "store/trimmed.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// A configuration with every field set, as a user would save it.
MemoryFields filledConfiguration() {
    MemoryFields fields;
    int serial = 0;
    for (const Field& field : fieldCatalogue()) {
        if (field.kind == FieldKind::PhoneNumber) {
            fields.setText(field.name, "+421" + std::to_string(900000 + ++serial));
        }
    }
    for (const Field& field : fieldCatalogue()) {
        if (field.kind == FieldKind::SmsText) {
            fields.setText(field.name, "Alarm text of " + field.name);
        } else if (field.kind == FieldKind::DtmfCode) {
            fields.setText(field.name, "1234");
        } else if (field.kind == FieldKind::RelayTime) {
            fields.setText(field.name, "5");
        }
    }
    fields.setChoicePosition(std::string(IntervalField), 8);
    fields.setChoicePosition(std::string(HourField), 7);
    fields.setFlag("rbVST1_1", true);
    fields.setFlag("rbVST2_2", true);
    return fields;
}

// Writes `bytes` of foreign sections of 40 entries each to `out`.
void writeForeign(std::ofstream& out, std::size_t bytes, int& section) {
    std::string chunk;
    while (bytes > 0) {
        chunk = "[Foreign section " + std::to_string(++section) + "]\r\n";
        for (int key = 1; key <= 40; ++key) {
            chunk += "Setting" + std::to_string(key) + " = value number " + std::to_string(key) +
                     " of a tool beside the programmer\r\n";
        }
        chunk.resize(std::min(chunk.size(), bytes));
        out << chunk;
        bytes -= chunk.size();
    }
    out << "\r\n";
}

void writeTestFile(const std::string& path, std::size_t foreignBytes, const std::string& own) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    int section = 0;
    writeForeign(out, foreignBytes / 2, section);
    out << own;
    writeForeign(out, foreignBytes - foreignBytes / 2, section);
}

// One parse of a file: its bytes read, every line split into a section name
// or a key and value with the blanks around them dropped. The sum of the
// lengths keeps the work from being optimised away.
std::size_t parseOnce(const std::string& path) {
    const FileContent file = readFile(path);
    const std::string_view text = file.bytes;
    std::size_t sum = 0;
    for (std::size_t start = 0; start < text.size();) {
        const auto end = std::min(text.find('\n', start), text.size());
        std::string_view line = text.substr(start, end - start);
        if (line.ends_with('\r')) {
            line.remove_suffix(1);
        }
        line = trimmed(line, " \t");
        if (line.starts_with('[')) {
            sum += trimmed(line.substr(1, line.find(']') - 1), " \t").size();
        } else if (const auto equals = line.find('='); equals != std::string_view::npos) {
            sum += trimmed(line.substr(0, equals), " \t").size() +
                   trimmed(line.substr(equals + 1), " \t").size();
        }
        start = end + 1;
    }
    return sum;
}

// Every key of the configuration read through the INI layer alone.
std::size_t readEveryKey(const std::string& path) {
    const IniFile file(path);
    std::size_t sum = 0;
    for (const ConfigurationKey& key : configurationKeys()) {
        sum += file.document().readText(key.section, key.field->name, "").size();
    }
    return sum;
}

double secondsOf(const std::function<void()>& run) {
    const auto start = Clock::now();
    run();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

std::string shown(double seconds) {
    char text[32];
    if (seconds < 1e-3) {
        std::snprintf(text, sizeof text, "%.1f us", seconds * 1e6);
    } else if (seconds < 1) {
        std::snprintf(text, sizeof text, "%.2f ms", seconds * 1e3);
    } else {
        std::snprintf(text, sizeof text, "%.3f s", seconds);
    }
    return text;
}

// Times each measure `rounds` times, the measures taking turns so that the
// machine's load falls on all alike, and prints each median beside the
// reference's (the first measure).
void compare(const std::string& title, int rounds,
             const std::vector<std::pair<std::string, std::function<void()>>>& measures) {
    std::vector<std::vector<double>> times(measures.size());
    for (int round = 0; round < rounds; ++round) {
        for (std::size_t i = 0; i < measures.size(); ++i) {
            times[i].push_back(secondsOf(measures[i].second));
        }
    }
    const double reference = median(times[0]);
    std::printf("%s\n", title.c_str());
    for (std::size_t i = 0; i < measures.size(); ++i) {
        const double value = median(times[i]);
        std::printf("  %-36s %12s  ratio %.3f\n", measures[i].first.c_str(), shown(value).c_str(),
                    value / reference);
    }
}

// Peak resident memory of a child process that runs `work` once, in MiB.
double peakMiBOf(const std::function<void()>& work) {
    const pid_t child = ::fork();
    if (child == 0) {
        work();
        ::_exit(0);
    }
    int status = 0;
    rusage usage{};
    ::wait4(child, &status, 0, &usage);
    return usage.ru_maxrss / 1024.0;
}

} // namespace

int main(int argc, char** argv) {
    const std::size_t largestMB = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 60;
    std::string folder = (std::filesystem::temp_directory_path() / "ini_bench.XXXXXX").string();
    if (::mkdtemp(folder.data()) == nullptr) {
        std::perror("mkdtemp");
        return 1;
    }
    const MemoryFields configuration = filledConfiguration();
    IniDocument ownDocument;
    writeConfiguration(configuration, ownDocument);
    const std::string own = ownDocument.bytes();

    struct Case {
        std::string name;
        std::size_t foreignBytes;
        int rounds;
    };
    const std::vector<Case> cases = {
        {"1 KB", 1024, 2001},
        {"1 MB", 1 << 20, 61},
        {std::to_string(largestMB) + " MB", largestMB << 20, 9},
    };
    std::vector<std::string> paths;
    for (const Case& c : cases) {
        paths.push_back(folder + "/" + std::to_string(c.foreignBytes) + ".kst");
        writeTestFile(paths.back(), c.foreignBytes, own);
    }

    // Memory first, while this process is still small: a child inherits its
    // pages.
    const std::string& largest = paths.back();
    const double fileMiB = std::filesystem::file_size(largest) / 1048576.0;
    const double idle = peakMiBOf([] {});
    const double open = peakMiBOf([&] {
        MemoryFields fields;
        openConfiguration(fields, largest);
    });
    const double save = peakMiBOf([&] { saveConfiguration(configuration, largest); });
    std::printf("Peak memory, file of %.1f MiB (a child doing nothing: %.1f MiB)\n", fileMiB, idle);
    std::printf("  Open  %8.1f MiB  ratio to the file %.2f\n", open, open / fileMiB);
    std::printf("  Save  %8.1f MiB  ratio to the file %.2f\n\n", save, save / fileMiB);

    for (std::size_t i = 0; i < cases.size(); ++i) {
        const std::string& path = paths[i];
        const std::string bytes = readFile(path).bytes;
        char title[96];
        std::snprintf(title, sizeof title, "File of %zu bytes (%s of foreign sections)",
                      bytes.size(), cases[i].name.c_str());
        compare(title, cases[i].rounds,
                {
                    {"one parse of the file", [&] { parseOnce(path); }},
                    {"Open: every key read from the file", [&] { readEveryKey(path); }},
                    {"Open into fields held in memory",
                     [&] {
                         MemoryFields fields;
                         openConfiguration(fields, path);
                     }},
                });
        compare("", cases[i].rounds,
                {
                    {"one parse and one save of the file",
                     [&] {
                         parseOnce(path);
                         if (!saveFile(path, bytes)) {
                             std::abort();
                         }
                     }},
                    {"Save over the file", [&] { saveConfiguration(configuration, path); }},
                });
    }

    // One value of 4094 double quotes, and a file of such values.
    const std::string quotes(4094, '"');
    std::string quoteFile = "[Q]\r\n";
    while (quoteFile.size() < 770000) {
        quoteFile.append(1, 'k').append(std::to_string(quoteFile.size())).append(1, '=');
        quoteFile.append(quotes).append("\r\n");
    }
    const std::string quotePath = folder + "/quotes.kst";
    std::ofstream(quotePath, std::ios::binary) << quoteFile;
    const IniDocument quoteDocument("[Q]\r\nk=" + quotes + "\r\n");
    compare("Values of 4094 double quotes", 21,
            {
                {"one parse of a file of them", [&] { parseOnce(quotePath); }},
                {"every value of that file read",
                 [&] {
                     const IniFile file(quotePath);
                     for (std::size_t at = 5; at < quoteFile.size();) {
                         const auto equals = quoteFile.find('=', at);
                         file.document().read("Q", quoteFile.substr(at, equals - at));
                         at = quoteFile.find('\n', equals) + 1;
                     }
                 }},
                {"one such value read", [&] { quoteDocument.read("Q", "k"); }},
                {"one such value written",
                 [&] {
                     IniDocument document;
                     document.writeText("Q", "k", quotes);
                 }},
            });

    std::filesystem::remove_all(folder);
    return 0;
}
