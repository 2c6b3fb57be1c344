/*
 * Plays the far end of a serial line on the master side of a pseudo-terminal, while the code under
 * test opens the slave side through a link. Both ends run on one thread, so receive() alternates
 * between the event loop and short polls until it has enough bytes or time runs out.
 */
#include "pty.h"

#include <QCoreApplication>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <stdexcept>
#include <unistd.h>

TestPty::TestPty() {
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) {
        throw std::runtime_error("no pseudo-terminal");
    }
    path_ = folder_.filePath(QStringLiteral("tty")).toStdString();
    if (!folder_.isValid() || ::symlink(::ptsname(master_), path_.c_str()) != 0) {
        throw std::runtime_error("no name for the pseudo-terminal");
    }
}

TestPty::~TestPty() {
    hangUp();
}

void TestPty::send(const std::string& bytes) const {
    if (::write(master_, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
        throw std::runtime_error("pseudo-terminal refused a write");
    }
}

std::string TestPty::receive(std::size_t count, int ms) const {
    std::string got;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (got.size() < count) {
        if (std::chrono::steady_clock::now() > deadline) {
            break;
        }
        // The programmer's side runs on this thread's event loop meanwhile.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        pollfd p{master_, POLLIN, 0};
        // Waiting only 5 ms at a time gives the event loop its turn again soon; a longer wait
        // would hold up the very code that is to send the bytes.
        if (::poll(&p, 1, 5) <= 0) {
            continue;
        }
        char buffer[256];
        const ssize_t n = ::read(master_, buffer, sizeof buffer);
        if (n <= 0) {
            break;
        }
        got.append(buffer, static_cast<std::size_t>(n));
    }
    return got;
}

void TestPty::hangUp() {
    if (master_ >= 0) {
        ::close(master_);
        // Marks the end as closed, so the destructor does not close the descriptor again after a
        // test has hung up.
        master_ = -1;
    }
}
