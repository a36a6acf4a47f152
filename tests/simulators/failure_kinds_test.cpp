// Every simulator takes every kind of the failure grammar the same way:
// status answers with the error status, silent answers nothing, garbage
// answers with bytes of no message, drop takes the line away; only what the
// rule's target names is hit.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <termios.h>
#include <unistd.h>

#include <QByteArray>
#include <QHostAddress>
#include <QTcpSocket>
#include <cerrno>

#include "interfaces/jeol_socket/jeol_socket_protocol.h"
#include "interfaces/tracor/tracor_protocol.h"
#include "jeol8900_host.h"
#include "jeol_socket_sim.h"
#include "pump.h"
#include "sesame_simulator.h"
#include "tracor_sim.h"

namespace {

// A rule of one kind on one target (every command when empty), once.
FailureRule Rule(const QString& kind, const QString& target) {
    FailureRule rule;
    rule.kind = kind;
    rule.target = target;
    return rule;
}

// The program's end of a simulator's pseudo-terminal, raw.
class Terminal {
  public:
    // Opened non-blocking so read() can drain whatever is waiting and return at once; O_NOCTTY
    // keeps the pseudo-terminal from becoming the test process's controlling terminal.
    explicit Terminal(const QString& device) {
        fd_ = ::open(device.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        termios raw{};
        // Raw mode is set only when open and tcgetattr both succeeded; cfmakeraw turns off echo,
        // line editing and character translation, so frame bytes and carriage returns pass through
        // unchanged.
        if (fd_ >= 0 && tcgetattr(fd_, &raw) == 0) {
            cfmakeraw(&raw);
            tcsetattr(fd_, TCSANOW, &raw);
        }
    }
    ~Terminal() {
        if (fd_ >= 0) ::close(fd_);
    }
    bool isOpen() const { return fd_ >= 0; }
    void send(const QByteArray& bytes) {
        // A short or failed write fails the test; since send returns void, ASSERT_EQ leaves only
        // this function and the test goes on.
        ASSERT_EQ(::write(fd_, bytes.constData(), bytes.size()), bytes.size());
    }
    // What has come, the simulator's event loop running meanwhile, until `enough`.
    QByteArray receive(const std::function<bool(const QByteArray&)>& enough) {
        // The wait also ends once the line has gone, so a dropped line does not keep it waiting
        // for bytes that will not come.
        PumpUntil([&] {
            read();
            return enough(received_) || gone_;
        });
        // Returns everything received since the last clear, so the predicates count over the whole
        // buffer, not only the newest chunk.
        return received_;
    }
    bool gone() {
        PumpUntil([&] {
            read();
            return gone_;
        });
        return gone_;
    }
    // Each check clears the buffer afterwards so that frames(n) or lines(n) count only the replies
    // to the next requests.
    void clear() { received_.clear(); }

  private:
    void read() {
        char chunk[256];
        // Reads until nothing more is waiting; on a non-blocking descriptor an empty line gives -1
        // with EAGAIN, which ends the loop without marking the line gone.
        for (;;) {
            const ssize_t n = ::read(fd_, chunk, sizeof chunk);
            if (n > 0) {
                received_.append(chunk, n);
                continue;
            }
            // the other end has closed
            if (n == 0 || (n < 0 && errno == EIO)) gone_ = true;
            return;
        }
    }
    int fd_ = -1;
    QByteArray received_;
    // Nothing resets this flag, so once the other end has closed the Terminal reports gone for the
    // rest of its life.
    bool gone_ = false;
};

// Each int is cut to one char, so values above 127 can be written as plain numbers at the call
// sites.
QByteArray Bytes(std::initializer_list<int> values) {
    QByteArray bytes;
    for (int v : values) bytes += static_cast<char>(v);
    return bytes;
}

}  // namespace

TEST(FailureKinds, TheTracorControllerTakesEachKind) {
    using namespace tracor;
    TracorSimulator::Options options;
    options.remote = true;
    TracorSimulator simulator(options);
    ASSERT_TRUE(simulator.isValid());
    Terminal line(simulator.devicePath());
    ASSERT_TRUE(line.isOpen());
    // Both requests are command 5 and differ only in the type byte, so a rule whose target is "5"
    // matches either one.
    const QByteArray readPosition = Frame(Bytes({5, 16, kPositionType}));
    const QByteArray readCrystal = Frame(Bytes({5, 16, kCrystalType}));
    // frames(n) counts start bytes, so it is satisfied once n frames have begun, even before the
    // last one is complete.
    const auto frames = [](int n) {
        return [n](const QByteArray& bytes) { return bytes.count(char(kStartByte)) >= n; };
    };

    // status: the next read of variable... any command 5, with status 129
    simulator.failures().add({"status", "5", 129});
    line.send(readPosition);
    // Only the first four bytes are compared, so the rest of the error frame is not fixed by this
    // test.
    EXPECT_EQ(line.receive(frames(1)).left(4), Bytes({170, 6, 5, 129}));
    line.clear();
    // silent, on one command only: the crystal read's answer is the first to come
    simulator.failures().add(Rule("silent", "5"));
    line.send(readPosition);
    line.send(readCrystal);
    EXPECT_EQ(line.receive(frames(1)), Frame(Bytes({5, 1}) + EncodeReal(4.0f)));
    line.clear();
    // garbage: no start byte
    simulator.failures().add(Rule("garbage", "5"));
    line.send(readPosition);
    // Waits for a byte count, because garbage has no start byte for frames() to count.
    const QByteArray garbage = line.receive([](const QByteArray& b) { return b.size() >= 4; });
    EXPECT_FALSE(garbage.contains(char(kStartByte))) << garbage.toHex().toStdString();
    line.clear();
    // another command is not hit, and drop takes the line away
    simulator.failures().add(Rule("drop", "9"));
    line.send(readCrystal);
    EXPECT_EQ(line.receive(frames(1)), Frame(Bytes({5, 1}) + EncodeReal(4.0f)));
    line.send(Frame(Bytes({kStopAllCommand})));
    EXPECT_TRUE(line.gone());
}

TEST(FailureKinds, TheSesameAutomationTakesEachKind) {
    SesameSimulator::Options options;
    options.remote = true;
    SesameSimulator simulator(options);
    ASSERT_TRUE(simulator.isValid());
    Terminal line(simulator.devicePath());
    ASSERT_TRUE(line.isOpen());
    // lines(n) counts carriage returns, which end each reply.
    const auto lines = [](int n) {
        return [n](const QByteArray& bytes) { return bytes.count('\r') >= n; };
    };

    simulator.failures().add({"status", "2", -4, 1, 1});  // the second STATUS 2
    // Three commands go in one write and the replies come back in order, so the -4 belongs to the
    // second STATUS 2 and the STATUS 1 is not hit.
    line.send("STATUS 2\rSTATUS 2\rSTATUS 1\r");
    EXPECT_EQ(line.receive(lines(3)), "0\r-4\r0\r");
    line.clear();
    // Only the spectrometer 1 inquiry is silenced; spectrometer 2 answers with the position set on
    // the next line.
    simulator.failures().add(Rule("silent", "1INQ"));
    simulator.setSpectrometerPosition(2, 101.5);
    line.send("1INQ SP\r2INQ SP\r");
    EXPECT_EQ(line.receive(lines(1)), " 101.5000\r") << "only 2INQ SP is answered";
    line.clear();
    simulator.failures().add(Rule("garbage", QString()));
    line.send("STATUS 3\r");
    const QByteArray garbage = line.receive(lines(1));
    // With more than 33 bytes and no '0', the answer cannot be a normal reply such as "0\r".
    EXPECT_GT(garbage.size(), 33) << "longer than any reply";
    EXPECT_FALSE(garbage.contains('0'));
    line.clear();
    simulator.failures().add(Rule("drop", "INQ"));
    line.send("INQ X\r");
    EXPECT_TRUE(line.gone());
}

TEST(FailureKinds, TheJeolHostTakesEachKind) {
    // The host reads the time through this lambda, and it stays at 0 throughout the test.
    double now = 0;
    Jeol8900Host host(Jeol8900HostOptions{}, [&] { return now; });
    // Gives the drop flag and the later lines joined into one text, ignoring the immediate reply
    // in out.now.
    const auto answer = [&](const QString& command) {
        const Jeol8900Host::Output out = host.command(command);
        QByteArray later;
        for (const Jeol8900Host::Later& line : out.later) later += line.line;
        return std::make_pair(out.drop, later);
    };
    EXPECT_EQ(answer("sim_fail status@spc_posit=-2:2").second, "");
    EXPECT_EQ(host.command("sim_fail status@spc_posit=-2:2").now,
              "sim_fail: status@spc_posit=-2:2\r\n");
    // Removes the status rules that the two sim_fail commands above added, so they do not hit the
    // spc_posit commands below.
    host.failures().clear("status");
    EXPECT_EQ(host.command("sim_fail explode").now,
              "sim_fail: \"explode\": the kind of failure is one of status, silent, garbage, "
              "drop\r\n");

    host.failures().add({"status", "spc_posit", -2});
    // The first spc_posit set is answered with -2 and the second with 1, so the rule hit one
    // command only.
    EXPECT_EQ(answer("xm_command spc_posit 1 2 100").second, "spc_posit SET -2 2\r\n");
    EXPECT_EQ(answer("xm_command spc_posit 1 2 100").second, "spc_posit SET 1 2\r\n");
    host.failures().add(Rule("silent", "stg_posit"));
    EXPECT_EQ(answer("xm_command stg_posit 2").second, "");
    // The silent rule on stg_posit leaves eos_pcd answered normally.
    EXPECT_EQ(answer("xm_command eos_pcd 2").second, "eos_pcd READ 1 1\r\n");
    host.failures().add(Rule("garbage", QString()));
    EXPECT_EQ(answer("xm_command eos_pcd 2").second, "eos_pcd READ 9 garbled\r\n");
    host.failures().add(Rule("drop", "eos_pcd"));
    EXPECT_TRUE(answer("xm_command eos_pcd 2").first);
}

TEST(FailureKinds, TheJeolSocketHostTakesEachKind) {
    JeolSocketSimulator host;
    ASSERT_TRUE(host.listen());
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, host.port());
    ASSERT_TRUE(PumpUntil([&] { return socket.state() == QAbstractSocket::ConnectedState; }));
    // got keeps its bytes across pump rounds, so a frame split over several reads is completed in
    // a later round.
    QByteArray got;
    // the replies to `requests` (motors: 1..5 spectrometers, 6 the stage),
    // once the last one has come: the blocks of each frame
    const auto ask = [&](const QList<int>& motors) {
        got.clear();
        for (int motor : motors) socket.write(JeolEncodeMessage(JeolPositionRequest(motor, 5)));
        QList<JeolCommandBlock> replies;
        EXPECT_TRUE(PumpUntil([&] {
            got += socket.readAll();
            // Each whole frame is decoded and removed from the front of got; a frame that is not
            // yet whole stays there for the next round.
            for (JeolFrame f; (f = JeolFindFrame(got)).check == JeolFrame::Whole;) {
                QString failure, procedure;
                JeolCommandBlock block;
                JeolDecodeBlock(got.mid(JeolControlBlockBytes, f.nBytes), block, procedure,
                                failure);
                replies << block;
                got.remove(0, f.length);
            }
            // The wait also ends on a frame with a bad length, so the garbage case does not wait
            // for a reply that never comes.
            return JeolFindFrame(got).check == JeolFrame::BadLength ||
                   (!replies.isEmpty() && replies.last().CommandName ==
                                              JeolPositionRequest(motors.last(), 5).CommandName);
        }));
        return replies;
    };
    // Motor 1 answers unharmed, with ErrorCode 0 and one position value.
    auto replies = ask({1});
    ASSERT_EQ(replies.size(), 1);
    EXPECT_EQ(replies[0].ErrorCode, 0);
    EXPECT_EQ(replies[0].DataValues, QList<int32_t>{120});

    host.failures().add(FailureRule{"status", "SPOR", -3, 0, 1});
    replies = ask({2});
    ASSERT_EQ(replies.size(), 1);
    EXPECT_EQ(replies[0].ErrorCode, -3);
    // silent: the SPOR is never answered, the GPOR behind it is
    host.failures().add(FailureRule{"silent", "SPOR", std::nullopt, 0, 1});
    // Motor 1 sends SPOR and motor 6 sends GPOR; only GPOR is answered, and ask stops there
    // because it is the last motor's reply.
    replies = ask({1, 6});
    ASSERT_EQ(replies.size(), 1);
    EXPECT_EQ(replies[0].CommandName, "GPOR");
    EXPECT_EQ(replies[0].DataValues, (QList<int32_t>{50, 50, 5}));
    // garbage: a control block that announces no bytes
    host.failures().add(FailureRule{"garbage", "GPOR", std::nullopt, 0, 1});
    // No whole frame arrives, so ask returns nothing and stops on the bad-length check.
    EXPECT_TRUE(ask({6}).isEmpty());
    EXPECT_EQ(JeolFindFrame(got).check, JeolFrame::BadLength);
    EXPECT_EQ(JeolFindFrame(got).nBytes, 0);
    // drop: the connection goes unanswered
    host.failures().add(FailureRule{"drop", "SPOR", std::nullopt, 0, 1});
    // Sent directly instead of through ask, since no reply is expected.
    socket.write(JeolEncodeMessage(JeolPositionRequest(1, 5)));
    EXPECT_TRUE(PumpUntil([&] { return socket.state() == QAbstractSocket::UnconnectedState; }));
    // Every request the host received counts, answered or not: one, one, two, one and this last
    // one make six.
    EXPECT_EQ(host.requests().size(), 6);
}
