#include "CardRequestThread.h"
#include "CardWindow.h"
#include "MainWindow.h"
#include "MessageLog.h"
#include "PlentyOfRoom.h"
#include "ScriptedHttpPeer.h"
#include "Settings.h"
#include "TestEnvironment.h"

#include <QElapsedTimer>
#include <QtTest>

#include <condition_variable>
#include <mutex>

using namespace CardWindow;

namespace {
const QByteArray InfoReply = "var create=\"20261218101530\";var size=\"2048\";var time=\"8\";\r\n";
const QStringList Names{"A.MP4", "B.MP4", "C.MP4"};
const QStringList OldRows{"OLD1.MP4", "OLD2.MP4"};
constexpr int HoldWaitMs = 10000;
// Far below the HTTP client's idle limit, which a close that waited for the
// camera would run into.
constexpr qint64 CloseBoundMs = 1000;

// Makes the camera hold its reply to one request until the test lets it go.
class ReplyGate
{
public:
    // From now on the reply to target waits; a reply still held by an
    // earlier hold goes.
    void hold(const QByteArray& target)
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            heldTarget = target;
            holding = false;
            released = false;
            ++generation;
        }
        changed.notify_all();
    }
    void release()
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            released = true;
        }
        changed.notify_all();
    }
    // True once the camera has the held request and waits; the window's
    // thread keeps handling events meanwhile, as the browse needs it to.
    bool waitUntilHolding(int timeoutMs)
    {
        return QTest::qWaitFor(
            [this] {
                std::lock_guard<std::mutex> lock(mutex);
                return holding;
            },
            timeoutMs);
    }
    // On the camera's thread, before each reply.
    void pass(const QByteArray& target)
    {
        std::unique_lock<std::mutex> lock(mutex);
        if (heldTarget.isEmpty() || target != heldTarget) {
            return;
        }
        holding = true;
        const int held = generation;
        changed.wait(lock, [this, held] { return released || generation != held; });
    }

private:
    std::mutex mutex;
    std::condition_variable changed;
    QByteArray heldTarget;
    bool holding = false;
    bool released = false;
    int generation = 0;
};
} // namespace

// The browse while its requests run: the window stays live, the rows fill in
// as their information arrives, the controls that would change the card wait
// for its end, and closing the window does not wait for the camera.
class tst_BrowseLive : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void controlsDuringBrowse_data();
    void controlsDuringBrowse();
    void closingDuringBrowseIsPrompt_data();
    void closingDuringBrowseIsPrompt();

private:
    bool enabled(const char* name) const { return button(window, name)->isEnabled(); }
    QList<bool> filledRows() const;

    ScriptedHttpPeer camera;
    ReplyGate gate;
    MainWindow* window = nullptr;
};

void tst_BrowseLive::initTestCase()
{
    QVERIFY2(TestEnvironment::isIsolated(), "tests must run under tests/isolate.sh");
    QVERIFY2(camera.listening(), "the scripted camera could not listen");
    TestEnvironment::writeLoopbackSettings({camera.port(), 9, 9});
    QCOMPARE(Settings::current().cameraPort, camera.port());
    camera.setResponder([this](const QByteArray& target) {
        gate.pass(target);
        if (target.startsWith(CountTarget)) {
            return ScriptedHttpPeer::ok("var count=\"3\";\r\n");
        }
        if (target.startsWith(ListTarget)) {
            QByteArray list;
            for (const QString& name : Names) {
                list += "sd/DCIM/100PELAG/" + name.toLatin1() + ";";
            }
            return ScriptedHttpPeer::ok(list + "\r\n");
        }
        return ScriptedHttpPeer::ok(InfoReply);
    });
}

void tst_BrowseLive::init()
{
    camera.clear();
    window = new MainWindow;
    PlentyOfRoom::give(window);
    window->show();
    QApplication::setActiveWindow(window);
    QVERIFY(QTest::qWaitForWindowActive(window));
    QVERIFY(setLinked(window, true));
    fillRows(window, OldRows);
}

void tst_BrowseLive::cleanup()
{
    gate.release();
    delete window;
    window = nullptr;
    gate.hold(QByteArray());
}

QList<bool> tst_BrowseLive::filledRows() const
{
    QList<bool> filled;
    for (int row = 0; row < table(window)->rowCount(); ++row) {
        filled << (table(window)->item(row, 3) != nullptr);
    }
    return filled;
}

void tst_BrowseLive::controlsDuringBrowse_data()
{
    QTest::addColumn<QByteArray>("held");
    QTest::addColumn<QStringList>("rowsMeanwhile");
    QTest::addColumn<QList<bool>>("filledMeanwhile");

    // Until the list comes the table shows what it showed.
    QTest::newRow("count held") << CountTarget << OldRows << QList<bool>{false, false};
    QTest::newRow("list held") << ListTarget + "3" << OldRows << QList<bool>{false, false};
    // The names are all there; the information of the rows before the held
    // one has filled them in already.
    QTest::newRow("second file's information held")
        << InfoTarget + "B.MP4" << Names << QList<bool>{true, false, false};
}

void tst_BrowseLive::controlsDuringBrowse()
{
    QFETCH(QByteArray, held);
    QFETCH(QStringList, rowsMeanwhile);
    QFETCH(QList<bool>, filledMeanwhile);
    gate.hold(held);

    QTest::mouseClick(button(window, "pushButtonEnterTFcard"), Qt::LeftButton);
    QVERIFY2(gate.waitUntilHolding(HoldWaitMs), "the camera never got the held request");
    // The window's thread handles the replies that came before the held one.
    QTRY_COMPARE(rowNames(window), rowsMeanwhile);
    QTRY_COMPARE(filledRows(), filledMeanwhile);

    QVERIFY2(!enabled("pushButtonDeleteFile") && !enabled("pushButtonDeleteAllFiles") &&
                 !enabled("pushButtonFormatCard"),
             "the card must not change under a running browse");
    QVERIFY2(enabled("pushButtonDownloadFile"), "a download does not touch the table");
    QVERIFY2(enabled("pushButtonLinkKELPY") && selectAll(window)->isEnabled(),
             "the other controls stay as they were");
    // Browse keeps the keyboard focus it had, so that the next key press does
    // not land on another button; a further click is ignored.
    QVERIFY2(enabled("pushButtonEnterTFcard"), "Browse stays enabled");
    QVERIFY2(button(window, "pushButtonEnterTFcard")->hasFocus(), "Browse lost the focus");
    // Clicks on Browse and on the disabled buttons start nothing.
    for (const char* name : {"pushButtonEnterTFcard", "pushButtonDeleteFile",
                             "pushButtonDeleteAllFiles", "pushButtonFormatCard"}) {
        QTest::mouseClick(button(window, name), Qt::LeftButton);
    }
    QCOMPARE(window->findChildren<CardRequestThread*>().size(), 1);

    gate.release();
    QTRY_VERIFY2(!browsing(window), "the browse did not end");
    QVERIFY2(enabled("pushButtonDeleteFile") && enabled("pushButtonDeleteAllFiles") &&
                 enabled("pushButtonFormatCard"),
             "the card operations are back once the browse is over");
    QCOMPARE(rowNames(window), Names);
    QCOMPARE(filledRows(), QList<bool>({true, true, true}));
    QList<QByteArray> expected{CountTarget, ListTarget + "3"};
    for (const QString& name : Names) {
        expected << InfoTarget + name.toLatin1();
    }
    QCOMPARE(camera.targets(), expected);
}

void tst_BrowseLive::closingDuringBrowseIsPrompt_data()
{
    QTest::addColumn<QByteArray>("held");
    QTest::newRow("count held") << CountTarget;
    QTest::newRow("first file's information held") << InfoTarget + "A.MP4";
}

void tst_BrowseLive::closingDuringBrowseIsPrompt()
{
    QFETCH(QByteArray, held);
    gate.hold(held);
    button(window, "pushButtonEnterTFcard")->click();
    QVERIFY2(gate.waitUntilHolding(HoldWaitMs), "the camera never got the held request");

    MessageLog log;
    QElapsedTimer clock;
    clock.start();
    delete window;
    window = nullptr;
    const qint64 took = clock.elapsed();
    QVERIFY2(took < CloseBoundMs,
             qPrintable(QStringLiteral("closing waited %1 ms for the camera").arg(took)));
    for (const QString& line : MessageLog::lines()) {
        QVERIFY2(!line.contains("Destroyed while thread"), qPrintable(line));
    }
}

QTEST_MAIN(tst_BrowseLive)
#include "tst_browselive.moc"
