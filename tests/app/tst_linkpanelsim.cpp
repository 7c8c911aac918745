#include "ControlClientThread.h"
#include "GroundClientThread.h"
#include "LinkTestHost.h"
#include "MainWindow.h"
#include "TestEnvironment.h"

#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QtTest>

namespace {

constexpr int StartWaitMs = 10000;
// A heartbeat comes every second; connecting and the first frames are quick.
constexpr int LinkWaitMs = 5000;
// The control thread's receive waits about one tick, then tests the count.
constexpr int LossWaitMs = 3000;
constexpr int ExitWaitMs = 10000;
constexpr int MissedHeartbeatLimit = 6;

const QString SentHeartbeatLine = QStringLiteral("control: sent heartbeat AA 00 04 01 01 B0");
const QString ControlReplyLine =
    QStringLiteral("control: received heartbeat reply AA AF 04 01 01 5F");
const QString GroundReplyLine =
    QStringLiteral("ground: received heartbeat reply AA AF 04 01 01 5F");
const QStringList DefaultVersionTexts{"v2", "v3", "v1", "v2", "v5"};

} // namespace

// The whole link as a person sees it: the window against the bench
// simulator's control and ground hosts.
class tst_LinkPanelSim : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void linkGoesRedAndGreenWithTheHeartbeats();

private:
    void command(const QString& text);
    bool waitSimLine(const QString& text, int from, int timeoutMs);

    QProcess sim;
    QStringList simLines;
    QByteArray partial;
};

void tst_LinkPanelSim::initTestCase()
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
    sim.start(QStringLiteral(KELPY_PYTHON), {source + QStringLiteral("/tools/kelpy_bench_sim.py"),
                                             "--control-port", "0", "--ground-port", "0"});
    QVERIFY2(sim.waitForStarted(StartWaitMs), "the simulator must start");
    QVERIFY2(QTest::qWaitFor([&] { return !simLines.filter(QStringLiteral("READY ")).isEmpty(); },
                             StartWaitMs),
             "the simulator prints READY once it listens");
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("^READY control=(\\d+) ground=(\\d+) camera=-$"))
            .match(simLines.filter(QStringLiteral("READY ")).first());
    QVERIFY2(m.hasMatch(), "the READY line names both ports");

    // Before the first window: the settings are read once.
    TestEnvironment::Peers peers;
    peers.controlPort = m.captured(1).toInt();
    peers.groundPort = m.captured(2).toInt();
    TestEnvironment::writeLoopbackSettings(peers);
}

void tst_LinkPanelSim::cleanupTestCase()
{
    sim.write("quit\n");
    QVERIFY2(sim.waitForFinished(ExitWaitMs), "the simulator must end on quit");
    QCOMPARE(sim.exitCode(), 0);
}

bool tst_LinkPanelSim::waitSimLine(const QString& text, int from, int timeoutMs)
{
    return QTest::qWaitFor([&] { return simLines.indexOf(text, from) >= 0; }, timeoutMs);
}

void tst_LinkPanelSim::command(const QString& text)
{
    const int from = simLines.size();
    sim.write(text.toUtf8() + '\n');
    QVERIFY2(waitSimLine(QStringLiteral("ok: ") + text, from, LinkWaitMs),
             qPrintable("the simulator must confirm " + text));
}

void tst_LinkPanelSim::linkGoesRedAndGreenWithTheHeartbeats()
{
    MainWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto* statusField = window.findChild<QLineEdit*>("lineEditLinkKELPY");
    QVERIFY(statusField);
    const auto status = [statusField] {
        return statusField->text() + QLatin1Char(' ') + statusField->styleSheet();
    };
    const QString green =
        QStringLiteral("Link Success! border:1px;background:transparent;color:green");
    const QString red = QStringLiteral("Link Fail! border:1px;background:transparent;color:red");
    const auto versions = [&window] {
        QStringList texts;
        for (const char* name : {"lineEditHardType", "lineEditHardVer", "lineEditSoftVer",
                                 "lineEditProtocolVer", "lineEditBootVer"}) {
            texts << window.findChild<QLineEdit*>(name)->text();
        }
        return texts;
    };

    const int linkFrom = simLines.size();
    QTest::mouseClick(window.findChild<QPushButton*>("pushButtonLinkKELPY"), Qt::LeftButton);
    QCOMPARE(status(), green);
    // The version frame comes before the first heartbeat, while the window
    // already holds the link for up.
    QTRY_COMPARE_WITH_TIMEOUT(versions(), DefaultVersionTexts, LinkWaitMs);
    QVERIFY2(waitSimLine(ControlReplyLine, linkFrom, LinkWaitMs),
             "the control link answers the simulator's heartbeats");
    QVERIFY2(waitSimLine(GroundReplyLine, linkFrom, LinkWaitMs),
             "the ground link answers the simulator's heartbeats");
    QCOMPARE(status(), green);

    auto* controlThread = window.findChild<ControlClientThread*>();
    QVERIFY(controlThread);
    command(QStringLiteral("heartbeats off"));
    // Every heartbeat already sent is answered before the ticks are driven.
    QVERIFY(QTest::qWaitFor(
        [&] {
            return simLines.mid(linkFrom).count(SentHeartbeatLine) ==
                   simLines.mid(linkFrom).count(ControlReplyLine);
        },
        LinkWaitMs));
    QCOMPARE(status(), green);
    const int lossFrom = simLines.size();
    // The supervision ticks, faster than the timer gives them.
    for (int i = 0; i < MissedHeartbeatLimit; ++i) {
        QVERIFY(QMetaObject::invokeMethod(controlThread, "heartBeatTimer", Qt::DirectConnection));
    }
    QTRY_COMPARE_WITH_TIMEOUT(status(), red, LossWaitMs);
    QVERIFY2(LogCapture::indexOfPrefix(QStringLiteral("heartBeat is ")) >= 0,
             "the control link ends on the missed heartbeats");
    QCOMPARE(versions(), DefaultVersionTexts);
    QVERIFY2(waitSimLine(QStringLiteral("control: connection closed"), lossFrom, LinkWaitMs),
             "the simulator sees the control link close");

    command(QStringLiteral("heartbeats on"));
    QTRY_COMPARE_WITH_TIMEOUT(status(), green, LinkWaitMs);
    QCOMPARE(versions(), DefaultVersionTexts);
    QCOMPARE(window.findChildren<ControlClientThread*>().size(), 1);
    QCOMPARE(window.findChildren<GroundClientThread*>().size(), 1);
}

QTEST_MAIN(tst_LinkPanelSim)
#include "tst_linkpanelsim.moc"
