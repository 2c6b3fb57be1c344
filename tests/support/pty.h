#pragma once

#include <QTemporaryDir>

#include <string>

// A pseudo-terminal whose far end the test holds: what the programmer writes
// to the port is read here, and what is written here arrives at the port.
class TestPty {
public:
    TestPty();
    ~TestPty();
    TestPty(const TestPty&) = delete;
    TestPty& operator=(const TestPty&) = delete;

    // The port's name: a link to the pseudo-terminal in a folder of this
    // pseudo-terminal's own. The serial layer locks a device by the name it
    // opens, in the machine-wide lock folder, and the system hands a freed
    // pseudo-terminal number to the next program at once, before the layer
    // of the program that closed it has removed its lock; under a name of
    // its own a test never meets another program's lock.
    const std::string& path() const { return path_; }
    int master() const { return master_; }

    void send(const std::string& bytes) const;
    // Waits up to `ms` for `count` bytes, running the event loop meanwhile;
    // gives what came.
    std::string receive(std::size_t count, int ms = 2000) const;
    // Hangs up: the far end goes away.
    void hangUp();

private:
    int master_ = -1;
    QTemporaryDir folder_;
    std::string path_;
};
