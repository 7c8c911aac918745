/*
 * Runs the real control and ground threads against one simulator that stays up for all the cases.
 * initTestCase starts it and writes its ports into the settings; a case then builds the threads it
 * needs and judges them by the relay's events, the simulator's lines and the captured debug log.
 * The simulator's lines pile up from case to case, so searches in them begin at a remembered
 * index.
 */
#include "BenchVehicle.h"
#include "ControlClientThread.h"
#include "GroundClientThread.h"
#include "LinkTestHost.h"
#include "ReportRelay.h"
#include "TestEnvironment.h"

#include "Settings.h"
#include <QTimer>

#include <QtTest>
#include <memory>

namespace {

// A heartbeat comes every second; connecting and the first frames are quick.
constexpr int LinkWaitMs = 5000;
// A receive waits about one tick; a silent link ends within one more.
constexpr int SilentEndWaitMs = 3000;

// The same five numbers go in as an option and must come back in the report; -200 shows that the
// sign survives the trip.
const QString Versions = QStringLiteral("3,-200,123,110,5");
const QString VersionText = QStringLiteral("version 3 -200 123 110 5");

} // namespace

// The link threads against the bench simulator's vehicle hosts.
class tst_BenchSimLink : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void threadsLinkToTheSimulator();
    void heartbeatsOffLosesTheLink();

private:
    void startControl(bool realTimer);
    void command(const QString& text);
    int simLineCount(const QString& text, int from) const;

    BenchVehicle sim;
    int firstLine = 0;
    std::unique_ptr<ReportRelay> reports;
    std::unique_ptr<ControlClientThread> control;
    std::unique_ptr<GroundClientThread> ground;
};

void tst_BenchSimLink::initTestCase()
{
    QVERIFY2(TestEnvironment::isIsolated(), "tests must run under tests/isolate.sh");
    LogCapture::install();

    // The ports are asked of the started simulator, so it has to run before the settings can be
    // written. An empty fault text means success.
    const QString fault = sim.start({"--versions", Versions});
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
    TestEnvironment::Peers peers;
    peers.controlPort = sim.controlPort();
    peers.groundPort = sim.groundPort();
    TestEnvironment::writeLoopbackSettings(peers);
}

void tst_BenchSimLink::init()
{
    LogCapture::clear();
    firstLine = sim.lines().size();
    reports.reset(new ReportRelay);
}

void tst_BenchSimLink::cleanup()
{
    // The threads end before the relay they report to is destroyed.
    control.reset();
    ground.reset();
    reports.reset();
    // The simulator outlives the case, so a case that failed with heartbeats off must not leave
    // them off for the next one.
    command(QStringLiteral("heartbeats on"));
}

void tst_BenchSimLink::cleanupTestCase()
{
    QVERIFY2(sim.quit(), "the simulator must end on quit with status 0");
}

int tst_BenchSimLink::simLineCount(const QString& text, int from) const
{
    // Counts whole lines equal to text, not lines that contain it.
    return sim.lines().mid(from).count(text);
}

void tst_BenchSimLink::command(const QString& text)
{
    QVERIFY2(sim.command(text, LinkWaitMs), qPrintable("the simulator must confirm " + text));
}

void tst_BenchSimLink::startControl(bool realTimer)
{
    control.reset(new ControlClientThread(Settings::current().controlAddress,
                                          Settings::current().controlPort));
    // Without its timer the thread gets no ticks except those the case invokes, so the missed
    // count is exact.
    if (!realTimer) {
        auto* timer = control->findChild<QTimer*>();
        QVERIFY(timer);
        timer->stop();
    }
    QVERIFY(reports->listenTo(control.get()));
    control->start();
}

void tst_BenchSimLink::threadsLinkToTheSimulator()
{
    startControl(true);
    ground.reset(
        new GroundClientThread(Settings::current().groundAddress, Settings::current().groundPort));
    ground->start();

    QVERIFY2(QTest::qWaitFor([&] { return reports->events.contains("linked true"); }, LinkWaitMs),
             "the control link must come up on the simulator's heartbeats");
    // The version report has to arrive ahead of the first linked report.
    QCOMPARE(reports->events.first(), VersionText);
    QVERIFY2(sim.waitForLine(SimControlReplyLine, firstLine, LinkWaitMs),
             "the simulator logs the control link's heartbeat reply");
    QVERIFY2(sim.waitForLine(SimGroundReplyLine, firstLine, LinkWaitMs),
             "the simulator logs the ground link's heartbeat reply");
}

void tst_BenchSimLink::heartbeatsOffLosesTheLink()
{
    startControl(false);
    QVERIFY2(QTest::qWaitFor([&] { return reports->events.contains("linked true"); }, LinkWaitMs),
             "the control link must come up");
    command(QStringLiteral("heartbeats off"));
    // Every heartbeat already sent is answered before the ticks start.
    QVERIFY(QTest::qWaitFor(
        [&] {
            return simLineCount(SimSentHeartbeatLine, firstLine) ==
                   simLineCount(SimControlReplyLine, firstLine);
        },
        LinkWaitMs));
    // Taken before the ticks, so that the close and the new connection found below belong to this
    // loss and not to the first link.
    const int lossFrom = sim.lines().size();
    for (int i = 0; i < 6; ++i) {
        QVERIFY(QMetaObject::invokeMethod(control.get(), "heartBeatTimer", Qt::DirectConnection));
    }
    QVERIFY2(LogCapture::waitFor(QStringLiteral("heartBeat is 6,break"), SilentEndWaitMs),
             "six ticks without a heartbeat end the link");
    QVERIFY2(QTest::qWaitFor([&] { return reports->events.contains("linked false"); }, LinkWaitMs),
             "the loss is reported");
    QVERIFY2(sim.waitForLine(QStringLiteral("control: connection closed"), lossFrom, LinkWaitMs),
             "the simulator sees the link close");
    QVERIFY2(sim.waitForPrefix(QStringLiteral("control: connection from 127.0.0.1:"), lossFrom,
                               LinkWaitMs),
             "the thread connects again");

    // The first "linked true" is still in the list, so only events from here on prove the new
    // link.
    const int relinkFrom = reports->events.size();
    command(QStringLiteral("heartbeats on"));
    QVERIFY2(
        QTest::qWaitFor([&] { return reports->events.mid(relinkFrom).contains("linked true"); },
                        LinkWaitMs),
        "the link comes back with the heartbeats");
    // The search starts at the loss and not at relinkFrom, because the new connection may report
    // its versions while heartbeats are still off. A missing report gives -1, which fails the
    // comparison.
    const int lostAt = reports->events.lastIndexOf(QStringLiteral("linked false"));
    QVERIFY2(reports->events.indexOf(VersionText, lostAt) > lostAt,
             "the new connection reports the versions again");
}

QTEST_GUILESS_MAIN(tst_BenchSimLink)
#include "tst_benchsimlink.moc"
