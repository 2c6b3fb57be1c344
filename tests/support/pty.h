#pragma once

#include <string>

// A pseudo-terminal whose far end the test holds: what the programmer writes
// to the port is read here, and what is written here arrives at the port.
class TestPty {
public:
    TestPty();
    ~TestPty();
    TestPty(const TestPty&) = delete;
    TestPty& operator=(const TestPty&) = delete;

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
    std::string path_;
};
