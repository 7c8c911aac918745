/*
 * Drives a real MainWindow through QtTest and checks what link clicks, link reports and version
 * reports do to its fields, status bar and link threads. The two scripted hosts live as long as
 * the test object, while init() builds a fresh window for each test run and cleanup() deletes it.
 * The click tests go through the hosts: a click probes the ground host, then the control host, and
 * after both answer each link thread opens a connection of its own. The tests on texts and look
 * call the window's slots by name instead and need no connection. A QVERIFY that fails inside a
 * helper returns only from that helper, so the tests that use link() ask
 * QTest::currentTestFailed() before they go on.
 */
#include "ControlClientThread.h"
#include "GroundClientThread.h"
#include "LinkTestFrames.h"
#include "LinkTestHost.h"
#include "MainWindow.h"
#include "TestEnvironment.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>
#include <QtTest>

// The Link Device button, the status field and the version fields, with the
// control and ground hosts played by scripted loopback hosts.
class tst_LinkPanel : public QObject
{
    Q_OBJECT

private slots:
    // QtTest runs these slots by their names: initTestCase() once, init() and cleanup() around
    // each test function and again around each row that its _data() partner supplies.
    void initTestCase();
    void init();
    void cleanup();

    void unreachableHostFails_data();
    void unreachableHostFails();
    void reachableHostsLink();
    void clickWhileLinkedChangesNothing();
    void clickAfterLinkLossStartsNoSecondPair_data();
    void clickAfterLinkLossStartsNoSecondPair();
    void versionTexts_data();
    void versionTexts();
    void versionsWhileUnlinkedAreIgnored();
    void statusLook_data();
    void statusLook();
    void statusFollowsLanguage();
    void closingStopsTheThreads_data();
    void closingStopsTheThreads();

private:
    QLineEdit* field(const char* name) const;
    QString statusBar() const;
    QStringList versionFields() const;
    void click();
    // Clicks and waits until the click's probes are over and their result shown.
    void clickAndWaitForResult();
    bool probing() const;
    void report(char hardType, int hardVer, int softVer, int protocolVer, int bootVer);
    void reportLinked(bool flag);
    // Checks the status field's text, colour and font for the given state.
    void verifyStatus(bool linked, const QString& text) const;
    // Whether the window takes version reports, that is whether it holds the
    // link for up. Leaves marker texts in the version fields.
    bool takesVersions();
    int controlThreads() const;
    int groundThreads() const;
    // Clicks with both hosts up and takes each link thread's connection
    // (after the probe's); sends the control link one heartbeat.
    void link(QTcpSocket*& controlLink, QTcpSocket*& groundLink);

    ScriptedHost control;
    ScriptedHost ground;
    // Owned here and valid only between init() and cleanup(). A test that deletes it early must
    // set it back to null.
    MainWindow* window = nullptr;
};

namespace {

// Generous: a report reaches the window at once on loopback.
constexpr int ReportWaitMs = 3000;
// A probe connects before the click's result is shown, so a connection that
// is not there by then never comes; this only lets the server notice it.
constexpr int AbsentConnectionWaitMs = 300;
// The probes of one click take two seconds at most.
constexpr int ProbeEndWaitMs = 5000;
// Closing must not wait out a one-second receive, connect or pacing bound.
constexpr qint64 CloseBoundMs = 500;

const QString LinkSuccess = QStringLiteral("Link Success!");
const QString LinkFail = QStringLiteral("Link Fail!");
// Compared as whole strings, so a change of spacing or order in the window's style has to be
// repeated here.
const QString GreenStyle = QStringLiteral("border:1px;background:transparent;color:green");
const QString RedStyle = QStringLiteral("border:1px;background:transparent;color:red");

// In the order of report()'s parameters. versionFields() returns its texts in this order, and each
// expected list in the tests follows it.
const char* const VersionFieldNames[] = {"lineEditHardType", "lineEditHardVer", "lineEditSoftVer",
                                         "lineEditProtocolVer", "lineEditBootVer"};

} // namespace

void tst_LinkPanel::initTestCase()
{
    // Checked before anything is written: a failure here returns at once, so the loopback settings
    // below never reach an environment that is not isolated. QtTest then skips the test functions
    // too.
    QVERIFY2(TestEnvironment::isIsolated(), "tests must run under tests/isolate.sh");
    LogCapture::install();
    QVERIFY2(control.listen() && ground.listen(), "the scripted hosts need loopback ports");
    // The ports are known only once both hosts listen. They are written this one time and init()
    // does not write them again, so the tests count on the hosts keeping their ports.
    TestEnvironment::Peers peers;
    peers.controlPort = control.port();
    peers.groundPort = ground.port();
    TestEnvironment::writeLoopbackSettings(peers);
}

void tst_LinkPanel::init()
{
    // A test may have ended with refuse() in force on a host, so each run starts by making both
    // listen.
    QVERIFY2(control.listen() && ground.listen(), "the scripted hosts must listen again");
    // Clears the messages of the last run, including those its window logged while cleanup()
    // deleted it. The checks that no thread was built rely on this.
    LogCapture::clear();
    window = new MainWindow;
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
}

void tst_LinkPanel::cleanup()
{
    // The window goes first and takes its link threads with it, so the drops below do not set off
    // a reconnection. After closingStopsTheThreads() the pointer is already null, and deleting
    // null does nothing.
    delete window;
    window = nullptr;
    control.dropAll();
    ground.dropAll();
}

QLineEdit* tst_LinkPanel::field(const char* name) const
{
    auto* edit = window->findChild<QLineEdit*>(name);
    if (!edit) {
        // QVERIFY cannot be used here, because it returns without a value on failure. qFatal()
        // ends the whole run instead, so callers may use the result without a null check.
        qFatal("the form has no %s", name);
    }
    return edit;
}

QString tst_LinkPanel::statusBar() const
{
    // The whole text: the bar shows it cut to its room.
    return window->findChild<QStatusBar*>("statusBar")->toolTip();
}

QStringList tst_LinkPanel::versionFields() const
{
    QStringList texts;
    for (const char* name : VersionFieldNames) {
        texts << field(name)->text();
    }
    return texts;
}

void tst_LinkPanel::click()
{
    // Found by object name, so renaming the button in the form breaks this at run time and not at
    // compile time.
    auto* button = window->findChild<QPushButton*>("pushButtonLinkKELPY");
    QVERIFY(button);
    // The event is delivered before mouseClick() returns, so the window's click handler has run by
    // then. The probes it starts may still be going on.
    QTest::mouseClick(button, Qt::LeftButton);
}

void tst_LinkPanel::clickAndWaitForResult()
{
    click();
    // The condition is tested at once, so this counts on the click having started the probe timer
    // already. The macro runs the event loop between tries, which lets the probes proceed.
    QTRY_VERIFY2_WITH_TIMEOUT(!probing(), "the click's probes did not end", ProbeEndWaitMs);
}

// The probe's time limit runs exactly while the probe does.
bool tst_LinkPanel::probing() const
{
    const auto* timer = window->findChild<QTimer*>(QStringLiteral("linkProbeTimer"));
    // A missing timer counts as not probing. If its object name changed, clickAndWaitForResult()
    // would stop waiting for the probes.
    return timer != nullptr && timer->isActive();
}

void tst_LinkPanel::report(char hardType, int hardVer, int softVer, int protocolVer, int bootVer)
{
    // Legacy name: the window keeps its slot VersionInfo because this reaches it.
    QVERIFY(QMetaObject::invokeMethod(window, "VersionInfo", Q_ARG(char, hardType),
                                      Q_ARG(int, hardVer), Q_ARG(int, softVer),
                                      Q_ARG(int, protocolVer), Q_ARG(int, bootVer)));
}

void tst_LinkPanel::reportLinked(bool flag)
{
    // Sets the link state without any host or thread, which lets the text and look tests work
    // offline. It runs at once, as in report().
    QVERIFY(QMetaObject::invokeMethod(window, "updateLinkedFlag", Q_ARG(bool, flag)));
}

void tst_LinkPanel::verifyStatus(bool linked, const QString& text) const
{
    const QLineEdit* status = field("lineEditLinkKELPY");
    QCOMPARE(status->text(), text);
    QCOMPARE(status->styleSheet(), linked ? GreenStyle : RedStyle);
    const QFont font = status->font();
    // family() gives the name that was asked for, not the font the system chose in its place, so
    // the result does not depend on the installed fonts.
    QCOMPARE(font.family(), QStringLiteral("Timers"));
    QCOMPARE(font.pointSize(), 14);
    // QCOMPARE wants the same type on both sides, hence the cast of the enum.
    QCOMPARE(font.weight(), int(QFont::Bold));
    QVERIFY2(!font.italic(), "the status font is upright");
}

bool tst_LinkPanel::takesVersions()
{
    // A type that the field does not show yet.
    const char marker = field("lineEditHardType")->text() == QLatin1String("v9") ? 8 : 9;
    // The other four values are hundredths and show as "v9.99" when accepted. A test that needs
    // the earlier version texts must read them before this call.
    report(marker, 999, 999, 999, 999);
    return field("lineEditHardType")->text() == QStringLiteral("v%1").arg(int(marker));
}

int tst_LinkPanel::controlThreads() const
{
    // Searches the whole tree below the window and counts thread objects whether or not they run,
    // so a finished thread that was not deleted counts too.
    return window->findChildren<ControlClientThread*>().size();
}

int tst_LinkPanel::groundThreads() const
{
    return window->findChildren<GroundClientThread*>().size();
}

void tst_LinkPanel::link(QTcpSocket*& controlLink, QTcpSocket*& groundLink)
{
    click();
    // Each wait takes one connection from its host. The first from each is the probe's and is
    // discarded; the second belongs to the link thread. Leaving out a probe wait would hand the
    // caller the probe's socket as the link.
    QVERIFY2(ground.waitForConnection(ConnectWaitMs), "the ground host is probed");
    QVERIFY2(control.waitForConnection(ConnectWaitMs), "the control host is probed");
    groundLink = ground.waitForConnection(ConnectWaitMs);
    controlLink = control.waitForConnection(ConnectWaitMs);
    QVERIFY2(groundLink && controlLink, "both link threads connect after the probes");
    // The answer shows that the control thread has read the heartbeat, so callers start from a
    // link that has carried traffic both ways.
    ScriptedHost::sendFrame(controlLink, ControlHeartbeat);
    QVERIFY2(ScriptedHost::waitForBytes(controlLink, 6, ReportWaitMs),
             "the control thread answers the heartbeat");
}

void tst_LinkPanel::unreachableHostFails_data()
{
    QTest::addColumn<bool>("groundUp");
    QTest::addColumn<bool>("controlUp");

    // Each row holds just one of the two markers, and the test picks the host's address by which
    // one it finds.
    QTest::addColumn<QString>("reason"); // %1: the ground host, %2: the control host

    QTest::newRow("ground host refuses, control host up")
        << false << true << "The ground host %1 refused the connection.";
    QTest::newRow("ground host up, control host refuses")
        << true << false << "The control host %2 refused the connection.";
    // The ground host is probed first and its failure ends the click, so it is the one named even
    // though both are down.
    QTest::newRow("both refuse") << false << false << "The ground host %1 refused the connection.";
}

void tst_LinkPanel::unreachableHostFails()
{
    QFETCH(bool, groundUp);
    QFETCH(bool, controlUp);
    QFETCH(QString, reason);
    if (!groundUp) {
        ground.refuse();
    }
    if (!controlUp) {
        control.refuse();
    }

    clickAndWaitForResult();

    verifyStatus(false, LinkFail);
    // The status bar says which host failed, at which address, and how.
    const QString expected = reason.contains("%2")
                                 ? reason.arg(QString("127.0.0.1:%1").arg(control.port()))
                                 : reason.arg(QString("127.0.0.1:%1").arg(ground.port()));
    QCOMPARE(statusBar(), expected);
    QCOMPARE(controlThreads(), 0);
    QCOMPARE(groundThreads(), 0);
    QVERIFY2(!takesVersions(), "a failed click leaves the link down");
    if (groundUp) {
        QVERIFY2(ground.waitForConnection(AbsentConnectionWaitMs),
                 "the ground host is probed first");
    }
    if (controlUp) {
        QVERIFY2(!control.waitForConnection(AbsentConnectionWaitMs),
                 "the control host is not probed when the ground host fails");
    }
    // init() emptied the log after the last window was gone, so a match here could only come from
    // this window's threads.
    QVERIFY2(LogCapture::indexOfPrefix(QStringLiteral("ControlClientThread")) < 0 &&
                 LogCapture::indexOfPrefix(QStringLiteral("GroundClientThread")) < 0,
             "no link thread is built");
}

void tst_LinkPanel::reachableHostsLink()
{
    QTcpSocket* controlLink = nullptr;
    QTcpSocket* groundLink = nullptr;
    link(controlLink, groundLink);
    // link() may have stopped early and left null sockets, so nothing below may use them after a
    // failure.
    if (QTest::currentTestFailed()) {
        return;
    }

    verifyStatus(true, LinkSuccess);
    QCOMPARE(statusBar(), QString("Linked to the vehicle."));
    QCOMPARE(controlThreads(), 1);
    QCOMPARE(groundThreads(), 1);
    const auto* controlThread = window->findChild<ControlClientThread*>();
    const auto* groundThread = window->findChild<GroundClientThread*>();
    QVERIFY2(controlThread->parent() == window && groundThread->parent() == window,
             "the link threads are the window's children");
    QVERIFY2(controlThread->isRunning() && groundThread->isRunning(), "both threads run");
    // Besides checking the state, this leaves "v9" and "v9.99" in the fields, so the texts
    // expected from the version frame below cannot be left over from before.
    QVERIFY2(takesVersions(), "the window holds the link for up");

    // The control thread's reports reach the window.
    ScriptedHost::sendFrame(controlLink, VersionFrame);
    QTRY_COMPARE_WITH_TIMEOUT(versionFields(), QStringList({"v2", "v3", "v1", "v2", "v5"}),
                              ReportWaitMs);
    // Ends the connections but leaves the host listening. No heartbeat is sent after this, so a
    // reconnection alone is not expected to bring the link back up.
    control.dropAll();
    QTRY_COMPARE_WITH_TIMEOUT(field("lineEditLinkKELPY")->text(), LinkFail, ReportWaitMs);
    verifyStatus(false, LinkFail);
    QCOMPARE(statusBar(),
             QString("The link to the control host 127.0.0.1:%1 was lost; reconnecting…")
                 .arg(control.port()));
    QVERIFY2(!takesVersions(), "a reported loss takes the link down");
}

void tst_LinkPanel::clickWhileLinkedChangesNothing()
{
    QTcpSocket* controlLink = nullptr;
    QTcpSocket* groundLink = nullptr;
    link(controlLink, groundLink);
    if (QTest::currentTestFailed()) {
        return;
    }
    // The addresses are kept for comparison, because a count of one would also hold if the pair
    // had been replaced by a new one.
    const auto* controlThread = window->findChild<ControlClientThread*>();
    const auto* groundThread = window->findChild<GroundClientThread*>();

    // A probe now would fail and turn the field red.
    ground.refuse();
    control.refuse();
    click();

    // Checked without waiting, since a probe would already have been started when click()
    // returned.
    QVERIFY2(!probing(), "a click while linked probes nothing");
    verifyStatus(true, LinkSuccess);
    QCOMPARE(statusBar(), QString("Linked to the vehicle."));
    QCOMPARE(controlThreads(), 1);
    QCOMPARE(groundThreads(), 1);
    QVERIFY(window->findChild<ControlClientThread*>() == controlThread);
    QVERIFY(window->findChild<GroundClientThread*>() == groundThread);
    QVERIFY2(takesVersions(), "the link stays up");
}

void tst_LinkPanel::clickAfterLinkLossStartsNoSecondPair_data()
{
    QTest::addColumn<bool>("hostsUp");

    QTest::newRow("both hosts answer the new probe") << true;
    QTest::newRow("the ground host refuses the new probe") << false;
}

void tst_LinkPanel::clickAfterLinkLossStartsNoSecondPair()
{
    QFETCH(bool, hostsUp);
    QTcpSocket* controlLink = nullptr;
    QTcpSocket* groundLink = nullptr;
    link(controlLink, groundLink);
    if (QTest::currentTestFailed()) {
        return;
    }
    const auto* controlThread = window->findChild<ControlClientThread*>();
    const auto* groundThread = window->findChild<GroundClientThread*>();

    control.dropAll();
    // The loss must have reached the window before the next click, because a click while the link
    // is held for up probes nothing.
    QTRY_COMPARE_WITH_TIMEOUT(field("lineEditLinkKELPY")->text(), LinkFail, ReportWaitMs);
    if (!hostsUp) {
        ground.refuse();
    }
    // Drops the build messages that link() caused, so any found below would come from the second
    // click.
    LogCapture::clear();
    clickAndWaitForResult();

    // No new heartbeat is sent, so in the row with both hosts up the green state comes from the
    // probes' success.
    verifyStatus(hostsUp, hostsUp ? LinkSuccess : LinkFail);
    QCOMPARE(takesVersions(), hostsUp);
    QCOMPARE(controlThreads(), 1);
    QCOMPARE(groundThreads(), 1);
    QVERIFY2(window->findChild<ControlClientThread*>() == controlThread &&
                 window->findChild<GroundClientThread*>() == groundThread,
             "the pair that is still reconnecting is kept");
    QVERIFY2(LogCapture::indexOf(QStringLiteral("ControlClientThread build")) < 0 &&
                 LogCapture::indexOf(QStringLiteral("GroundClientThread build")) < 0,
             "no further link thread is built");
    if (hostsUp) {
        QVERIFY2(ground.waitForConnection(ConnectWaitMs), "the click probes again");
        QVERIFY2(control.waitForConnection(ConnectWaitMs), "the click probes again");
    }
}

void tst_LinkPanel::versionTexts_data()
{
    // The hardware type is shown as a whole number and the other four as hundredths: 2 gives "v2",
    // while 300 gives "v3".
    QTest::addColumn<int>("hardType");
    QTest::addColumn<int>("hardVer");
    QTest::addColumn<int>("softVer");
    QTest::addColumn<int>("protocolVer");
    QTest::addColumn<int>("bootVer");
    QTest::addColumn<QStringList>("texts");

    QTest::newRow("whole versions")
        << 2 << 300 << 100 << 200 << 500 << QStringList{"v2", "v3", "v1", "v2", "v5"};
    // 123 gives "v1.23", 110 loses its last zero and gives "v1.1", 5 needs a padding zero and
    // gives "v0.05", and 0 gives plain "v0".
    QTest::newRow("hundredths, trailing zero dropped, below one")
        << 2 << 123 << 110 << 5 << 0 << QStringList{"v2", "v1.23", "v1.1", "v0.05", "v0"};
    // The value -5 is the delicate one: its whole part is 0, which carries no sign, yet the text
    // must be "v-0.05".
    QTest::newRow("negative values") << -1 << -200 << -5 << -123 << -110
                                     << QStringList{"v-1", "v-2", "v-0.05", "v-1.23", "v-1.1"};
    // 32767 must give exactly "v327.67" and -32768 "v-327.68", with no rounding in the last digit.
    QTest::newRow("16-bit extremes show exact hundredths")
        << 127 << 32767 << -32768 << 1 << 9999
        << QStringList{"v127", "v327.67", "v-327.68", "v0.01", "v99.99"};
    QTest::newRow("lowest hardware type")
        << -128 << 100 << 100 << 100 << 100 << QStringList{"v-128", "v1", "v1", "v1", "v1"};
}

void tst_LinkPanel::versionTexts()
{
    QFETCH(int, hardType);
    QFETCH(int, hardVer);
    QFETCH(int, softVer);
    QFETCH(int, protocolVer);
    QFETCH(int, bootVer);
    QFETCH(QStringList, texts);

    // Needed first, since the window ignores version reports while it holds the link for down.
    reportLinked(true);
    report(static_cast<char>(hardType), hardVer, softVer, protocolVer, bootVer);
    QCOMPARE(versionFields(), texts);
}

void tst_LinkPanel::versionsWhileUnlinkedAreIgnored()
{
    // Taken from the form and not written out, so the test does not depend on what the fields show
    // at the start.
    const QStringList atStart = versionFields();
    report(2, 300, 100, 200, 500);
    QCOMPARE(versionFields(), atStart);

    reportLinked(true);
    report(2, 300, 100, 200, 500);
    const QStringList shown{"v2", "v3", "v1", "v2", "v5"};
    QCOMPARE(versionFields(), shown);

    // A loss keeps what was shown; a report before the next heartbeat (a
    // reconnection's version frame) changes nothing.
    reportLinked(false);
    QCOMPARE(versionFields(), shown);
    report(3, 123, 110, 5, -200);
    QCOMPARE(versionFields(), shown);

    reportLinked(true);
    // The same report that was just ignored is now accepted, so the link flag alone makes the
    // difference. Its values differ from the earlier ones in all five fields.
    report(3, 123, 110, 5, -200);
    QCOMPARE(versionFields(), QStringList({"v3", "v1.23", "v1.1", "v0.05", "v-2"}));
}

void tst_LinkPanel::statusLook_data()
{
    // The link reports are sent in order and only the last one decides the look. A row needs at
    // least one, as the test calls last() on the list.
    QTest::addColumn<QList<bool>>("reports");

    QTest::newRow("linked") << QList<bool>{true};
    // A loss reported to a window that was never linked must still show the failure text in red.
    QTest::newRow("lost") << QList<bool>{false};
    QTest::newRow("lost after linked") << QList<bool>{true, false};
    QTest::newRow("linked again after a loss") << QList<bool>{true, false, true};
}

void tst_LinkPanel::statusLook()
{
    QFETCH(QList<bool>, reports);
    for (bool flag : reports) {
        reportLinked(flag);
    }
    const bool last = reports.last();
    verifyStatus(last, last ? LinkSuccess : LinkFail);
    QCOMPARE(takesVersions(), last);
    QVERIFY2(!field("lineEditLinkKELPY")->isEnabled(), "the status field stays a display field");
}

// The status field follows a switch at once, in either state, and each
// later report is in the language then chosen.
void tst_LinkPanel::statusFollowsLanguage()
{
    // The languages are picked by their entry text. findText() gives -1 for a missing entry, which
    // would clear the selection instead of switching.
    auto* combo = window->findChild<QComboBox*>("comboBox");
    QVERIFY(combo);
    // Nothing shown yet: a switch shows nothing either.
    combo->setCurrentIndex(combo->findText("Chinese"));
    QVERIFY2(field("lineEditLinkKELPY")->text().isEmpty(), "a switch showed a link state");
    combo->setCurrentIndex(combo->findText("English"));

    reportLinked(true);
    combo->setCurrentIndex(combo->findText("Chinese"));
    // The button's text shows that the switch itself took effect, apart from whether the status
    // field followed it.
    QCOMPARE(window->findChild<QPushButton*>("pushButtonLinkKELPY")->text(),
             QStringLiteral("连接设备"));
    verifyStatus(true, QStringLiteral("连接成功！"));
    reportLinked(false);
    verifyStatus(false, QStringLiteral("连接失败！"));

    // Switches while the field is red; the switch to Chinese above was made while it was green.
    // Together they cover both states.
    combo->setCurrentIndex(combo->findText("English"));
    verifyStatus(false, LinkFail);
    reportLinked(true);
    verifyStatus(true, LinkSuccess);
}

void tst_LinkPanel::closingStopsTheThreads_data()
{
    QTest::addColumn<QString>("state");

    QTest::newRow("linked, waiting for the next frame") << "linked";
    QTest::newRow("connected, nothing received") << "connected";
    QTest::newRow("reconnecting to refusing hosts") << "connecting";
}

void tst_LinkPanel::closingStopsTheThreads()
{
    QFETCH(QString, state);

    click();
    QVERIFY2(ground.waitForConnection(ConnectWaitMs) && control.waitForConnection(ConnectWaitMs),
             "both hosts are probed");
    QTcpSocket* groundLink = ground.waitForConnection(ConnectWaitMs);
    QTcpSocket* controlLink = control.waitForConnection(ConnectWaitMs);
    QVERIFY2(groundLink && controlLink, "both link threads connect");
    QVERIFY(
        LogCapture::waitFor(QStringLiteral("Control host IP: 127.0.0.1 length: 9"), ReportWaitMs));
    QVERIFY(
        LogCapture::waitFor(QStringLiteral("Ground host IP: 127.0.0.1 length: 9"), ReportWaitMs));
    // The state "connected" matches neither branch: nothing is sent, so the threads are closed
    // before they have received a single frame.
    if (state == QLatin1String("linked")) {
        ScriptedHost::sendFrame(controlLink, ControlHeartbeat);
        ScriptedHost::sendFrame(groundLink, GroundHeartbeat);
        // Once the answers are in, both heartbeats have been handled and the threads have only the
        // next frame to wait for.
        QVERIFY(ScriptedHost::waitForBytes(controlLink, 6, ReportWaitMs));
        QVERIFY(ScriptedHost::waitForBytes(groundLink, 6, ReportWaitMs));
    } else if (state == QLatin1String("connecting")) {
        // The order matters. The log is cleared first so that the bind messages awaited below stem
        // from the new attempts, and the hosts refuse before the drop so that no thread can
        // reconnect in between.
        LogCapture::clear();
        control.refuse();
        ground.refuse();
        control.dropAll();
        ground.dropAll();
        // The dropped sockets must not be used again. Null pointers also skip the check for closed
        // connections at the end.
        controlLink = groundLink = nullptr;
        // Both ended their connection and have made a refused attempt.
        QVERIFY(LogCapture::waitFor(QStringLiteral("control new socket bind ok"), ConnectWaitMs));
        QVERIFY(LogCapture::waitFor(QStringLiteral("ground new socket bind ok"), ConnectWaitMs));
        QTRY_COMPARE_WITH_TIMEOUT(field("lineEditLinkKELPY")->text(), LinkFail, ReportWaitMs);
    }

    LogCapture::clear();
    QElapsedTimer clock;
    clock.start();
    // Deleting the window is what is timed, so the time includes whatever its destructor does to
    // stop both threads. The pointer is then cleared, or cleanup() would delete the window twice.
    delete window;
    window = nullptr;
    // Read before the checks so that their own cost does not count towards the bound.
    const qint64 took = clock.elapsed();

    QVERIFY2(took < CloseBoundMs, qPrintable(QStringLiteral("closing took %1 ms").arg(took)));
    QVERIFY2(LogCapture::indexOf(QStringLiteral("ControlClientThread ~")) >= 0 &&
                 LogCapture::indexOf(QStringLiteral("GroundClientThread ~")) >= 0,
             "both link threads die with the window");
    // Qt reports a QThread object that is deleted while its thread still runs with a message that
    // starts like this.
    QVERIFY2(LogCapture::indexOfPrefix(QStringLiteral("QThread: Destroyed")) < 0,
             "no thread is destroyed while it runs");
    // Only the states with live connections get here with sockets. The hosts must see both
    // connections end, not just the thread objects disappear.
    if (controlLink) {
        QVERIFY2(ScriptedHost::waitForClose(controlLink, ReportWaitMs) &&
                     ScriptedHost::waitForClose(groundLink, ReportWaitMs),
                 "the threads close their connections");
    }
}

QTEST_MAIN(tst_LinkPanel)
#include "tst_linkpanel.moc"
