/*
 * Checks that a failure is kept as a plain value and turned into words on demand. failureText
 * words a Failure from its kind, subject, code and details. AppError carries the same value, so
 * its message has to match that text, and failureOf has to give the value back from a caught
 * error. Errors of other types come back as a Message failure that holds their text.
 */
#include "core/error.h"

#include <gtest/gtest.h>

#include <cerrno>

// Every failure's message, made from its kind, subject and code.
TEST(FailureText, WordsEachKindFromItsSubjectAndCode) {
    using Kind = Failure::Kind;
    // The fifth value is the read error that ended the transfer, and it appears in brackets inside
    // the longer message.
    Failure stopped{Kind::TransferStopped, "ttyUSB0", EIO, false,
                    "Read error (5), Input/output error"};
    // Set by name after construction, as is the notice below, which spares listing the members
    // before it. The message gives this record out of 239.
    stopped.record = 31;
    // Members left out of the braces take their defaults, so this failure has no code and no
    // reason.
    Failure busyWithNotice{Kind::FileBusy, "a.kst"};
    // The notice is added as a sentence of its own after the message for the kind.
    busyWithNotice.notice = "The previous text of a.kst is kept in /tmp/b";
    // For file failures, the fourth value decides whether a reason follows in brackets: ENOENT
    // with false gives the path alone. With true, code 0 still adds nothing, EINVAL reads as "not
    // a regular file", and a text of its own replaces the system's, so EFBIG alone reads "File too
    // large". Port failures show the code without that flag. The expected numbers and words, such
    // as 16 for EBUSY, are those of Linux in English.
    const std::pair<Failure, std::string> cases[] = {
        {{Kind::Message, {}, 0, false, "'x' is not a valid integer value"},
         "'x' is not a valid integer value"},
        {{Kind::FileRead, "/home/u/a b.kst", ENOENT}, "Unable to read /home/u/a b.kst"},
        {{Kind::FileRead, "a.kst", ENOENT, true},
         "Unable to read a.kst (No such file or directory)"},
        {{Kind::FileRead, "a.kst", EISDIR, true}, "Unable to read a.kst (Is a directory)"},
        {{Kind::FileRead, "fifo", EINVAL, true}, "Unable to read fifo (not a regular file)"},
        {{Kind::FileRead, "a.kst", 0, true}, "Unable to read a.kst"},
        {{Kind::FileWrite, "full.kst", EACCES}, "Unable to write to full.kst"},
        {{Kind::FileWrite, "full.kst", ENOSPC, true},
         "Unable to write to full.kst (No space left on device)"},
        {{Kind::FileWrite, "log.csv", EINVAL, true},
         "Unable to write to log.csv (not a regular file)"},
        // A reason of the programmer's own stands in the system's place.
        {{Kind::FileWrite, "out", ENOTDIR, true, "not a folder"},
         "Unable to write to out (not a folder)"},
        {{Kind::FileRead, "big.csv", EFBIG, true, "larger than the 64 MiB a list may be"},
         "Unable to read big.csv (larger than the 64 MiB a list may be)"},
        {{Kind::OutputIsSource, "a.html"},
         "Unable to write to a.html: it is the file the document is made from"},
        {{Kind::ReadOnlyFile, "a.pdf"}, "Unable to write to a.pdf: the file is read-only"},
        {{Kind::DanglingLink, "a.pdf"},
         "Unable to write to a.pdf: it is a symbolic link to no file"},
        {{Kind::BackupWrite,
          "a.kst",
          ENOSPC,
          true,
          "/home/u/.cache/tarvik-programmer",
          0,
          {},
          "/home"},
         "Unable to write to a.kst: its previous text cannot be kept in "
         "/home/u/.cache/tarvik-programmer, on the disk mounted at /home (No space left on "
         "device)"},
        {busyWithNotice, "Another program is saving a.kst; try again. The previous text of a.kst "
                         "is kept in /tmp/b"},
        {{Kind::StoreLink, "/var/lib/s.reg", ELOOP},
         "/var/lib/s.reg is a symbolic link; the settings store must be a plain file"},
        {{Kind::StoreNotPlain, "/var/lib/s.reg", EINVAL},
         "/var/lib/s.reg is not a plain file; the settings store must be a plain file"},
        {{Kind::StoreHardLinks, "/var/lib/s.reg", EMLINK},
         "/var/lib/s.reg has other names (hard links); the settings store must be a plain file"},
        {{Kind::StoreTooLarge, "/var/lib/s.reg", EFBIG},
         "/var/lib/s.reg is larger than 1 MiB; the settings store must be smaller"},
        {{Kind::FileRead, "a.kst", EFBIG, true}, "Unable to read a.kst (File too large)"},
        {{Kind::ValueRead, "COM"}, "Failed to get data for 'COM'"},
        {{Kind::ValueType, "COMI"}, "Invalid data type for 'COMI'"},
        {{Kind::ValueWrite, "COM"}, "Failed to set data for 'COM'"},
        {{Kind::PortNotFound, ""}, "Specified device not found ()."},
        {{Kind::PortNotFound, "ttyUSB0"}, "Specified device not found (ttyUSB0)."},
        {{Kind::PortOpen, "/dev/pts/3", EBUSY},
         "Can't open specified device /dev/pts/3 (Error 16, Device or resource busy)"},
        {{Kind::PortRead, "ttyUSB0", EIO}, "Read error (5), Input/output error"},
        {{Kind::PortWrite, "ttyUSB0", ENXIO}, "Write error (6), No such device or address"},
        {stopped, "The dialer was not completely programmed: the transfer stopped at record 31 of "
                  "239 (Read error (5), Input/output error). Send the configuration again."},
    };
    // Every row runs through both routes, the bare value and the error built from it, so the two
    // cannot drift apart in wording.
    for (const auto& [failure, text] : cases) {
        EXPECT_EQ(failureText(failure), text);
        const AppError error(failure);
        EXPECT_EQ(error.what(), text);
        EXPECT_EQ(failureOf(error), failure); // the value travels with the error
    }
}

TEST(FailureOf, AnyOtherErrorIsItsMessage) {
    // A standard exception carries no Failure, so its message becomes the fifth value, with an
    // empty subject and code 0.
    const std::runtime_error error("out of range");
    EXPECT_EQ(failureOf(error), (Failure{Failure::Kind::Message, {}, 0, false, "out of range"}));
    // An AppError made from a text alone must also hold a usable failure, of kind Message.
    EXPECT_EQ(AppError("plain").failure().kind, Failure::Kind::Message);
}
