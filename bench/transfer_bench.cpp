// A whole transfer to the simulated dialer paced at 9600 baud, timed against
// the line's own limit, with the processor time the programmer spent on it.

#include "dialersim.h"

#include "core/builder.h"
#include "core/memoryfields.h"
#include "link/odoslat.h"
#include "link/vacomm.h"

#include <QApplication>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <sys/resource.h>

namespace {

double processorSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    auto seconds = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// First tick at 500 ms, the 16-byte ready answer, then 239 frames of 18 bytes
// each with its 16-byte echo, at 10 bits a byte.
double lineLimitSeconds() {
    const double byteSeconds = 10.0 / TVaComm::BaudRate;
    return TfOdoslat::WakeUpInterval.count() / 1000.0 + 16 * byteSeconds +
           ImageTable::Last * (18 + 16) * byteSeconds;
}

// The serial port, noting when the transfer first closes it: the moment the
// last echo was confirmed, before the port's close pause.
class TimedPort : public TransferPort {
public:
    explicit TimedPort(TVaComm& comm) : comm_(comm) {}

    int WriteBytes(const std::uint8_t* bytes, int count) override {
        return comm_.WriteBytes(bytes, count);
    }
    int ReadBytes(std::uint8_t* area, int size) override { return comm_.ReadBytes(area, size); }
    void ClosePort() override {
        if (closed == std::chrono::steady_clock::time_point{}) {
            closed = std::chrono::steady_clock::now();
        }
        comm_.ClosePort();
    }

    std::chrono::steady_clock::time_point closed{};

private:
    TVaComm& comm_;
};

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication application(argc, argv);
    QTemporaryDir folder;
    const QString registry = folder.filePath("registry.reg");
    DialerSimProcess dialer(registry, {"--pace"});

    MemoryFields fields;
    fields.setText("editPOV1_1", "+421905123456");
    fields.setText("editTCV1_1", "+421905654321");
    fields.setText("memoSMSV1", std::string(127, 'A'));
    ImageTable table;
    ImageBuilder().fill(fields, table);

    TVaComm comm(registry.toStdString());
    TimedPort port(comm);
    Transfer transfer(table, port);
    QWidget mainWindow;
    TfOdoslat dialog(transfer, &mainWindow, [](QWidget*, const std::exception& error) {
        std::fprintf(stderr, "error: %s\n", error.what());
    });
    QObject::connect(&comm, &TVaComm::OnRxChar, [&] { transfer.bytesReceived(); });
    comm.setDeviceName(dialer.port().toStdString());
    comm.OpenPort();

    const double cpuBefore = processorSeconds();
    const auto started = std::chrono::steady_clock::now();
    dialog.exec();
    const std::chrono::duration<double> closed = std::chrono::steady_clock::now() - started;
    const double cpu = processorSeconds() - cpuBefore;
    const std::chrono::duration<double> took = port.closed - started;

    if (transfer.failure() || transfer.transferPosition() != ImageTable::End) {
        std::fprintf(stderr, "transfer failed: %s\n",
                     transfer.failure() ? transfer.failure()->c_str() : "cancelled");
        return 1;
    }
    const double limit = lineLimitSeconds();
    std::printf("transfer of %d records at %d baud\n", ImageTable::Last, TVaComm::BaudRate);
    std::printf("  time            %.3f s (dialog shown to the last echo confirmed)\n",
                took.count());
    std::printf("  dialog closed   %.3f s (with the port's close pause)\n", closed.count());
    std::printf("  line-rate limit %.3f s\n", limit);
    std::printf("  ratio           %.3f\n", took.count() / limit);
    std::printf("  programmer CPU  %.3f s (%.1f %% of the time)\n", cpu,
                100 * cpu / closed.count());
    return 0;
}
