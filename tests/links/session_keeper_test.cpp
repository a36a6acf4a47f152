// The reconnect policy and state machine: the connect and each login step
// within their own bounds on the manual clock, the login stepped as bytes
// come, a ready session the far end dropped connected again by its next
// use, and a failed attempt not tried again at once.

#include <vector>

#include "interfaces/links/session_keeper.h"
#include "link_fixture.h"

namespace {

class FakeLink : public ByteLink {
  public:
    // FakeLink's name is only used for the ByteLink base; the test sets the open flag itself,
    // injects received bytes through receive(), and keeps every write in sent.
    FakeLink() : ByteLink("Fake [1]") {}
    bool isOpen() const override { return open; }
    void close() override { open = false; }
    void receive(const QByteArray& bytes) { appendReceived(bytes); }
    bool open = false;

  protected:
    bool writeBytes(const QByteArray& bytes) override {
        sent += bytes;
        return true;
    }

  public:
    QByteArray sent;
};

class SessionKeeperTest : public LinkTest {
  protected:
    void SetUp() override {
        LinkTest::SetUp();
        // The manual clock starts at 1000 and moves only when Clock::advance is called, so every
        // bound below is tested to the second.
        Clock::useManual(1000.0);
    }
    // A login of two steps: "Password:" then a prompt "]%>".
    SessionKeeper makeKeeper() {
        ReconnectPolicy policy;
        policy.connectSeconds = 60;
        policy.stepSeconds = 60;
        policy.retrySeconds = 10;
        // The keeper gets the link, the 60 s connect bound, the 60 s step bound and the 10 s retry
        // wait, plus a connect callback that counts attempts, the step function and the function
        // that names a timeout.
        return SessionKeeper(
            link, policy, [this] { ++connects; },
            [this](SessionKeeper& keeper, int step) {
                using P = SessionKeeper::Progress;
                const QByteArray wanted = step == 0 ? "Password:" : "]%>";
                // A "refused" anywhere in the received bytes fails the login at any step, before
                // the prompt is looked for.
                if (link.received().contains("refused")) {
                    keeper.fail("Login", "refused");
                    return P::Failed;
                }
                const qsizetype at = link.received().indexOf(wanted);
                if (at < 0) return P::Waiting;
                // The bytes up to and including the prompt are taken, so "Password:" found at 0
                // removes 9 bytes, and the next step does not see its own prompt again.
                link.take(at + wanted.size());
                return step == 0 ? P::Next : P::LoggedIn;
            },
            [](SessionState state, int step, QString& procedure, QString& text) {
                procedure = "Login";
                text = state == SessionState::Connecting ? "no connect"
                                                         : "no answer to step " + QString::number(step);
            });
    }
    FakeLink link;
    int connects = 0;
};

}  // namespace

TEST_F(SessionKeeperTest, TheLoginGoesStepByStepAsBytesComeEachStepWithinItsOwnBound) {
    SessionKeeper keeper = makeKeeper();
    keeper.start();
    EXPECT_EQ(connects, 1);
    EXPECT_EQ(keeper.poll(), SessionState::Connecting);
    Clock::advance(50);
    keeper.connected();
    EXPECT_EQ(keeper.poll(), SessionState::LoggingIn);
    Clock::advance(50);
    link.receive("Password:");
    EXPECT_EQ(keeper.poll(), SessionState::LoggingIn);
    // After the password prompt, step 1 waits for the host prompt under a bound of its own.
    EXPECT_EQ(keeper.step(), 1);
    Clock::advance(50);  // 150 s in all, 50 in this step
    link.receive("host]%> ");
    EXPECT_EQ(keeper.poll(), SessionState::Ready);
    // everything at once goes through every step in one poll
    SessionKeeper again = makeKeeper();
    again.start();
    again.connected();
    link.receive("Password:");
    // Only the password prompt has come, so this keeper stays logging in until the host prompt
    // arrives.
    EXPECT_EQ(again.poll(), SessionState::LoggingIn);
    link.receive("host]%> ");
    EXPECT_EQ(again.poll(), SessionState::Ready);
}

TEST_F(SessionKeeperTest, EachPhaseFailsOnItsBoundWithItsOwnText) {
    struct Case {
        const char* name;
        int connectedAfter;  // -1: never
        int passwordAfter;   // -1: never
        QString failure;
    };
    // In the last case the connect comes at 10 s and the password prompt at 20 s, so step 1 begins
    // at the poll at 20 s: at 79 s it still holds, at 81 s it has failed, so each phase counts
    // from its own start.
    const Case cases[] = {
        {"no connect", -1, -1, "no connect"},
        {"no password prompt", 10, -1, "no answer to step 0"},
        {"no host prompt", 10, 10, "no answer to step 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The link is shared by every case, so bytes left over from the last keeper are dropped
        // first.
        link.takeAll();
        SessionKeeper keeper = makeKeeper();
        keeper.start();
        if (c.connectedAfter >= 0) {
            Clock::advance(c.connectedAfter);
            keeper.connected();
        }
        if (c.passwordAfter >= 0) {
            Clock::advance(c.passwordAfter);
            link.receive("Password:");
        }
        // This poll lets the keeper see the prompt that came and enter the next step at this time,
        // before the clock moves on.
        keeper.poll();
        Clock::advance(59);
        EXPECT_NE(keeper.poll(), SessionState::Failed) << "within the bound";
        Clock::advance(2);
        EXPECT_EQ(keeper.poll(), SessionState::Failed);
        EXPECT_EQ(keeper.failureProcedure(), "Login");
        EXPECT_EQ(keeper.failureText(), c.failure);
    }
}

TEST_F(SessionKeeperTest, ADroppedSessionIsTriedAgainByItsNextUseAFailedOneNotAtOnce) {
    SessionKeeper keeper = makeKeeper();
    keeper.start();
    keeper.connected();
    link.receive("Password:host]%> ");
    ASSERT_EQ(keeper.poll(), SessionState::Ready);
    EXPECT_FALSE(keeper.mayTry()) << "a ready session needs no try";
    // A loss after reaching ready is a drop: the state is Closed rather than Failed, and trying
    // again is allowed at once.
    keeper.lost("closed by the other end");
    EXPECT_EQ(keeper.state(), SessionState::Closed);
    EXPECT_TRUE(keeper.dropped());
    EXPECT_TRUE(keeper.mayTry());

    keeper.start();
    EXPECT_EQ(connects, 2);
    // A loss before ready is a failure; its text is kept, and no new try is allowed until the 10 s
    // retry wait is over, so at 9 s none is and at 11 s one is.
    keeper.lost("Connection refused");
    EXPECT_EQ(keeper.state(), SessionState::Failed);
    EXPECT_EQ(keeper.failureText(), "Connection refused");
    EXPECT_FALSE(keeper.mayTry());
    Clock::advance(9);
    EXPECT_FALSE(keeper.mayTry());
    Clock::advance(2);
    EXPECT_TRUE(keeper.mayTry());

    keeper.start();
    keeper.connected();
    link.receive("refused");
    EXPECT_EQ(keeper.poll(), SessionState::Failed);
    EXPECT_EQ(keeper.failureText(), "refused");
    // Closing the keeper clears the failure text along with the failed state.
    keeper.close();
    EXPECT_EQ(keeper.state(), SessionState::Closed);
    EXPECT_TRUE(keeper.failureText().isEmpty());
}
