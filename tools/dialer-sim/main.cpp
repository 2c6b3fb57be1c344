// tarvik-dialer-sim: plays the dialer on a pseudo-terminal, so that the programmer can
// be tried and tested without one. The pseudo-terminal is listed in the
// settings store's serial device map while the program runs.

#include "describe.h"
#include "dialer.h"

#include "buildinfo.h"

#include "core/error.h"
#include "posix/signalpipe.h"
#include "posix/writeall.h"
#include "store/devicemap.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <poll.h>
#include <string>
#include <sys/prctl.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::string_view ValuePrefix = "\\Device\\DialerSim";
// 10 bits a byte at 9600 baud.
constexpr auto ByteTime = std::chrono::nanoseconds(1'000'000'000LL * 10 / 9600);
// More than a sleep overshoots on a busy machine, less than a byte time.
constexpr auto SleepOvershoot = std::chrono::microseconds(300);
// A frame whose bytes stop coming for this long is dropped.
constexpr int FramePauseMs = 100;
// The gap between the two pieces of a reply sent in pieces.
constexpr auto PieceGap = std::chrono::milliseconds(5);
constexpr std::size_t FirstPiece = 10;

struct Options {
    std::string registry = SettingsStore::defaultPath();
    std::string memoryFile;
    std::string timingsFile;
    bool dumpAtExit = false;
    bool pace = false;
    bool pieces = false;
    std::chrono::milliseconds adapterLatency{0}; // the tick replies are released on; 0: none
    int exitAfter = -1; // frames after which the program ends, as an unplugged dialer
    DialerFaults faults;
};

const std::string Usage =
    "usage: tarvik-dialer-sim [options]\n"
    "  --registry PATH      settings store to list the port in\n"
    "                       (default: " +
    SettingsStore::defaultPath() +
    ")\n"
    "  --memory FILE        keep FILE holding the written blocks, updated after each frame\n"
    "  --dump               print the received configuration at exit (SIGUSR1: at once)\n"
    "  --timings FILE       write to FILE at exit, a line a reply, when what it answers\n"
    "                       began to arrive, when its last byte was due and when it went\n"
    "                       out (steady-clock nanoseconds)\n"
    "  --pace               send and take bytes at the pace of 9600 baud\n"
    "  --pieces             send every reply in two pieces (10 and 6 bytes)\n"
    "  --adapter-latency MS release the bytes it sends only on an MS millisecond tick,\n"
    "                       as a USB adapter's latency timer does (16 on many FTDI\n"
    "                       cables, 1 with low latency)\n"
    "  --corrupt-echo N     change the first byte of every N-th echo\n"
    "  --drop-echo N        leave every N-th frame unanswered\n"
    "  --garbage N          put a stray byte before every N-th reply\n"
    "  --no-ready           never answer the wake-up byte\n"
    "  --hang-up-after K    fall silent after K frames\n"
    "  --exit-after K       end after K frames, taking the line with it\n"
    "  --version            the program's name and version\n";

int number(const char* text) {
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    if (*text == '\0' || *end != '\0' || value < 0 || value > 1'000'000) {
        std::fprintf(stderr, "tarvik-dialer-sim: not a count: %s\n%s", text, Usage.c_str());
        std::exit(2);
    }
    return static_cast<int>(value);
}

Options parse(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        auto value = [&]() -> const char* {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "tarvik-dialer-sim: %s needs a value\n%s", arg.c_str(),
                             Usage.c_str());
                std::exit(2);
            }
            return argv[++i];
        };
        if (arg == "--registry") {
            o.registry = value();
        } else if (arg == "--memory") {
            o.memoryFile = value();
        } else if (arg == "--timings") {
            o.timingsFile = value();
        } else if (arg == "--dump") {
            o.dumpAtExit = true;
        } else if (arg == "--pace") {
            o.pace = true;
        } else if (arg == "--pieces") {
            o.pieces = true;
        } else if (arg == "--adapter-latency") {
            o.adapterLatency = std::chrono::milliseconds(number(value()));
        } else if (arg == "--corrupt-echo") {
            o.faults.corruptEvery = number(value());
        } else if (arg == "--drop-echo") {
            o.faults.dropEvery = number(value());
        } else if (arg == "--garbage") {
            o.faults.garbageEvery = number(value());
        } else if (arg == "--no-ready") {
            o.faults.noReady = true;
        } else if (arg == "--hang-up-after") {
            o.faults.hangUpAfter = number(value());
        } else if (arg == "--exit-after") {
            o.exitAfter = number(value());
        } else if (arg == "--help" || arg == "-h") {
            std::fputs(Usage.c_str(), stdout);
            std::exit(0);
        } else if (arg == "--version") {
            std::printf("tarvik-dialer-sim %s\n", std::string(ProgrammerVersion).c_str());
            std::exit(0);
        } else {
            std::fprintf(stderr, "tarvik-dialer-sim: unknown option %s\n%s", arg.c_str(),
                         Usage.c_str());
            std::exit(2);
        }
    }
    return o;
}

// The far end of the line, and its near end held open so that the line stays
// up while no programmer has the port open.
struct Line {
    int master = -1;
    int slave = -1;
    std::string path;
};

Line openLine() {
    Line line;
    line.master = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (line.master < 0 || ::grantpt(line.master) != 0 || ::unlockpt(line.master) != 0) {
        throw std::runtime_error(std::string("no pseudo-terminal: ") + std::strerror(errno));
    }
    line.path = ::ptsname(line.master);
    line.slave = ::open(line.path.c_str(), O_RDWR | O_NOCTTY);
    if (line.slave < 0) {
        throw std::runtime_error("cannot open " + line.path + ": " + std::strerror(errno));
    }
    termios raw{};
    ::tcgetattr(line.slave, &raw);
    ::cfmakeraw(&raw);
    ::cfsetspeed(&raw, B9600);
    ::tcsetattr(line.slave, TCSANOW, &raw);
    return line;
}

// The cause and the cure when the store cannot be made because its folder is
// not there at all; nothing otherwise.
std::string missingFolderAdvice(const std::string& registry) {
    const std::filesystem::path folder = std::filesystem::path(registry).parent_path();
    std::error_code error;
    if (folder.empty() || std::filesystem::exists(folder, error) || error) {
        return {};
    }
    return ": the folder " + folder.string() +
           " is missing: reinstall the package, or run with --registry PATH";
}

// The entry in the device map, removed again when the program ends. A user
// who may not write the store still gets a dialer, only not listed.
class Registration {
public:
    Registration(const std::string& registry, const std::string& port)
        : store_(registry), name_(std::string(ValuePrefix) + std::to_string(::getpid())) {
        std::string failure = "cannot open or create " + std::string(DeviceMapKey) + " in " +
                              registry + missingFolderAdvice(registry);
        try {
            listed_ = listPort(store_, name_, port);
        } catch (const AppError& error) {
            failure = error.what();
        }
        if (!listed_) {
            std::fprintf(stderr, "tarvik-dialer-sim: %s; the port %s will not be listed\n",
                         failure.c_str(), port.c_str());
        }
    }
    ~Registration() {
        if (listed_) {
            try {
                unlistPort(store_, name_);
            } catch (const AppError&) {
                // The store was taken away meanwhile: nothing left to remove.
            }
        }
    }
    Registration(const Registration&) = delete;
    Registration& operator=(const Registration&) = delete;

    bool listed() const { return listed_; }

private:
    SettingsStore store_;
    std::string name_;
    bool listed_ = false;
};

// When a reply's last byte was due on the line and when it went out, and when
// the first byte of what it answers came in.
struct ReplyTiming {
    Clock::time_point heard;
    Clock::time_point due;
    Clock::time_point sent;
};

// When a byte due on the line at `due` reaches the programmer through an
// adapter that passes bytes on only on each `tick` of its latency timer, a
// timer that runs on its own: at the first tick from then on.
Clock::time_point released(Clock::time_point due, std::chrono::milliseconds tick) {
    if (tick.count() <= 0) {
        return due;
    }
    const auto period = std::chrono::duration_cast<Clock::duration>(tick);
    const auto since = due.time_since_epoch();
    return Clock::time_point((since + period - Clock::duration(1)) / period * period);
}

// Sleeps until shortly before `due`, then watches the clock: a sleep alone
// ends some tens of microseconds late.
void awaitExactly(Clock::time_point due) {
    std::this_thread::sleep_until(due - SleepOvershoot);
    while (Clock::now() < due) {
    }
}

class Simulator {
public:
    Simulator(const Options& options, int master)
        : options_(options), master_(master), dialer_(options.faults) {}

    SimulatedDialer& dialer() { return dialer_; }

    // Bytes read from the line at `arrived`.
    void take(const std::uint8_t* bytes, std::size_t count, Clock::time_point arrived) {
        for (std::size_t i = 0; i < count; ++i) {
            if (!dialer_.inFrame()) {
                heard_ = arrived; // a wake-up byte or the first byte of a frame
            }
            if (options_.pace) {
                // On the line a byte cannot end before the one before it.
                received_ = std::max(received_, arrived) + ByteTime;
                std::this_thread::sleep_until(received_);
            }
            const int frames = dialer_.framesReceived();
            const std::vector<std::uint8_t> reply = dialer_.receive(bytes[i]);
            if (dialer_.framesReceived() != frames) {
                saveMemory(); // within the reply's first byte time, before it goes out
            }
            send(reply);
        }
    }

    void saveTimings() const {
        if (options_.timingsFile.empty()) {
            return;
        }
        FILE* f = std::fopen(options_.timingsFile.c_str(), "w");
        if (f == nullptr) {
            std::fprintf(stderr, "tarvik-dialer-sim: cannot write %s: %s\n",
                         options_.timingsFile.c_str(), std::strerror(errno));
            return;
        }
        auto ns = [](Clock::time_point t) {
            return static_cast<long long>(
                std::chrono::duration_cast<std::chrono::nanoseconds>(t.time_since_epoch()).count());
        };
        for (const ReplyTiming& t : timings_) {
            std::fprintf(f, "%lld %lld %lld\n", ns(t.heard), ns(t.due), ns(t.sent));
        }
        std::fclose(f);
    }

    void saveMemory() const {
        if (options_.memoryFile.empty()) {
            return;
        }
        const std::string temporary = options_.memoryFile + ".tmp";
        if (FILE* f = std::fopen(temporary.c_str(), "w")) {
            const std::string listing = memoryListing(dialer_);
            std::fwrite(listing.data(), 1, listing.size(), f);
            std::fclose(f);
            std::rename(temporary.c_str(), options_.memoryFile.c_str());
        }
    }

private:
    void send(const std::vector<std::uint8_t>& replyBytes) {
        if (replyBytes.empty()) {
            return;
        }
        // A failed write means nobody is at the other end: the reply is lost.
        const std::string_view reply(reinterpret_cast<const char*>(replyBytes.data()),
                                     replyBytes.size());
        const std::vector<Clock::time_point> due = dueTimes(reply.size());
        // The bytes that reach the programmer at the same moment go out together.
        for (std::size_t first = 0; first < reply.size();) {
            const Clock::time_point at = released(due[first], options_.adapterLatency);
            std::size_t end = first + 1;
            while (end < reply.size() && released(due[end], options_.adapterLatency) == at) {
                ++end;
            }
            if (end < reply.size()) {
                std::this_thread::sleep_until(at);
            } else {
                awaitExactly(at); // the byte the programmer waits for
            }
            writeAll(master_, reply.substr(first, end - first));
            first = end;
        }
        noteReply(due.back());
    }

    // When each byte of a reply is due on the line. Paced, each byte is due a
    // byte time after the one before, counted from the end of the byte that
    // called for the reply: a late wake-up delays that one byte, never the
    // ones after it. In pieces, the second piece a gap after the first.
    std::vector<Clock::time_point> dueTimes(std::size_t count) const {
        const Clock::time_point now = Clock::now();
        std::vector<Clock::time_point> due(count, now);
        if (options_.pace) {
            Clock::time_point at = received_;
            for (Clock::time_point& byte : due) {
                at += ByteTime;
                byte = at;
            }
        } else if (options_.pieces && count > FirstPiece) {
            std::fill(due.begin() + FirstPiece, due.end(), now + PieceGap);
        }
        return due;
    }

    void noteReply(Clock::time_point due) {
        if (!options_.timingsFile.empty()) {
            timings_.push_back({heard_, due, Clock::now()});
        }
    }

    const Options& options_;
    int master_;
    SimulatedDialer dialer_;
    Clock::time_point heard_{};    // when the byte that began what is being received came in
    Clock::time_point received_{}; // when the last byte taken has been received, on the line
    std::vector<ReplyTiming> timings_;
};

void print(const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}

int run(const Options& options) {
    if (options.pace || options.adapterLatency.count() > 0) {
        // Byte times and ticks are about a millisecond: sleeps must end on time.
        ::prctl(PR_SET_TIMERSLACK, 1UL);
    }
    SignalPipe signals{SIGINT, SIGTERM, SIGHUP, SIGUSR1};

    const Line line = openLine();
    const Registration registration(options.registry, line.path);
    Simulator simulator(options, line.master);
    simulator.saveMemory();
    print("tarvik-dialer-sim: dialer on " + line.path +
          (registration.listed() ? " (listed in " + options.registry + ")\n" : " (not listed)\n"));

    for (;;) {
        pollfd fds[2] = {{line.master, POLLIN, 0}, {signals.descriptor(), POLLIN, 0}};
        const int timeout = simulator.dialer().inFrame() ? FramePauseMs : -1;
        const int ready = ::poll(fds, 2, timeout);
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        if (ready == 0) {
            simulator.dialer().linePaused();
            continue;
        }
        if (fds[1].revents & POLLIN) {
            if (signals.next() == SIGUSR1) {
                print(describeConfiguration(simulator.dialer()));
                continue;
            }
            break;
        }
        if (fds[0].revents & POLLIN) {
            std::uint8_t buffer[512];
            const ssize_t n = ::read(line.master, buffer, sizeof buffer);
            if (n > 0) {
                simulator.take(buffer, static_cast<std::size_t>(n), Clock::now());
            }
            if (options.exitAfter >= 0 &&
                simulator.dialer().framesReceived() >= options.exitAfter) {
                break;
            }
        }
    }
    simulator.saveTimings();
    if (options.dumpAtExit) {
        print(describeConfiguration(simulator.dialer()));
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    const Options options = parse(argc, argv);
    try {
        return run(options);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "tarvik-dialer-sim: %s\n", error.what());
        return 1;
    }
}
