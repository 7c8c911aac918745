#include "ControlClientThread.h"
#include "GroundClientThread.h"
#include "LinkTestHost.h"
#include "TestEnvironment.h"

#include <QProcess>
#include <QTimer>
#include <QtTest>
#include <memory>

namespace {

constexpr int StartWaitMs = 10000;
// A heartbeat comes every second; connecting and the first frames are quick.
constexpr int LinkWaitMs = 5000;
constexpr int ExitWaitMs = 10000;
// A receive waits about one tick; a silent link ends within one more.
constexpr int SilentEndWaitMs = 3000;

const QString Versions = QStringLiteral("3,-200,123,110,5");
const QString VersionText = QStringLiteral("version 3 -200 123 110 5");
const QString ControlReplyLine =
    QStringLiteral("control: received heartbeat reply AA AF 04 01 01 5F");
const QString GroundReplyLine =
    QStringLiteral("ground: received heartbeat reply AA AF 04 01 01 5F");

} // namespace

// Receives the control thread's reports queued, as the window does.
class Reports : public QObject
{
    Q_OBJECT

public:
    QStringList events;

public slots:
    void VersionInfo(char hardType, int hardVer, int softVer, int ProtocolVer, int BootVer)
    {
        events << QStringLiteral("version %1 %2 %3 %4 %5")
                      .arg(int(static_cast<signed char>(hardType)))
                      .arg(hardVer)
                      .arg(softVer)
                      .arg(ProtocolVer)
                      .arg(BootVer);
    }
    void updateLinkedFlag(bool flag)
    {
        events << (flag ? QStringLiteral("linked true") : QStringLiteral("linked false"));
    }
};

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
    bool waitSimLine(const QString& prefix, int from, int timeoutMs);

    QProcess sim;
    QStringList simLines;
    QByteArray partial;
    int firstLine = 0;
    std::unique_ptr<Reports> reports;
    std::unique_ptr<ControlClientThread> control;
    std::unique_ptr<GroundClientThread> ground;
};

void tst_BenchSimLink::initTestCase()
{
    QVERIFY2(TestEnvironment::isIsolated(), "tests must run under tests/isolate.sh");
    LogCapture::install();

    const QString source = qEnvironmentVariable("KELPY_SOURCE_DIR");
    QVERIFY2(!source.isEmpty(), "KELPY_SOURCE_DIR names the source tree");
    connect(&sim, &QProcess::readyReadStandardOutput, this, [this] {
        partial += sim.readAllStandardOutput();
        int end;
        while ((end = partial.indexOf('\n')) >= 0) {
            simLines << QString::fromUtf8(partial.left(end));
            partial.remove(0, end + 1);
        }
    });
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PYTHONDONTWRITEBYTECODE"), QStringLiteral("1"));
    sim.setProcessEnvironment(env);
    sim.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    sim.start(QStringLiteral(KELPY_PYTHON),
              {source + QStringLiteral("/tools/kelpy_bench_sim.py"), "--control-port", "0",
               "--ground-port", "0", "--versions", Versions});
    QVERIFY2(sim.waitForStarted(StartWaitMs), "the simulator must start");
    QVERIFY2(waitSimLine(QStringLiteral("READY "), 0, StartWaitMs),
             "the simulator prints READY once it listens");

    const QString ready = simLines.filter(QRegularExpression(QStringLiteral("^READY "))).first();
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("^READY control=(\\d+) ground=(\\d+) camera=-$"))
            .match(ready);
    QVERIFY2(m.hasMatch(), qPrintable("unexpected READY line: " + ready));
    TestEnvironment::Peers peers;
    peers.controlPort = m.captured(1).toInt();
    peers.groundPort = m.captured(2).toInt();
    TestEnvironment::writeLoopbackSettings(peers);
}

void tst_BenchSimLink::init()
{
    LogCapture::clear();
    firstLine = simLines.size();
    reports.reset(new Reports);
}

void tst_BenchSimLink::cleanup()
{
    control.reset();
    ground.reset();
    reports.reset();
    command(QStringLiteral("heartbeats on"));
}

void tst_BenchSimLink::cleanupTestCase()
{
    sim.write("quit\n");
    QVERIFY2(sim.waitForFinished(ExitWaitMs), "the simulator must end on quit");
    QCOMPARE(sim.exitStatus(), QProcess::NormalExit);
    QCOMPARE(sim.exitCode(), 0);
}

int tst_BenchSimLink::simLineCount(const QString& text, int from) const
{
    return simLines.mid(from).count(text);
}

bool tst_BenchSimLink::waitSimLine(const QString& prefix, int from, int timeoutMs)
{
    return QTest::qWaitFor(
        [&] {
            for (int i = from; i < simLines.size(); ++i) {
                if (simLines.at(i).startsWith(prefix)) {
                    return true;
                }
            }
            return false;
        },
        timeoutMs);
}

void tst_BenchSimLink::command(const QString& text)
{
    const int from = simLines.size();
    sim.write(text.toUtf8() + '\n');
    QVERIFY2(waitSimLine(QStringLiteral("ok: ") + text, from, LinkWaitMs),
             qPrintable("the simulator must confirm " + text));
}

void tst_BenchSimLink::startControl(bool realTimer)
{
    control.reset(new ControlClientThread);
    if (!realTimer) {
        auto* timer = control->findChild<QTimer*>();
        QVERIFY(timer);
        timer->stop();
    }
    QVERIFY(connect(control.get(), SIGNAL(VersionInfo(char, int, int, int, int)), reports.get(),
                    SLOT(VersionInfo(char, int, int, int, int))));
    QVERIFY(connect(control.get(), SIGNAL(updateLinkedFlag(bool)), reports.get(),
                    SLOT(updateLinkedFlag(bool))));
    control->start();
}

void tst_BenchSimLink::threadsLinkToTheSimulator()
{
    startControl(true);
    ground.reset(new GroundClientThread);
    ground->start();

    QVERIFY2(QTest::qWaitFor([&] { return reports->events.contains("linked true"); }, LinkWaitMs),
             "the control link must come up on the simulator's heartbeats");
    QCOMPARE(reports->events.first(), VersionText);
    QVERIFY2(waitSimLine(ControlReplyLine, firstLine, LinkWaitMs),
             "the simulator logs the control link's heartbeat reply");
    QVERIFY2(waitSimLine(GroundReplyLine, firstLine, LinkWaitMs),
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
            return simLineCount(QStringLiteral("control: sent heartbeat AA 00 04 01 01 B0"),
                                firstLine) == simLineCount(ControlReplyLine, firstLine);
        },
        LinkWaitMs));
    const int lossFrom = simLines.size();
    for (int i = 0; i < 6; ++i) {
        QVERIFY(QMetaObject::invokeMethod(control.get(), "heartBeatTimer", Qt::DirectConnection));
    }
    QVERIFY2(LogCapture::waitFor(QStringLiteral("heartBeat is 6,break"), SilentEndWaitMs),
             "six ticks without a heartbeat end the link");
    QVERIFY2(QTest::qWaitFor([&] { return reports->events.contains("linked false"); }, LinkWaitMs),
             "the loss is reported");
    QVERIFY2(waitSimLine(QStringLiteral("control: connection closed"), lossFrom, LinkWaitMs),
             "the simulator sees the link close");
    QVERIFY2(
        waitSimLine(QStringLiteral("control: connection from 127.0.0.1:"), lossFrom, LinkWaitMs),
        "the thread connects again");

    const int relinkFrom = reports->events.size();
    command(QStringLiteral("heartbeats on"));
    QVERIFY2(
        QTest::qWaitFor([&] { return reports->events.mid(relinkFrom).contains("linked true"); },
                        LinkWaitMs),
        "the link comes back with the heartbeats");
    const int lostAt = reports->events.lastIndexOf(QStringLiteral("linked false"));
    QVERIFY2(reports->events.indexOf(VersionText, lostAt) > lostAt,
             "the new connection reports the versions again");
}

QTEST_GUILESS_MAIN(tst_BenchSimLink)
#include "tst_benchsimlink.moc"
