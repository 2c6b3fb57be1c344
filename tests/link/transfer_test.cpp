/*
 * Runs a transfer to the dialer without hardware or real time. A fake port records what is written
 * and hands out prepared bytes, and a fake view doubles as the timers, so the tests cause ticks,
 * arrivals and expiries by hand. A transfer goes from start() through a wake-up byte per tick to a
 * 16-byte ready answer, then writes 239 records as 18-byte frames, each one waiting for the echo
 * of its data, and ends at position 240. Wrong or late echoes lead to a quiet wait of 200 ms and
 * another writing.
 */
#include "link/transfer/transfer.h"

#include "core/builder.h"
#include "core/error.h"
#include "core/memoryfields.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <deque>
#include <functional>
#include <map>
#include <set>
#include <vector>

using namespace std::chrono_literals;

namespace {

using Bytes = std::vector<std::uint8_t>;

// Adds to the log of what the port and the view were told, where one is kept.
void note(std::vector<std::string>* events, const std::string& event) {
    if (events) {
        events->push_back(event);
    }
}

class FakePort : public TransferPort {
public:
    // A refused write throws before it is recorded, while one that reports fewer bytes through
    // writeResult is still recorded in full.
    int write(const std::uint8_t* bytes, int count) override {
        if (writeError != 0) {
            throw AppError(Failure{Failure::Kind::PortWrite, "ttyUSB0", writeError});
        }
        writes.emplace_back(bytes, bytes + count);
        note(events, "write " + std::to_string(count));
        return writeResult < 0 ? count : writeResult;
    }
    int read(std::uint8_t* area, int size) override {
        if (readError != 0) {
            throw AppError(Failure{Failure::Kind::PortRead, "ttyUSB0", readError});
        }
        ++reads;
        int n = 0;
        for (; n < size && !incoming.empty(); ++n) {
            area[n] = incoming.front();
            incoming.pop_front();
        }
        return n;
    }
    void close() override { ++closes; }

    std::vector<std::string>* events = nullptr;
    std::vector<Bytes> writes;
    std::deque<std::uint8_t> incoming;
    int writeResult = -1; // -1: everything written
    int writeError = 0;   // the system's code the port's writes fail with
    int readError = 0;
    int reads = 0;
    int closes = 0;
};

// The timers and the dialog as the transfer sees them; closing the dialog
// hides it, which ends the transfer, as the send dialog does.
class FakeView : public TransferView, public TransferTimers {
public:
    void waitingForAnswer() override {
        waiting = true;
        progress = 0;
        note(events, "waiting");
    }
    void recordWritten(int record) override {
        waiting = false;
        progress = record;
        note(events, "record " + std::to_string(record));
    }
    void finished() override { close(); }
    // The failure is kept before close(), which calls back into the transfer and ends it.
    void stopped(const Failure& failure) override {
        stoppedWith = failure;
        close();
    }
    void wakeUpNotWritten() override { ++writingErrors; }
    void failed(const std::exception&) override { ADD_FAILURE() << "no driver here"; }

    void startWakeUpTimer() override { wakeUp = true; }
    void stopWakeUpTimer() override { wakeUp = false; }
    // Only the length of the wait is kept; an empty value means that no reply timer runs. No time
    // passes until a test calls replyTimerExpired().
    void startReplyTimer(std::chrono::milliseconds wait) override { replyTimer = wait; }
    void stopReplyTimer() override { replyTimer.reset(); }

    std::vector<std::string>* events = nullptr;
    Transfer* transfer = nullptr;
    bool waiting = false;
    // -1 until the transfer first reports, so that 0 proves the waiting state was shown.
    int progress = -1;
    bool wakeUp = false;
    std::optional<std::chrono::milliseconds> replyTimer;
    int closes = 0;
    int writingErrors = 0;
    std::optional<Failure> stoppedWith;

private:
    // end() runs while the transfer is still inside the call that led here, so the transfer must
    // bear being ended from within its own methods. The loops of the tests watch closes to know
    // when to stop.
    void close() {
        ++closes;
        transfer->end();
    }
};

Bytes operator+(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Only the 15th and 16th byte count, both Ack; the other 14 may be anything.
Bytes readyAnswer() {
    Bytes answer(16, 0x41);
    answer[14] = Ack;
    answer[15] = Ack;
    return answer;
}

// The members are public because one test passes functions that reach them through a
// TransferTest&; protected access from a derived test class does not work through a reference to
// the base.
class TransferTest : public ::testing::Test {
public:
    TransferTest() {
        view.transfer = &transfer;
        transfer.setView(view);
        transfer.setTimers(view);
    }

    void build() {
        // The fixed clock makes record 239 predictable: its text is 24/03/03,09:05.
        ImageBuilder([] { return LocalTime{2024, 3, 3, 9, 5}; }).fill(fields, table);
    }

    // One call is one arrival signal, however many bytes it brings; a split reply is made with
    // several calls.
    void receive(const Bytes& bytes) {
        port.incoming.insert(port.incoming.end(), bytes.begin(), bytes.end());
        transfer.bytesReceived();
    }

    // Needs at least one write. The reference points into the list and may be invalid after the
    // next write, so a frame to compare later has to be copied.
    const Bytes& lastWrite() const { return port.writes.back(); }

    // The 16 bytes a dialer answers the last frame with.
    Bytes echo() const { return Bytes(lastWrite().begin() + 2, lastWrite().end()); }

    // Shows the dialog, lets the first tick go and answers it.
    void startRecords() {
        // Leaves two writes behind, the wake-up byte and record 1, so once record n is out there
        // are 1 + n, provided none was repeated.
        build();
        transfer.start();
        transfer.wakeUpTick();
        receive(readyAnswer());
    }

    // Confirms frames until record n has been written.
    void confirmUntil(int n) {
        // With n = 240 the echo of record 239 ends the transfer. Only an accepted echo moves the
        // position here, so this must not be called once the transfer has stopped short of n, or
        // the loop never ends.
        while (transfer.transferPosition() < n) {
            receive(echo());
        }
    }

    // Lets the reply timer run out as often as it is restarted, counting the
    // time that passes; stops when the dialog has closed or a write went out.
    std::chrono::milliseconds expireUntilWrite() {
        std::chrono::milliseconds waited{0};
        const std::size_t writes = port.writes.size();
        while (view.replyTimer && port.writes.size() == writes && view.closes == 0) {
            waited += *view.replyTimer;
            // Cleared before the call like a timer that has fired; the transfer may start a new
            // one during the call, and the loop then waits for that.
            view.replyTimer.reset();
            transfer.replyTimerExpired();
        }
        return waited;
    }

    MemoryFields fields;
    ImageTable table;
    FakePort port;
    FakeView view;
    Transfer transfer{table, port};
};

} // namespace

TEST_F(TransferTest, ShowingTheDialogWaitsForTheDialer) {
    transfer.start();
    EXPECT_EQ(transfer.transferPosition(), 0);
    EXPECT_EQ(transfer.replyBuffer().length(), 0);
    EXPECT_TRUE(view.waiting);
    EXPECT_EQ(view.progress, 0);
    EXPECT_TRUE(view.wakeUp);
    EXPECT_TRUE(port.writes.empty()); // the first wake-up byte waits for the first tick

    transfer.wakeUpTick();
    transfer.wakeUpTick();
    EXPECT_EQ(port.writes, (std::vector<Bytes>{{0xAA}, {0xAA}}));
}

struct ReadyCase {
    const char* name;
    std::vector<Bytes> pieces; // arrivals in order; an empty piece is a tick
    bool starts;
};

TEST_F(TransferTest, ReadyAnswerCases) {
    Bytes wrong16th = readyAnswer();
    wrong16th[15] = 0x15;
    Bytes eighteen(18, Ack); // the ready answer and two more Acks
    std::ranges::copy(readyAnswer(), eighteen.begin());
    const Bytes ready = readyAnswer();
    const Bytes first(ready.begin(), ready.begin() + 10);
    const Bytes rest(ready.begin() + 10, ready.end());
    Bytes zeros(16, 0x00);
    zeros[14] = zeros[15] = Ack;

    // The tick between two pieces throws the first 10 bytes away, and the 6 that follow are too
    // few. Without the tick 10 + 6 make the answer. Fifteen Acks are not enough either, as the
    // 16th byte has not come.
    const ReadyCase cases[] = {
        {"whole", {readyAnswer()}, true},
        {"any first 14 bytes", {zeros}, true},
        {"in pieces", {first, rest}, true},
        {"in pieces with a tick between", {first, {}, rest}, false},
        {"18 bytes at once", {eighteen}, true},
        {"wrong 16th byte", {wrong16th}, false},
        {"15 bytes", {Bytes(15, Ack)}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        port.writes.clear();
        build();
        transfer.start();
        transfer.wakeUpTick();
        for (const auto& piece : c.pieces) {
            if (piece.empty()) {
                transfer.wakeUpTick();
            } else {
                receive(piece);
            }
        }
        EXPECT_EQ(transfer.transferPosition(), c.starts ? 1 : 0);
        EXPECT_EQ(view.wakeUp, !c.starts);
        EXPECT_EQ(view.waiting, !c.starts);
        if (c.starts) {
            EXPECT_EQ(transfer.replyBuffer().length(), 0); // bytes after the 16th go too
            EXPECT_EQ(lastWrite().size(), 18u);
            EXPECT_EQ(view.progress, 1);
        } else {
            EXPECT_EQ(lastWrite(), Bytes{0xAA});
            transfer.wakeUpTick(); // the next tick throws away what came
            EXPECT_EQ(transfer.replyBuffer().length(), 0);
        }
        transfer.end();
    }
}

TEST_F(TransferTest, WakeUpWriteNotReportedStopsTheWakeUp) {
    transfer.start();
    port.writeResult = 0;
    transfer.wakeUpTick();
    EXPECT_FALSE(view.wakeUp);
    EXPECT_EQ(view.writingErrors, 1);
    EXPECT_TRUE(view.waiting);
    EXPECT_EQ(view.closes, 0);

    // A ready answer that still arrives starts the records.
    port.writeResult = -1;
    receive(readyAnswer());
    EXPECT_EQ(transfer.transferPosition(), 1);
    EXPECT_FALSE(view.waiting);
}

TEST_F(TransferTest, WakeUpWriteErrorStopsTheWakeUpAndIsRaised) {
    transfer.start();
    port.writeError = EIO;
    // The timer must be stopped before the exception leaves wakeUpTick(), or the next tick would
    // raise it again.
    EXPECT_THROW(transfer.wakeUpTick(), AppError);
    EXPECT_FALSE(view.wakeUp);
    EXPECT_TRUE(view.waiting);
    EXPECT_EQ(view.closes, 0);
}

TEST_F(TransferTest, ReadErrorBeforeTheRecordsIsRaised) {
    transfer.start();
    transfer.wakeUpTick();
    port.readError = EIO;
    EXPECT_THROW(transfer.bytesReceived(), AppError);
    EXPECT_TRUE(view.wakeUp);
}

// The dialog's progress bar repaints when it is set: the frame goes out
// first, so the dialer's echo never waits for the dialog.
TEST_F(TransferTest, EachFrameIsWrittenBeforeTheDialogShowsIt) {
    build();
    transfer.start();
    transfer.wakeUpTick();
    std::vector<std::string> events;
    port.events = &events;
    view.events = &events;
    receive(readyAnswer());
    receive(echo());
    Bytes wrong = echo();
    wrong[0] ^= 0xFF;
    receive(wrong);
    expireUntilWrite(); // the same record again, once the line is quiet
    EXPECT_EQ(events, (std::vector<std::string>{"write 18", "record 1", "write 18", "record 2",
                                                "write 18", "record 2"}));
}

TEST_F(TransferTest, EchoInPiecesIsComparedWhenWhole) {
    startRecords();
    const Bytes whole = echo();
    receive(Bytes(whole.begin(), whole.begin() + 10));
    EXPECT_EQ(transfer.transferPosition(), 1);
    EXPECT_EQ(port.writes.size(), 2u);
    receive(Bytes(whole.begin() + 10, whole.end()));
    EXPECT_EQ(transfer.transferPosition(), 2);
    EXPECT_EQ(view.progress, 2);
    EXPECT_EQ(lastWrite()[1], 0x10); // record 2 at 0x0010
}

// Each case fills some fields, runs the transfer to one record and checks its
// frame, the echo length and which echo bytes count.
struct FrameCase {
    const char* name;
    std::vector<std::pair<const char*, std::string>> fields;
    int record;
    Bytes payloadStart; // the first bytes of the payload
    // How many data bytes at the front of the echo must agree. A 4-digit number counts 5, its
    // length byte 04 and the digits; the 14 characters of record 239 count 14.
    int echoLength;
};

TEST_F(TransferTest, FramesAndTheirEchoes) {
    // Forty characters give the length byte 0x28. Chunk 1 holds it and characters 0 to 14, chunk 2
    // characters 15 to 30.
    const std::string message40 = "Alarm on input one, check the house now!";
    ASSERT_EQ(message40.size(), 40u);
    const FrameCase cases[] = {
        {"4-digit number", {{"editPOV1_1", "1234"}}, 1, {0x04, '1', '2', '3', '4'}, 5},
        {"empty number", {}, 1, Bytes{0x0F} + Bytes(15, 0), 16},
        {"40-character message, chunk 1",
         {{"editTCV1_1", "+421900"}, {"memoSMSV1", message40}},
         175,
         Bytes{0x28} + Bytes(message40.begin(), message40.begin() + 15),
         16},
        {"40-character message, chunk 2",
         {{"editTCV1_1", "+421900"}, {"memoSMSV1", message40}},
         176,
         Bytes(message40.begin() + 15, message40.begin() + 31),
         16},
        {"record 239",
         {},
         239,
         {'2', '4', '/', '0', '3', '/', '0', '3', ',', '0', '9', ':', '0', '5'},
         14},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        port.writes.clear();
        fields = MemoryFields();
        for (const auto& [name, text] : c.fields) {
            fields.setText(name, text);
        }
        startRecords();
        confirmUntil(c.record);
        const Bytes frame = lastWrite();
        ASSERT_EQ(frame.size(), 18u);
        EXPECT_EQ(frame[0] << 8 | frame[1], BlockAddressTable::at(c.record));
        EXPECT_EQ(Bytes(frame.begin() + 2, frame.begin() + 2 + c.payloadStart.size()),
                  c.payloadStart);
        EXPECT_EQ(transfer.echoLength(), c.echoLength);
        EXPECT_EQ(
            Bytes(transfer.expectedEcho().begin(), transfer.expectedEcho().begin() + c.echoLength),
            Bytes(frame.begin() + 2, frame.begin() + 2 + c.echoLength));
        EXPECT_EQ(view.progress, c.record);

        // A difference behind the first N bytes is no mismatch...
        if (c.echoLength < 16) {
            Bytes late = echo();
            // Index 5 for the 4-digit number is the first byte past those compared; for an echo
            // length of 16 there is no such byte, hence the condition.
            late[c.echoLength] ^= 0xFF;
            receive(late);
            EXPECT_EQ(transfer.transferPosition(), c.record + 1);
            transfer.end();
            continue;
        }
        // ... one within them writes the same frame again once the line is quiet.
        Bytes wrong = echo();
        wrong[c.echoLength - 1] ^= 0xFF;
        const std::size_t writes = port.writes.size();
        receive(wrong);
        EXPECT_EQ(transfer.transferPosition(), c.record);
        // A wrong echo is not answered at once: the frame waits until 200 ms have gone by with
        // nothing received.
        EXPECT_EQ(port.writes.size(), writes);
        EXPECT_EQ(expireUntilWrite(), 200ms);
        EXPECT_EQ(port.writes.size(), writes + 1);
        EXPECT_EQ(lastWrite(), frame);
        EXPECT_EQ(view.progress, c.record);
        transfer.end();
    }
}

TEST_F(TransferTest, EmptyMessageRepeatsTheFrameBefore) {
    fields.setText("editTCV1_1", "+421900");
    // With its length byte the text fills 8 chunks exactly, 1 + 127 = 8 * 16, so records 175 to
    // 182 have no unused bytes and the last frame holds 16 times x.
    fields.setText("memoSMSV1", std::string(127, 'x'));
    startRecords();
    confirmUntil(182); // chunk 8 of memoSMSV1
    const Bytes before = lastWrite();
    confirmUntil(183); // chunk 1 of the empty memoSMSV2
    const Bytes frame = lastWrite();
    EXPECT_EQ(frame[2], 0x00);
    // Only the length byte 0 is new; the 15 bytes after it are still those of the frame before,
    // and all 16 count in the echo.
    EXPECT_EQ(Bytes(frame.begin() + 3, frame.end()), Bytes(before.begin() + 3, before.end()));
    EXPECT_EQ(transfer.echoLength(), 16);
}

TEST_F(TransferTest, Record239RepeatsTheLastTwoBytesOf238) {
    startRecords();
    confirmUntil(238);
    const Bytes before = lastWrite();
    confirmUntil(239);
    // Record 239 sets 14 bytes, frame positions 2 to 15; positions 16 and 17 keep what record 238
    // left.
    EXPECT_EQ(lastWrite()[16], before[16]);
    EXPECT_EQ(lastWrite()[17], before[17]);
}

TEST_F(TransferTest, WholeTransferEndsAt240) {
    startRecords();
    confirmUntil(239);
    EXPECT_EQ(view.progress, 239);
    EXPECT_EQ(port.writes.size(), 1u + 239u);
    receive(echo());
    EXPECT_EQ(transfer.transferPosition(), 240);
    EXPECT_EQ(view.closes, 1);
    EXPECT_EQ(port.closes, 1);
    EXPECT_FALSE(view.replyTimer);
    EXPECT_EQ(port.writes.size(), 1u + 239u); // nothing more written
    EXPECT_FALSE(transfer.failure());
    EXPECT_FALSE(view.stoppedWith);
    for (int n = 1; n <= 239; ++n) {
        // Write 0 is the wake-up byte, so write n is record n.
        EXPECT_EQ(port.writes[n][0] << 8 | port.writes[n][1], BlockAddressTable::at(n));
    }
}

TEST_F(TransferTest, SecondTransferStartsAfresh) {
    startRecords();
    confirmUntil(50);
    receive(Bytes(7, 0x33)); // half an echo left behind
    transfer.end();          // the dialog hid
    port.writes.clear();

    transfer.start();
    EXPECT_EQ(transfer.transferPosition(), 0);
    EXPECT_EQ(transfer.replyBuffer().length(), 0);
    EXPECT_TRUE(view.waiting);
    EXPECT_EQ(view.progress, 0);
    transfer.wakeUpTick();
    EXPECT_EQ(port.writes, std::vector<Bytes>{{0xAA}});
    receive(readyAnswer());
    EXPECT_EQ(lastWrite()[1], 0x00); // record 1 again
    confirmUntil(240);
    // The first transfer was ended by the test and not through the view, so only the second one
    // counts.
    EXPECT_EQ(view.closes, 1);
}

TEST_F(TransferTest, MissingEchoIsWrittenAgainOnceTheLineIsQuiet) {
    startRecords();
    confirmUntil(3);
    const Bytes frame = lastWrite();
    const Bytes lateEcho = echo();
    // Two waits follow each other: 1000 ms for the echo, then 200 ms that begin anew if bytes came
    // in meanwhile. Here the late echo arrives in 9 and 7 bytes and costs two more rounds; though
    // complete and correct, it is thrown away and the frame is written a second time.
    EXPECT_EQ(view.replyTimer, 1000ms);

    transfer.replyTimerExpired();                           // no echo in time
    EXPECT_EQ(view.replyTimer, 200ms);                      // quiet time before the next writing
    receive(Bytes(lateEcho.begin(), lateEcho.begin() + 9)); // the late echo...
    transfer.replyTimerExpired();
    EXPECT_EQ(port.writes.size(), 4u); // ...kept the line busy: not yet written
    receive(Bytes(lateEcho.begin() + 9, lateEcho.end()));
    transfer.replyTimerExpired();
    EXPECT_EQ(port.writes.size(), 4u);
    EXPECT_EQ(transfer.replyBuffer().length(), 0); // thrown away, not compared
    transfer.replyTimerExpired();                  // quiet at last
    ASSERT_EQ(port.writes.size(), 5u);
    EXPECT_EQ(lastWrite(), frame);
    EXPECT_EQ(view.replyTimer, 1000ms);
    receive(echo());
    EXPECT_EQ(transfer.transferPosition(), 4);
}

TEST_F(TransferTest, TooManyBytesAreAnOutOfStepReply) {
    startRecords();
    const Bytes frame = lastWrite();
    Bytes noisy = echo();
    noisy.insert(noisy.begin(), 0x55); // 17 bytes: neither check applies
    receive(noisy);
    EXPECT_EQ(transfer.transferPosition(), 1);
    EXPECT_EQ(transfer.replyBuffer().length(), 0);
    // With 17 bytes the reply is known to be out of step, so the quiet wait starts at once and not
    // after the 1000 ms.
    EXPECT_EQ(view.replyTimer, 200ms);
    EXPECT_EQ(port.writes.size(), 2u);
    transfer.replyTimerExpired();
    EXPECT_EQ(lastWrite(), frame);
    receive(echo());
    EXPECT_EQ(transfer.transferPosition(), 2);
}

TEST_F(TransferTest, EverythingWaitingIsRead) {
    startRecords();
    port.incoming.assign(5000, 0x55);
    // Set to 0 after startRecords(), so that the count covers the one call below. A single signal
    // has to drain all 5000 bytes.
    port.reads = 0;
    transfer.bytesReceived();
    EXPECT_TRUE(port.incoming.empty());
    EXPECT_EQ(port.reads, 2);
    EXPECT_EQ(view.replyTimer, 200ms); // 20 bytes kept: out of step
}

TEST_F(TransferTest, TransferThatCannotGoOnIsReportedAndEnded) {
    const std::string stopped = "The dialer was not completely programmed: the transfer stopped at "
                                "record ";
    const std::string again = "). Send the configuration again.";
    struct Case {
        const char* name;
        std::function<void(TransferTest&)> fault;
        std::string reason;
    };
    const Case cases[] = {
        {"dialer silent",
         [](TransferTest& t) {
             while (t.view.closes == 0) {
                 t.expireUntilWrite();
             }
         },
         "the dialer did not answer"},
        {"echo never matches",
         [](TransferTest& t) {
             while (t.view.closes == 0) {
                 // Sixteen bytes, so the length is right and only the content is wrong; after ten
                 // writings of record 57 the transfer gives up.
                 t.receive(Bytes(16, 0xEE));
                 t.expireUntilWrite();
             }
         },
         "not confirmed in 10 writings"},
        {"line never quiet",
         [](TransferTest& t) {
             t.receive(Bytes(17, 0xEE));
             while (t.view.closes == 0) {
                 // One byte before each expiry keeps the line busy, so no second writing is ever
                 // reached.
                 t.receive({0xEE});
                 t.transfer.replyTimerExpired();
             }
         },
         "the line to the dialer did not fall quiet"},
        {"write refused",
         [](TransferTest& t) {
             t.port.writeError = EIO;
             // The echo confirms record 57, and the write of 58 is what fails; the message
             // therefore names 58, and 57 in all other cases.
             t.receive(t.echo());
         },
         "Write error (5), Input/output error"},
        {"read refused",
         [](TransferTest& t) {
             t.port.readError = EIO;
             t.transfer.bytesReceived();
         },
         "Read error (5), Input/output error"},
        {"device gone",
         [](TransferTest& t) {
             t.transfer.portFailed({Failure::Kind::PortRead, "ttyUSB0", EIO});
         },
         "Read error (5), Input/output error"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new port clears the error code of the case before; closes goes back to 0, as the loops
        // in the faults run until it changes.
        port = FakePort();
        view.closes = 0;
        startRecords();
        confirmUntil(57);
        c.fault(*this);
        EXPECT_EQ(view.closes, 1);
        EXPECT_GE(port.closes, 1);
        EXPECT_FALSE(view.replyTimer);
        EXPECT_FALSE(view.wakeUp);
        ASSERT_TRUE(transfer.failure());
        EXPECT_EQ(view.stoppedWith, transfer.failure()); // the view is told why
        // The port's code stays with the failure, for its hint.
        const bool portFault = c.reason.find(" error (") != std::string::npos;
        // EIO for the port's own failures, 0 for those the transfer finds by itself.
        EXPECT_EQ(transfer.failure()->code, portFault ? EIO : 0);
        EXPECT_EQ(failureText(*transfer.failure()),
                  stopped + (c.name == std::string("write refused") ? "58" : "57") + " of 239 (" +
                      c.reason + again);
        const std::size_t writes = port.writes.size();
        // With the errors cleared a write would succeed now, so an unchanged count shows that the
        // ended transfer does not write on late events.
        port.readError = 0; // the port is closed now
        port.writeError = 0;
        transfer.replyTimerExpired();
        transfer.bytesReceived();
        EXPECT_EQ(port.writes.size(), writes); // nothing more after the end
    }
}

// A dialer whose replies run one behind (here a second ready answer comes in
// after record 1 went out) and which loses one frame: every record must still
// reach it, each confirmed by its own echo.
TEST_F(TransferTest, RepliesOneBehindNeverConfirmTheWrongRecord) {
    std::map<int, Bytes> memory; // what the dialer stored, by block address
    std::deque<Bytes> replies;
    std::size_t heard = 0; // writes the dialer has seen
    const BlockAddress lost = BlockAddressTable::at(6);
    bool lostOnce = false;
    // Takes in the writes made since the last call. A frame that is heard is stored and its data
    // queued as the echo; the lost one gives neither. Writes of another length, such as the
    // wake-up byte, are passed over.
    auto dialerHears = [&] {
        for (; heard < port.writes.size(); ++heard) {
            const Bytes& frame = port.writes[heard];
            if (frame.size() != 18) {
                continue;
            }
            const int address = frame[0] << 8 | frame[1];
            if (address == lost && !lostOnce) {
                lostOnce = true;
                continue;
            }
            memory[address] = Bytes(frame.begin() + 2, frame.end());
            replies.push_back(memory[address]);
        }
    };
    startRecords();
    // This extra reply comes before the echo of record 1, so unless old replies are discarded each
    // echo would be compared with the record after its own.
    replies.push_back(readyAnswer());
    dialerHears();
    while (view.closes == 0) {
        // Time passes only when no reply is waiting, so queued replies arrive before a timer runs
        // out.
        if (!replies.empty()) {
            const Bytes reply = replies.front();
            replies.pop_front();
            receive(reply);
        } else {
            expireUntilWrite();
        }
        dialerHears();
    }
    EXPECT_FALSE(transfer.failure());
    EXPECT_EQ(transfer.transferPosition(), 240);
    // One frame object is loaded in record order from 1, since short and empty records leave bytes
    // of the frame before in place; a new object for each record would not have them.
    SendFrame expected;
    for (int n = 1; n <= 239; ++n) {
        expected.load(table.at(n));
        const Bytes payload(expected.bytes().begin() + 2, expected.bytes().end());
        ASSERT_EQ(memory[BlockAddressTable::at(n)], payload) << "record " << n;
    }
}

TEST_F(TransferTest, SoundTransferNeverWaitsForQuiet) {
    startRecords();
    while (view.closes == 0) {
        receive(echo());
        EXPECT_NE(view.replyTimer, 200ms);
    }
    EXPECT_EQ(port.writes.size(), 1u + 239u);
}

TEST_F(TransferTest, BytesOutsideATransferAreThrownAway) {
    build();
    receive(readyAnswer()); // the port open after a port change, no dialog shown
    // The bytes are read and dropped; left in the port, they could be taken for an answer later.
    EXPECT_TRUE(port.incoming.empty());
    EXPECT_TRUE(port.writes.empty());
    startRecords();
    confirmUntil(240);
    receive(readyAnswer()); // after the end
    EXPECT_TRUE(port.incoming.empty());
    EXPECT_EQ(port.writes.size(), 1u + 239u);
}

TEST_F(TransferTest, PortFailureBeforeTheRecordsLeavesTheWakeUp) {
    transfer.start();
    transfer.wakeUpTick();
    transfer.portFailed({Failure::Kind::PortRead, "ttyUSB0", EIO});
    // Once records go out the same call ends the transfer; before that it changes nothing.
    EXPECT_EQ(view.closes, 0);
    EXPECT_TRUE(view.wakeUp);
    EXPECT_FALSE(transfer.failure());
}

TEST_F(TransferTest, SilentDialerIsReportedWellWithin15Seconds) {
    startRecords();
    confirmUntil(120);
    std::chrono::milliseconds waited{0};
    while (view.closes == 0) {
        waited += expireUntilWrite();
    }
    // An unanswered writing costs 1000 + 200 = 1200 ms, so the limit leaves room for five of them.
    EXPECT_LE(waited, 6000ms);
    EXPECT_EQ(port.writes.back(), port.writes[port.writes.size() - 2]); // the same frame again
}

TEST_F(TransferTest, OccasionalLostEchoesStillComplete) {
    startRecords();
    std::set<int> lost;
    std::size_t answered = 0; // the dialer answers each writing once
    while (view.closes == 0) {
        if (port.writes.size() == answered) {
            expireUntilWrite();
            continue;
        }
        answered = port.writes.size();
        // insert() reports true only the first time a record comes up, so its second writing is
        // answered. Multiples of 7 up to 238 make the 34 losses.
        if (transfer.transferPosition() % 7 == 0 &&
            lost.insert(transfer.transferPosition()).second) {
            continue;
        }
        receive(echo());
    }
    EXPECT_EQ(lost.size(), 34u);
    EXPECT_EQ(transfer.transferPosition(), 240);
    EXPECT_FALSE(transfer.failure());
}
