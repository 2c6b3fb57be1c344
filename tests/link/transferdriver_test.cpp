#include "link/serialport/vacomm.h"
#include "link/transfer/transferdriver.h"

#include "core/error.h"

#include "pty.h"

#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

using namespace std::chrono_literals;

namespace {

const std::string ready = std::string(14, 'R') + "\x06\x06";

// What a driver told its view, in the transfer's terms.
class RecordingView : public TransferView {
public:
    void waitingForAnswer() override { ++waits; }
    void recordWritten(int record) override { lastRecord = record; }
    void finished() override { ++finishes; }
    void stopped(const Failure& failure) override { stoppedWith = failure; }
    void wakeUpNotWritten() override { ++notWritten; }
    void failed(const std::exception& error) override { errors.push_back(error.what()); }

    int waits = 0;
    int lastRecord = 0;
    int finishes = 0;
    int notWritten = 0;
    std::optional<Failure> stoppedWith;
    std::vector<std::string> errors;
};

// One dialer on its own pseudo-terminal, with the port and the driver to it.
struct Line {
    explicit Line(const SerialDriverCalls& driverCalls = systemSerialDriverCalls()) {
        comm.setClosePause(0ms);
        comm.setDeviceName(pty.path());
        comm.setDriverCalls(driverCalls);
        comm.OpenPort();
        driver.setView(view);
        driver.wakeUpTimer().setInterval(20ms);
    }

    // Answers the wake-up and echoes frames until record `last` is written.
    // The wake-up ticks every 20 ms, so on a busy machine several wake-up
    // bytes may wait before the answer, and more may follow it until the
    // driver has read the answer: they stand before the first frame.
    void programUntil(int last) {
        const std::string wakeUps = pty.receive(1);
        ASSERT_FALSE(wakeUps.empty());
        ASSERT_EQ(wakeUps.find_first_not_of('\xAA'), std::string::npos) << wakeUps;
        pty.send(ready);
        while (view.lastRecord < last) {
            std::string frame = pty.receive(SendFrame::Size);
            if (view.lastRecord == 0) {
                frame.erase(0, frame.find_first_not_of('\xAA'));
                frame += pty.receive(SendFrame::Size - frame.size());
            }
            ASSERT_EQ(frame.size(), std::size_t{SendFrame::Size});
            pty.send(frame.substr(2));
            const int written = view.lastRecord;
            ASSERT_TRUE(QTest::qWaitFor([&] { return view.lastRecord > written; }, 2000));
        }
    }

    TestPty pty;
    TVaComm comm;
    ImageTable table;
    RecordingView view;
    TransferDriver driver{table, comm};
};

} // namespace

// Two drivers, one per port, on one event loop: each takes only its own
// port's bytes and runs its own timers.
TEST(TransferDriver, TwoRunSideBySide) {
    auto first = std::make_unique<Line>();
    auto second = std::make_unique<Line>();
    first->driver.start();
    second->driver.start();
    first->programUntil(3);
    EXPECT_EQ(second->view.lastRecord, 0);
    EXPECT_TRUE(second->driver.wakeUpTimer().isActive());
    EXPECT_FALSE(first->driver.wakeUpTimer().isActive());
    EXPECT_GT(second->view.waits, 1); // its wake-up went on meanwhile

    second->programUntil(2);
    EXPECT_EQ(first->view.lastRecord, 3);
    first->driver.end();
    EXPECT_FALSE(first->comm.IsPortOpen());
    EXPECT_TRUE(second->comm.IsPortOpen());
    second->driver.end();
    for (const Line* line : {first.get(), second.get()}) {
        EXPECT_FALSE(line->view.stoppedWith);
        EXPECT_TRUE(line->view.errors.empty());
    }
}

// The port's failure in the record phase stops the transfer with the port's
// read error, its code kept for the hint.
TEST(TransferDriver, PortFailureStopsWithThePortsReadError) {
    Line line;
    line.driver.start();
    line.programUntil(2);
    emit line.comm.OnPortError(&line.comm, EIO);
    ASSERT_TRUE(line.view.stoppedWith);
    EXPECT_EQ(*line.view.stoppedWith,
              Transfer::failureAt(2, "Read error (5), Input/output error", EIO));
    EXPECT_FALSE(line.comm.IsPortOpen());
}

// A USB adapter's serial driver as the port meets it: the settings it holds,
// and each one it was asked to take.
class AdapterDriver : public SerialDriverCalls {
public:
    enum class Kind { Flags, NoSuchCall, Refuses };
    AdapterDriver(Kind kind, unsigned flags) : kind_(kind) {
        held.flags = static_cast<int>(flags);
        held.xmit_fifo_size = 62;
        held.custom_divisor = 7;
    }

    std::optional<serial_struct> settings(int) const override {
        if (kind_ == Kind::NoSuchCall) {
            return std::nullopt;
        }
        return held;
    }
    bool setSettings(int, const serial_struct& settings) const override {
        asked.push_back(settings);
        if (kind_ == Kind::Refuses) {
            return false;
        }
        held = settings;
        return true;
    }

    mutable serial_struct held{};
    mutable std::vector<serial_struct> asked;

private:
    Kind kind_;
};

// The port asks for low latency when it opens and gives the flags back when
// the transfer closes it; a driver that has it already, lacks the call or
// refuses is left as it is.
TEST(TransferDriver, LowLatencyWhileTheTransferHasThePort) {
    using Kind = AdapterDriver::Kind;
    constexpr unsigned Other = ASYNC_SKIP_TEST | ASYNC_SPD_HI;
    const struct {
        const char* driver;
        Kind kind;
        unsigned flags;
        std::vector<unsigned> asked;
    } cases[] = {
        {"ftdi_sio", Kind::Flags, Other, {Other | ASYNC_LOW_LATENCY, Other}},
        {"already low", Kind::Flags, Other | ASYNC_LOW_LATENCY, {}},
        {"no such call", Kind::NoSuchCall, Other, {}},
        {"refuses", Kind::Refuses, Other, {Other | ASYNC_LOW_LATENCY}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.driver);
        AdapterDriver adapter(c.kind, c.flags);
        Line line(adapter);
        line.driver.start();
        line.programUntil(2);
        const bool lowAsked = !c.asked.empty();
        EXPECT_EQ(adapter.asked.size(), lowAsked ? 1U : 0U) << "while the records go out";
        line.driver.end();
        EXPECT_FALSE(line.comm.IsPortOpen());
        std::vector<unsigned> asked;
        for (const serial_struct& settings : adapter.asked) {
            asked.push_back(static_cast<unsigned>(settings.flags));
            // The rest of the settings stay as the driver gave them.
            EXPECT_EQ(settings.xmit_fifo_size, 62);
            EXPECT_EQ(settings.custom_divisor, 7);
        }
        EXPECT_EQ(asked, c.asked);
        EXPECT_TRUE(line.view.errors.empty());
        EXPECT_FALSE(line.view.stoppedWith);
    }
}

// An error a handler raises goes to the view, which decides what follows.
TEST(TransferDriver, ReadErrorBeforeTheRecordsGoesToTheView) {
    struct RefusingPort : TransferPort {
        int write(const std::uint8_t*, int count) override { return count; }
        int read(std::uint8_t*, int) override {
            throw AppError("Read error (5), Input/output error");
        }
        void close() override {}
    } port;
    ImageTable table;
    RecordingView view;
    TransferDriver driver(table, port);
    driver.setView(view);
    driver.start();
    driver.bytesReceived();
    EXPECT_EQ(view.errors, std::vector<std::string>{"Read error (5), Input/output error"});
    EXPECT_TRUE(driver.wakeUpTimer().isActive());
}
