/*
 * Drives the serial port class against a pseudo-terminal: the port opens the terminal's path,
 * while the tests act as the device at the far end by sending, receiving or hanging up. Arrivals
 * and failures come back as Qt signals, so a typical test opens the port, attaches a spy, acts on
 * the far end and waits up to two seconds before it checks the outcome. The spy has to be in place
 * before the far end acts, as it records just what is emitted after it was attached. The last test
 * needs no terminal and compares the port name lists with the serial library's own enumeration.
 */
#include "link/serialport/vacomm.h"

#include "link/serialport/portnames.h"

#include "devicenames.h"
#include "pty.h"

#include <QSerialPortInfo>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <termios.h>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

// An empty string stands for success, so one comparison checks both that an open failed and in
// which words. Other exception types pass through and fail the test.
std::string openError(TVaComm& port) {
    try {
        port.OpenPort();
    } catch (const EVaCommError& error) {
        return error.what();
    }
    return "";
}

class VaCommOnPty : public ::testing::Test {
protected:
    VaCommOnPty() {
        comm.setClosePause(0ms);
        comm.setDeviceName(pty.path());
    }

    // A single read of at most 64 bytes, plenty for the few bytes the tests send. With nothing
    // waiting the count is 0 and the result is empty.
    std::string readAll() {
        std::uint8_t area[64];
        const int n = comm.ReadBytes(area, sizeof area);
        return std::string(area, area + n);
    }

    // Members are destroyed in reverse order, so the port goes before the terminal it may still
    // hold open.
    QTemporaryDir folder;
    TestPty pty;
    TVaComm comm;
};

} // namespace

TEST_F(VaCommOnPty, OpensWithTheDialersLineSettings) {
    ASSERT_EQ(openError(comm), ""); // the refused DTR and RTS calls are no failure
    EXPECT_TRUE(comm.IsPortOpen());
    termios line{};
    // On Linux the master side of a pseudo-terminal reports the settings of the line itself, so
    // this sees what the port has set.
    ASSERT_EQ(tcgetattr(pty.master(), &line), 0);
    EXPECT_EQ(cfgetispeed(&line), B9600);
    EXPECT_EQ(cfgetospeed(&line), B9600);
    EXPECT_EQ(line.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
    EXPECT_EQ(line.c_cflag & (PARENB | CSTOPB | CRTSCTS), 0u);
    EXPECT_EQ(line.c_iflag & (IXON | IXOFF), 0u);
    // Without these two flags bytes arrive at once, not held until a line ends, and are not echoed
    // to the sender.
    EXPECT_EQ(line.c_lflag & (ICANON | ECHO), 0u);
}

TEST_F(VaCommOnPty, OpenFailures) {
    ASSERT_EQ(openError(comm), "");
    EXPECT_EQ(openError(comm), "Can't perform this operation while port is open");
    // The name is fixed while the port is open; the refused call must leave the old one in force.
    EXPECT_THROW(comm.setDeviceName("ttyS0"), EVaCommError);
    EXPECT_EQ(comm.DeviceName(), pty.path());

    // Held by another port: its lock file says the device is busy.
    TVaComm second;
    second.setDeviceName(pty.path());
    EXPECT_EQ(openError(second),
              "Can't open specified device " + pty.path() + " (Error 16, Device or resource busy)");

    TVaComm other;
    for (const std::string& missing :
         {ownDeviceName("/dev/no-such-port"), ownDeviceName("ttyNoSuchPort")}) {
        other.setDeviceName(missing);
        EXPECT_EQ(openError(other), "Specified device not found (" + missing + ").");
    }
    other.setDeviceName(""); // an empty port list
    EXPECT_EQ(openError(other), "Specified device not found ().");

    const std::string notATerminal = folder.filePath("plain-file").toStdString();
    // Opening for writing creates the empty file, and the temporary object closes it again at
    // once. The file exists, so the failure is not "not found" but error 25, as it has no line
    // settings.
    QFile(QString::fromStdString(notATerminal)).open(QIODevice::WriteOnly);
    other.setDeviceName(notATerminal);
    EXPECT_EQ(openError(other), "Can't open specified device " + notATerminal +
                                    " (Error 25, Inappropriate ioctl for device)");
    EXPECT_FALSE(other.IsPortOpen());
}

TEST_F(VaCommOnPty, WritesAndReceives) {
    const std::uint8_t frame[] = {0x0B, 0xC0, 0xAA, 0x00, 0xFF};
    // On a closed port both calls return 0 and do not raise.
    EXPECT_EQ(comm.WriteBytes(frame, 5), 0); // closed
    EXPECT_EQ(comm.ReadBytes(nullptr, 0), 0);

    comm.OpenPort();
    QSignalSpy received(&comm, &TVaComm::OnRxChar);
    EXPECT_EQ(comm.WriteBytes(frame, 5), 5);
    // The length is given because the frame holds a zero byte at index 3, where a plain C string
    // would end.
    EXPECT_EQ(pty.receive(5), std::string(reinterpret_cast<const char*>(frame), 5));

    pty.send("\x06\x06\x41");
    ASSERT_TRUE(received.wait(2000));
    // The signal's second argument is the number of bytes waiting.
    EXPECT_EQ(received.first().at(1).toInt(), 3);
    EXPECT_EQ(readAll(), "\x06\x06\x41");
    EXPECT_EQ(readAll(), "");
}

TEST_F(VaCommOnPty, WhatCameBeforeOpeningIsNotRead) {
    pty.send("stale");
    comm.OpenPort();
    QSignalSpy received(&comm, &TVaComm::OnRxChar);
    pty.send("Z");
    // Had "stale" survived the opening, the read would give it ahead of "Z".
    ASSERT_TRUE(received.wait(2000));
    EXPECT_EQ(readAll(), "Z");
}

TEST_F(VaCommOnPty, WriteThatCannotBeHandedOverGivesWhatWent) {
    // A short limit, so that the write which gets stuck ends after a moment.
    comm.setWaitLimit(20ms);
    comm.OpenPort();
    // Nobody reads the far end, so the line's buffer fills up.
    const std::vector<std::uint8_t> block(4096, 0x55);
    int written = 0;
    // A thousand blocks offer about 4 MB, far more than the line buffers. A round may hand over
    // just part of its block; only a return of 0 means nothing more fits.
    for (int i = 0; i < 1000; ++i) {
        written = comm.WriteBytes(block.data(), static_cast<int>(block.size()));
        if (written == 0) {
            break;
        }
    }
    EXPECT_EQ(written, 0);
}

TEST_F(VaCommOnPty, RefusedWriteRaises) {
    comm.OpenPort();
    pty.hangUp();
    const std::uint8_t wakeUp = 0xAA;
    try {
        // No event loop runs between the hang-up and this write, so the port still counts as open.
        // A closed one would return 0 here and raise nothing.
        comm.WriteBytes(&wakeUp, 1);
        FAIL() << "no error";
    } catch (const EVaCommError& error) {
        EXPECT_STREQ(error.what(), "Write error (5), Input/output error");
    }
}

TEST_F(VaCommOnPty, HangUpClosesThePortAndSaysSo) {
    comm.OpenPort();
    QSignalSpy failed(&comm, &TVaComm::OnPortError);
    pty.hangUp();
    ASSERT_TRUE(failed.wait(2000));
    EXPECT_EQ(failed.first().at(1).toInt(), EIO);
    EXPECT_FALSE(comm.IsPortOpen());
    // One hang-up gives one report, not a series of them.
    EXPECT_EQ(failed.count(), 1);
}

// The read error carries the system's code and text of the read that failed,
// whatever they are: here the port's handle is made a folder's behind its back.
TEST_F(VaCommOnPty, ReadErrorCarriesTheSystemsCode) {
    comm.OpenPort();
    const std::string device = ::ptsname(pty.master());
    int handle = -1;
    // Each link in this folder names the file behind one of the process's handles; the one that
    // leads to the terminal is the port's.
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code ignored;
        // This overload does not throw: a link that can't be read gives an empty path, which
        // matches nothing.
        if (std::filesystem::read_symlink(entry.path(), ignored) == device) {
            handle = std::stoi(entry.path().filename().string());
        }
    }
    ASSERT_GE(handle, 0);
    QSignalSpy failed(&comm, &TVaComm::OnPortError);
    const int directory = ::open(folder.path().toLocal8Bit().constData(), O_RDONLY);
    // The port keeps its handle number, but that number now stands for the folder, and reading a
    // folder fails with EISDIR.
    ASSERT_EQ(::dup2(directory, handle), handle);
    ::close(directory);
    pty.send("x");
    ASSERT_TRUE(failed.wait(2000));
    EXPECT_EQ(failed.first().at(1).toInt(), EISDIR);
    EXPECT_FALSE(comm.IsPortOpen());
}

TEST_F(VaCommOnPty, ClosedPortCanBeOpenedAgain) {
    comm.ClosePort(); // nothing when closed
    comm.OpenPort();
    comm.ClosePort();
    EXPECT_FALSE(comm.IsPortOpen());
    pty.send("x"); // nobody listens

    QSignalSpy received(&comm, &TVaComm::OnRxChar);
    comm.OpenPort();
    EXPECT_TRUE(comm.IsPortOpen());
    pty.send("y");
    ASSERT_TRUE(received.wait(2000));
    // The "x" sent while the port was closed is gone; a reopened port starts as empty as a new
    // one.
    EXPECT_EQ(readAll(), "y");
}

// The system's ports are the serial library's enumeration by name, in its
// order; the list enumerated ahead on a thread of its own is the same, and
// taken again it is enumerated anew.
TEST(PortNames, TheSerialLibrarysEnumerationAlsoWhenTakenAhead) {
    std::vector<std::string> enumerated;
    for (const QSerialPortInfo& port : QSerialPortInfo::availablePorts()) {
        enumerated.push_back(port.portName().toStdString());
    }
    // Holds as long as no port is plugged in or pulled out between the enumerations.
    EXPECT_EQ(systemPortNames(), enumerated);
    PortNamesAhead ahead;
    EXPECT_EQ(ahead.take(), enumerated);
    EXPECT_EQ(ahead.take(), enumerated);
}
