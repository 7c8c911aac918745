#include "BatchEngine.h"
#include "BenchWindow.h"
#include "CardWindow.h"
#include "DesktopNotifier.h"
#include "MainWindow.h"
#include "Settings.h"

#include <QDBusConnection>
#include <QDBusError>
#include <QProcess>
#include <QStatusBar>
#include <QtTest>

#include <memory>

using namespace CardWindow;

namespace {
constexpr int BatchWaitMs = 30000;
constexpr int CardFiles = 4;
// Through the camera's slow fault (50 ms per 4 KiB) it takes seconds.
constexpr int SlowFileBytes = 400 * 1024;
constexpr int BusStartMs = 10000;
const char Dot[] = " \u00b7 ";

QString nameOf(int row)
{
    return QString("20261220_0900%1.MP4").arg(row, 2, 10, QChar('0'));
}

QByteArray recordingOf(int row, int size)
{
    QByteArray bytes(size, '\0');
    for (int i = 0; i < size; ++i) {
        bytes[i] = char((i * 13 + row * 5 + i / 997) & 0xFF);
    }
    return bytes;
}
} // namespace

// The test's own notification service on the test's own session bus: it
// records every notification it is sent.
class NotificationService : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    struct Received
    {
        QString app;
        QString summary;
        QString body;
    };
    QList<Received> received;

public slots:
    uint Notify(const QString& app, uint replacesId, const QString& icon, const QString& summary,
                const QString& body, const QStringList& actions, const QVariantMap& hints,
                int timeout)
    {
        Q_UNUSED(replacesId);
        Q_UNUSED(icon);
        Q_UNUSED(actions);
        Q_UNUSED(hints);
        Q_UNUSED(timeout);
        received << Received{app, summary, body};
        return uint(received.size());
    }
};

// The offload that starts by itself, through the real window against the
// bench camera: a new link brings one batch of what is not safe yet, a
// cancelled one waits for the next link, nothing is ever deleted, and it is
// off unless set.
class tst_AutoOffload : public QObject, public BenchWindow
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void offByDefault();
    void batchOfWhatIsNotSafe();
    void cancelHoldsUntilTheNextLink();
    void notifiesTheVerdict();

private:
    void writeCard();
    // Opens the window linked with download/auto on or off, kept so for the
    // test (each batch's end reads the settings again).
    bool openLinkedAuto(bool on);
    // The camera was asked to change the card.
    bool cardChangeAsked();
    // Waits for the batch's summary with its verdict.
    bool waitForSummary();

    QList<QByteArray> recordings;
    Settings before;
    QProcess bus;
};

void tst_AutoOffload::initTestCase()
{
    QVERIFY2(startCamera(), qPrintable(failure()));
    for (int row = 0; row < CardFiles; ++row) {
        recordings << recordingOf(row, 3000 + row * 21000);
    }
    // Only the test's own bus, started by notifiesTheVerdict, is ever told.
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    before = Settings::current();
}

void tst_AutoOffload::cleanupTestCase()
{
    if (bus.state() != QProcess::NotRunning) {
        bus.terminate();
        bus.waitForFinished(BusStartMs);
    }
    QVERIFY2(camera.stop(), "the simulator did not end cleanly");
}

void tst_AutoOffload::init()
{
    QVERIFY(camera.command("camera-fault none"));
    writeCard();
    QDir(dcimFolder()).removeRecursively();
    camera.clear();
}

void tst_AutoOffload::cleanup()
{
    closeWindow();
    Settings::apply(before);
}

void tst_AutoOffload::writeCard()
{
    QVERIFY(emptyCard());
    for (int row = 0; row < recordings.size(); ++row) {
        QFile file(cardDir + "/" + nameOf(row));
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(recordings.at(row)), qint64(recordings.at(row).size()));
    }
}

bool tst_AutoOffload::openLinkedAuto(bool on)
{
    Settings settings = Settings::current();
    settings.autoOffload = on;
    Settings::apply(settings);
    return openLinked();
}

bool tst_AutoOffload::cardChangeAsked()
{
    for (const QByteArray& target : camera.gets()) {
        if (target.contains(DeleteTarget) || target.contains(DeleteAllTarget) ||
            target.contains(FormatTarget)) {
            return true;
        }
    }
    return false;
}

bool tst_AutoOffload::waitForSummary()
{
    return QTest::qWaitFor(
        [this] {
            return button(window, "pushButtonDownloadFile")->isEnabled() &&
                   !button(window, "pushButtonCancelDownload")->isVisible() &&
                   status(window).contains(QString::fromUtf8(Dot)) &&
                   !status(window).startsWith(checkingCopies());
        },
        BatchWaitMs);
}

void tst_AutoOffload::offByDefault()
{
    QVERIFY2(!Settings::current().autoOffload, "download/auto is on without being set");
    QVERIFY2(openLinked(), "the window must show and take the link report");
    // A batch that does not start sends nothing to wait for: the window is
    // given the time a batch by itself would take to begin, twice over.
    QTest::qWait(2 * BatchEngine::ProbeIntervalMs);
    QCOMPARE(camera.gets(), QList<QByteArray>());
    QVERIFY(!button(window, "pushButtonCancelDownload")->isVisible());
    QCOMPARE(QDir(dcimFolder()).exists(), false);
}

void tst_AutoOffload::batchOfWhatIsNotSafe()
{
    // Two of the four are safe already, from a batch of the pilot's.
    QVERIFY2(openLinked(), "the window must show and take the link report");
    browseAndSelect({1, 3});
    button(window, "pushButtonDownloadFile")->click();
    QVERIFY2(waitForSummary(), qPrintable(status(window)));
    QVERIFY2(status(window).startsWith("2 of 4 not safe"), qPrintable(status(window)));
    closeWindow();
    camera.clear();

    // The spy is on the window before its link comes.
    Settings settings = Settings::current();
    settings.autoOffload = true;
    Settings::apply(settings);
    openWindow();
    QSignalSpy shown(window->findChild<QStatusBar*>("statusBar"), &QStatusBar::messageChanged);
    QVERIFY2(showLinked(window), "the window must show and take the link report");
    QVERIFY2(waitForSummary(), qPrintable(status(window)));
    QVERIFY2(status(window).startsWith("Safe to format: 4 of 4"), qPrintable(status(window)));
    // The batch held the two not safe, not the card's four.
    QCOMPARE(afterVerdict(window), QString("Downloaded 2 of 2"));
    QVERIFY(camera.waitForGets(2));
    QCOMPARE(fetchedNames(), QStringList({nameOf(0), nameOf(2)}));
    // The progress said why it runs, with the count.
    bool said = false;
    for (const QList<QVariant>& message : shown) {
        said = said ||
               message.at(0).toString().startsWith("Offloading 2 recordings that are not safe yet");
    }
    QVERIFY2(said, "the batch's progress never said what it offloads");
    for (int row = 0; row < CardFiles; ++row) {
        QVERIFY2(contentOf(dcimFolder() + nameOf(row)) == recordings.at(row),
                 qPrintable("not stored whole: " + nameOf(row)));
    }
    QVERIFY2(!cardChangeAsked(), "the batch by itself asked the camera to change the card");
    QCOMPARE(QDir(cardDir).entryList(QDir::Files).size(), CardFiles);
    // The link stays up: nothing more starts, whatever is read.
    camera.clear();
    QVERIFY(browse(window));
    QVERIFY(waitForCard(window));
    QCOMPARE(fetchedNames(), QStringList());
}

void tst_AutoOffload::cancelHoldsUntilTheNextLink()
{
    {
        QFile big(cardDir + "/" + nameOf(3));
        QVERIFY(big.open(QIODevice::WriteOnly));
        QCOMPARE(big.write(recordingOf(3, SlowFileBytes)), qint64(SlowFileBytes));
    }
    QVERIFY(camera.command("camera-fault slow"));
    QVERIFY2(openLinkedAuto(true), "the window must show and take the link report");
    QPushButton* cancel = button(window, "pushButtonCancelDownload");
    QTRY_VERIFY_WITH_TIMEOUT(cancel->isVisible() && bar(window)->value() > 0, BatchWaitMs);
    QTest::mouseClick(cancel, Qt::LeftButton);
    QVERIFY2(waitForSummary(), qPrintable(status(window)));
    // The simulator logs the cut request once it notices the cut.
    QTRY_COMPARE_WITH_TIMEOUT(fetchedNames(), QStringList({nameOf(3)}), BatchWaitMs);
    QVERIFY2(status(window).startsWith("4 of 4 not safe"), qPrintable(status(window)));
    QVERIFY2(afterVerdict(window).contains("cancelled"), qPrintable(status(window)));
    QVERIFY(camera.command("camera-fault none"));

    // The same link, reported again and the card read again: held.
    camera.clear();
    QVERIFY(setLinked(window, true));
    QVERIFY(browse(window));
    QVERIFY(waitForCard(window));
    QVERIFY2(!cancel->isVisible(), "a cancelled batch started again on the same link");
    QCOMPARE(fetchedNames(), QStringList());

    // The link lost and green again: the batch of what is not safe comes.
    QVERIFY(setLinked(window, false));
    QVERIFY(setLinked(window, true));
    QVERIFY(camera.waitForGets(CardFiles, BatchWaitMs));
    QVERIFY2(waitForSummary(), qPrintable(status(window)));
    QVERIFY2(status(window).startsWith("Safe to format: 4 of 4"), qPrintable(status(window)));
    QCOMPARE(fetchedNames(), QStringList({nameOf(0), nameOf(1), nameOf(2), nameOf(3)}));
    QVERIFY2(!cardChangeAsked(), "the batch by itself asked the camera to change the card");
}

void tst_AutoOffload::notifiesTheVerdict()
{
    bus.start("dbus-daemon", {"--session", "--nofork", "--print-address"});
    if (!bus.waitForStarted(BusStartMs) || !bus.waitForReadyRead(BusStartMs)) {
        QSKIP("no session bus can be started here (dbus-daemon did not start)");
    }
    const QByteArray address = bus.readLine().trimmed();
    if (address.isEmpty()) {
        QSKIP("no session bus can be started here (dbus-daemon gave no address)");
    }
    qputenv("DBUS_SESSION_BUS_ADDRESS", address);
    QDBusConnection service =
        QDBusConnection::connectToBus(QString::fromLatin1(address), "notificationService");
    QVERIFY2(service.isConnected(), qPrintable(service.lastError().message()));
    NotificationService notifications;
    QVERIFY(service.registerObject(DesktopNotifier::Path, &notifications,
                                   QDBusConnection::ExportAllSlots));
    QVERIFY(service.registerService(DesktopNotifier::Service));

    QVERIFY2(openLinkedAuto(true), "the window must show and take the link report");
    QVERIFY2(waitForSummary(), qPrintable(status(window)));
    QTRY_COMPARE_WITH_TIMEOUT(notifications.received.size(), 1, BatchWaitMs);
    const NotificationService::Received got = notifications.received.first();
    QCOMPARE(got.app, QString("KELPY-DownLoad"));
    QCOMPARE(got.summary, QString("Offload finished"));
    // The verdict first, then what the batch did, as the summary says it.
    QVERIFY2(got.body.startsWith("Safe to format: 4 of 4"), qPrintable(got.body));
    QCOMPARE(got.body, status(window));
    service.unregisterService(DesktopNotifier::Service);
    QDBusConnection::disconnectFromBus("notificationService");
}

QTEST_MAIN(tst_AutoOffload)
#include "tst_autooffload.moc"
