// A driver's request and its reply through the bounded exchange, over a
// pseudo-terminal and over a loopback socket, with the instrument played by
// a thread of its own that answers at once. The CPU column is the CPU time
// of the program's own thread per exchange (the peer's thread is not in
// it); the target is under 1 ms. Between its turns of the event loop the
// wait rests on the link's descriptor, so the figure holds the turns that
// run until the reply arrives, not a spinning core.
//
// With an instrument that answers after 20 ms, the CPU column shows the
// cost of the wait's turns of the event loop while the reply is on its way.
//
// The idle cost: the event loop of a program with a serial link, a socket
// and an rlogin session open and quiet, for 200 ms at a time, against the
// same loop without links; "cpu_percent" is the thread's CPU time as a
// share of the wall time. Idle links must add nothing measurable.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <QEventLoop>
#include <QTimer>
#include <atomic>
#include <cerrno>
#include <ctime>
#include <thread>

#include "interfaces/links/link_exchange.h"
#include "interfaces/links/rlogin_client.h"
#include "interfaces/links/serial_link.h"
#include "interfaces/links/tcp_link.h"
#include "shell/shell_state.h"

namespace {

// The instrument: reads requests ending in CR from `fd` and answers each
// with a reply of about the size the serial instruments send.
void Answer(int fd, std::atomic<bool>& stop, int delayMicroseconds = 0) {
    char chunk[512];
    while (!stop) {
        // a pseudo-terminal whose other side was never opened blocks a read
        // for ever: look before reading, and for the stop now and then
        pollfd ready{fd, POLLIN, 0};
        if (::poll(&ready, 1, 20) <= 0) continue;
        if (ready.revents & (POLLHUP | POLLERR | POLLNVAL) && !(ready.revents & POLLIN)) {
            usleep(1000);
            continue;
        }
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n <= 0) {
            if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
                usleep(50);
                continue;
            }
            return;
        }
        for (ssize_t i = 0; i < n; ++i)
            if (chunk[i] == '\r') {
                if (delayMicroseconds > 0) usleep(delayMicroseconds);
                static const char reply[] = " 123456 1.000000 1\r";
                if (::write(fd, reply, sizeof reply - 1) < 0) return;
            }
    }
}

class PtyInstrument {
  public:
    PtyInstrument() {
        master_ = posix_openpt(O_RDWR | O_NOCTTY);
        grantpt(master_);
        unlockpt(master_);
        path_ = QString::fromLocal8Bit(ptsname(master_));
        termios raw{};
        tcgetattr(master_, &raw);
        cfmakeraw(&raw);
        tcsetattr(master_, TCSANOW, &raw);
        thread_ = std::thread([this] { Answer(master_, stop_); });
    }
    ~PtyInstrument() {
        stop_ = true;
        ::close(master_);  // ends the blocking read
        thread_.join();
    }
    const QString& path() const { return path_; }

  private:
    int master_ = -1;
    QString path_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

class SocketInstrument {
  public:
    explicit SocketInstrument(int delayMicroseconds = 0) {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(listener_, 1);
        socklen_t length = sizeof address;
        getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this, delayMicroseconds] {
            connection_ = ::accept(listener_, nullptr, nullptr);
            if (connection_ >= 0) Answer(connection_, stop_, delayMicroseconds);
        });
    }
    ~SocketInstrument() {
        stop_ = true;
        ::shutdown(listener_, SHUT_RDWR);
        if (connection_ >= 0) ::shutdown(connection_, SHUT_RDWR);
        thread_.join();
        if (connection_ >= 0) ::close(connection_);
        ::close(listener_);
    }
    quint16 port() const { return port_; }

  private:
    int listener_ = -1;
    std::atomic<int> connection_{-1};
    quint16 port_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

void RunExchanges(benchmark::State& state, ByteLink& link) {
    LinkExchange exchange(link, "BenchGetCounts", 5.0);
    QByteArray reply;
    for (auto _ : state) {
        if (!exchange.request("C1\r", ReplyEnd::Terminator("\r"), reply)) {
            state.SkipWithError("the exchange failed");
            break;
        }
        benchmark::DoNotOptimize(reply);
    }
    state.SetItemsProcessed(state.iterations());
}

// Opens `link` on the instrument's pty at 115200 baud; a pty that does not
// open skips the benchmark.
bool OpenOnPty(benchmark::State& state, PtyInstrument& instrument, SerialLink& link) {
    SerialLineSettings line;
    line.device = instrument.path();
    line.baud = 115200;
    if (link.open(line)) return true;
    state.SkipWithError("the pty does not open");
    return false;
}

void BM_ExchangeOverPty(benchmark::State& state) {
    Shell.DebugMode = state.range(0) != 0;
    PtyInstrument instrument;
    SerialLink link;
    if (!OpenOnPty(state, instrument, link)) return;
    RunExchanges(state, link);
    Shell.DebugMode = false;
}
BENCHMARK(BM_ExchangeOverPty)->Arg(0)->ArgName("debug")->Unit(benchmark::kMicrosecond);

// The same exchange with its reply filed in a keyed mailbox, as a driver
// whose replies carry their identity waits for them (the turn on the link,
// the filing of what waits before the request, the wait for the key).
void BM_KeyedExchangeOverPty(benchmark::State& state) {
    PtyInstrument instrument;
    SerialLink link;
    if (!OpenOnPty(state, instrument, link)) return;
    ReplyMailbox mailbox(link.name());
    auto fileLines = [&] {
        for (qsizetype end; (end = link.received().indexOf('\r')) >= 0;)
            mailbox.file(QStringLiteral("C1"), link.take(end + 1));
    };
    LinkExchange exchange(link, "BenchGetCounts", 5.0);
    QByteArray reply;
    for (auto _ : state) {
        if (!exchange.send("C1\r", mailbox, QStringLiteral("C1"), fileLines) ||
            !exchange.awaitReply(mailbox, QStringLiteral("C1"), fileLines, reply, "the counts")) {
            state.SkipWithError("the exchange failed");
            break;
        }
        benchmark::DoNotOptimize(reply);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_KeyedExchangeOverPty)->Unit(benchmark::kMicrosecond);

void BM_ExchangeOverLoopbackSocket(benchmark::State& state) {
    SocketInstrument instrument(static_cast<int>(state.range(0)) * 1000);
    TcpLink link("SocketJeol");
    link.connectTo("127.0.0.1", instrument.port());
    LinkExchange connecting(link, "BenchConnect", 5.0);
    if (!connecting.waitFor([&] { return link.isOpen(); }, "the connection")) {
        state.SkipWithError("no connection");
        return;
    }
    RunExchanges(state, link);
}
// An instrument that takes 20 ms to answer shows what the wait itself costs
// while the reply is on its way.
BENCHMARK(BM_ExchangeOverLoopbackSocket)
    ->Arg(0)
    ->Arg(20)
    ->ArgName("peer_ms")
    ->Unit(benchmark::kMicrosecond);

double ThreadCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec + t.tv_nsec * 1e-9;
}

// The event loop idling for 200 ms, with the links open (1) or none (0).
void BM_IdleEventLoop(benchmark::State& state) {
    const bool withLinks = state.range(0) != 0;
    PtyInstrument serialPeer;
    SocketInstrument socketPeer;
    SerialLink serial;
    TcpLink socket("SocketJeol");
    if (withLinks) {
        SerialLineSettings line;
        line.device = serialPeer.path();
        serial.open(line);
        socket.connectTo("127.0.0.1", socketPeer.port());
        LinkExchange connecting(socket, "BenchConnect", 5.0);
        connecting.waitFor([&] { return socket.isOpen(); }, "the connection");
    }
    double cpu = 0, wall = 0;
    for (auto _ : state) {
        QEventLoop loop;
        QTimer::singleShot(200, &loop, &QEventLoop::quit);
        const double before = ThreadCpuSeconds();
        const auto start = std::chrono::steady_clock::now();
        loop.exec();
        cpu += ThreadCpuSeconds() - before;
        wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    state.counters["cpu_percent"] = wall > 0 ? 100.0 * cpu / wall : 0.0;
}
BENCHMARK(BM_IdleEventLoop)->Arg(0)->Arg(1)->ArgName("links")->Iterations(10)->Unit(benchmark::kMillisecond);

}  // namespace
