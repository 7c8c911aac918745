#include "BenchWindow.h"
#include "CardTable.h"
#include "CardWindow.h"
#include "JobThread.h"
#include "ManifestFixture.h"
#include "ManifestHistory.h"
#include "ManifestSafety.h"
#include "PlentyOfRoom.h"
#include "SafetyThread.h"
#include "StallMeter.h"

#include <QElapsedTimer>
#include <QTimer>
#include <QtTest>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace CardWindow;

namespace {
const QStringList CardNames{"A.MP4", "B.MP4", "C.MP4"};
constexpr int BaseSize = 2000;

// The window's thread never waits longer than this between two events.
constexpr qint64 StallBoundMs = 100;
// A sanitizer build runs everything slower; a read held on the window's
// thread would still show the whole hold.
constexpr qint64 SanitizerSlowdown = 2;
// How long the chain's FIFO gets no writer after the click: a read that
// waits for one on the window's thread stalls it that long.
constexpr int HoldMs = 1500;
// The writer's tries, once the hold is over.
constexpr int WriterTryMs = 10;
// Closing the window while a look is stuck must not wait for it.
constexpr qint64 CloseBoundMs = 1000;
constexpr int OutcomeWaitMs = 30000;
// A history as large as the reader takes: a few generations each near the
// bound, which take a while to read on any disk.
constexpr int LargeGenerations = 3;
constexpr qint64 LargeGenerationBytes = ManifestHistory::MaxFileSize - (qint64(256) << 10);
// How slowly the slow disk's free space answers.
constexpr int SlowDiskMs = 1500;
const char Dot[] = " \u00b7 ";

qint64 stallBound()
{
    return StallMeter::sanitized() ? StallBoundMs * SanitizerSlowdown : StallBoundMs;
}

// Under a sanitizer each byte read costs many times as much: a history of
// one generation of an eighth of the size already takes a while there.
constexpr int SanitizerHistoryShare = 8;
int largeGenerations()
{
    return StallMeter::sanitized() ? 1 : LargeGenerations;
}
qint64 largeGenerationBytes()
{
    return StallMeter::sanitized() ? LargeGenerationBytes / SanitizerHistoryShare
                                   : LargeGenerationBytes;
}

QString chainPath()
{
    return dcimFolder() + ManifestHistory::FolderName + "/" + ManifestHistory::ChainName;
}

// After the hold, opens the FIFO for writing whenever a reader has it open
// and writes a few bytes that are no chain, until told to stop: a reader that
// waits in open() (the window's own, or one left behind) is let go and finds
// the history unreadable, and one that never waits is not disturbed. Its own
// thread, so that a stalled window cannot hold it.
class FifoWriter
{
public:
    explicit FifoWriter(const QString& fifo)
        : path(QFile::encodeName(fifo)), worker([this] { run(); })
    {
    }
    ~FifoWriter()
    {
        done = true;
        worker.join();
    }
    FifoWriter(const FifoWriter&) = delete;
    FifoWriter& operator=(const FifoWriter&) = delete;

    // Times a reader was let go.
    int released() const { return writes.load(); }

private:
    void run()
    {
        const auto holdEnd = std::chrono::steady_clock::now() + std::chrono::milliseconds(HoldMs);
        while (!done && std::chrono::steady_clock::now() < holdEnd) {
            std::this_thread::sleep_for(std::chrono::milliseconds(WriterTryMs));
        }
        while (!done) {
            const int fd = ::open(path.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0) {
                static const char notXml[] = "not a chain";
                (void)!::write(fd, notXml, sizeof notXml - 1);
                ::close(fd);
                ++writes;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(WriterTryMs));
        }
    }

    const QByteArray path;
    std::atomic<bool> done{false};
    std::atomic<int> writes{0};
    std::thread worker;
};
} // namespace

// A folder whose history blocks whoever opens it (a FIFO at the chain's
// place) holds no click: the window answers throughout, the marks and the
// questions come once the folder is read, and closing the window does not
// wait for a read that is stuck.
class tst_BlockingFolder : public QObject, public BenchWindow
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void windowAnswers_data();
    void windowAnswers();
    void closeWhileStuck();
    void downloadAnswers_data();
    void downloadAnswers();
};

void tst_BlockingFolder::initTestCase()
{
    QVERIFY2(startCamera(), qPrintable(failure()));
    int size = BaseSize;
    for (const QString& name : CardNames) {
        QVERIFY(TestEnvironment::writeFile(cardDir + "/" + name, QByteArray(size++, 'c')));
    }
}

void tst_BlockingFolder::cleanupTestCase()
{
    QVERIFY2(camera.stop(), "the simulator did not end cleanly");
}

// Every recording has a file of its size in the download folder, so a look
// that read the folder marks each one downloaded; none is safe, since the
// history cannot be read.
void tst_BlockingFolder::init()
{
    QDir(dcimFolder()).removeRecursively();
    QVERIFY(QDir().mkpath(dcimFolder() + ManifestHistory::FolderName));
    int size = BaseSize;
    for (const QString& name : CardNames) {
        QVERIFY(TestEnvironment::writeFile(dcimFolder() + name, QByteArray(size++, 'd')));
    }
    QVERIFY2(::mkfifo(QFile::encodeName(chainPath()).constData(), 0600) == 0,
             qPrintable(QString("mkfifo: %1").arg(qt_error_string(errno))));
    TestEnvironment::startInEnglish();
    QVERIFY2(openLinked(), "the window must show and take the link report");
    camera.clear();
}

void tst_BlockingFolder::cleanup()
{
    closeWindow();
}

void tst_BlockingFolder::windowAnswers_data()
{
    QTest::addColumn<QList<int>>("selected"); // browsed and selected before the click
    QTest::addColumn<QByteArray>("buttonName");
    QTest::addColumn<QString>("question");  // empty: none
    QTest::addColumn<QByteArray>("unsent"); // no request starts with it

    QTest::newRow("browse") << QList<int>() << QByteArray("pushButtonEnterTFcard") << QString()
                            << QByteArray();
    QTest::newRow("delete")
        << QList<int>{0, 2} << QByteArray("pushButtonDeleteFile")
        << "Delete the 2 selected recordings? 2 of them are not safe yet: C.MP4, A.MP4."
        << DeleteTarget;
    QTest::newRow("format")
        << QList<int>() << QByteArray("pushButtonFormatCard")
        << "3 of its 3 recordings are not safe yet: A.MP4, B.MP4, C.MP4. Format anyway?"
        << FormatTarget;
    QTest::newRow("delete all")
        << QList<int>() << QByteArray("pushButtonDeleteAllFiles")
        << "3 of its 3 recordings are not safe yet: A.MP4, B.MP4, C.MP4. Delete all files anyway?"
        << DeleteAllTarget;
}

// The click reads the card, then the folder for the marks and the question;
// the chain's FIFO holds every reader that waits for a writer. The window's
// thread keeps answering meanwhile, a second click stacks no second
// question, and once the folder is read the rows are marked downloaded and
// the question counts every recording as not safe.
void tst_BlockingFolder::windowAnswers()
{
    QFETCH(QList<int>, selected);
    QFETCH(QByteArray, buttonName);
    QFETCH(QString, question);
    QFETCH(QByteArray, unsent);

    const auto marked = [this] {
        if (rowNames(window) != CardNames) {
            return false;
        }
        for (int row = 0; row < CardNames.size(); ++row) {
            const QVariant state = table(window)->item(row, 0)->data(CardTable::SafeStateRole);
            if (!state.isValid() || state.toInt() != int(ManifestSafety::State::Downloaded)) {
                return false;
            }
        }
        return true;
    };
    if (!selected.isEmpty()) {
        FifoWriter browseWriter(chainPath());
        button(window, "pushButtonEnterTFcard")->click();
        QTRY_VERIFY2_WITH_TIMEOUT(marked(), "the browse's rows were not marked", OutcomeWaitMs);
        QVERIFY2(waitForCard(window, OutcomeWaitMs), "the browse did not end");
        for (const int row : selected) {
            clickRow(window, row, Qt::ControlModifier);
        }
    }
    BoxAnswerer boxes(window, BoxAnswerer::No);
    StallMeter meter;
    FifoWriter writer(chainPath());
    QPushButton* browseButton = button(window, "pushButtonEnterTFcard");
    button(window, buttonName.constData())->click();
    if (!question.isEmpty()) {
        QTRY_VERIFY2_WITH_TIMEOUT(rowNames(window) == CardNames,
                                  "the card was not read for the question", OutcomeWaitMs);
        // While the question is still coming its job holds the card buttons,
        // so these clicks start nothing. (A reading that never waits on the
        // FIFO may have asked already.)
        if (!browseButton->isEnabled()) {
            for (const char* name :
                 {"pushButtonDeleteFile", "pushButtonDeleteAllFiles", "pushButtonFormatCard"}) {
                button(window, name)->click();
            }
        }
    }
    QTRY_VERIFY2_WITH_TIMEOUT(marked(), "the rows were not marked downloaded", OutcomeWaitMs);
    QVERIFY2(waitForCard(window, OutcomeWaitMs), "the card's requests did not end");
    if (!question.isEmpty()) {
        QTRY_VERIFY2_WITH_TIMEOUT(browseButton->isEnabled(), "the question's job did not end",
                                  OutcomeWaitMs);
    }
    QVERIFY2(meter.longestMs() < stallBound(),
             qPrintable(QString("the window stalled for %1 ms").arg(meter.longestMs())));

    if (question.isEmpty()) {
        QVERIFY2(boxes.seen.isEmpty(), "a browse asked something");
        return;
    }
    QCOMPARE(boxes.questions().size(), 1);
    QCOMPARE(boxes.questions().first().text, question);
    for (const QByteArray& target : camera.gets()) {
        QVERIFY2(!target.startsWith(unsent), "a request that changes the card went out after No");
    }
}

// The window goes at once although the marks' look waits in open() of the
// chain; the look's thread, left behind, ends and goes once a writer lets it
// out.
void tst_BlockingFolder::closeWhileStuck()
{
    FifoWriter writer(chainPath());
    button(window, "pushButtonEnterTFcard")->click();
    // Within the hold: the card is read, and the marks' look waits for the folder.
    QTRY_VERIFY2_WITH_TIMEOUT(!window->findChild<CardRequestThread*>(), "the browse did not end",
                              OutcomeWaitMs);
    QVERIFY2(writer.released() == 0, "the browse took longer than the hold");
    QElapsedTimer closing;
    closing.start();
    delete window;
    window = nullptr;
    QVERIFY2(closing.elapsed() < CloseBoundMs,
             qPrintable(QString("closing took %1 ms").arg(closing.elapsed())));
    QTRY_VERIFY2_WITH_TIMEOUT(SafetyThread::count() == 0, "a look's thread is still there",
                              OutcomeWaitMs);
}

void tst_BlockingFolder::downloadAnswers_data()
{
    QTest::addColumn<bool>("large");    // the download folder's history near the reader's bound
    QTest::addColumn<bool>("slowDisk"); // its free space answers slowly
    QTest::addColumn<bool>("cancel");   // Cancel while the batch prepares

    QTest::newRow("a large history") << true << false << false;
    QTest::newRow("a slow disk") << false << true << false;
    QTest::newRow("a large history on a slow disk, cancelled while preparing")
        << true << true << true;
}

// A Download click into a folder whose history is large, or whose disk
// answers slowly, holds no window: the batch prepares, stores and records
// while the window's thread keeps answering; a slow preparation says so, a
// second click meanwhile starts nothing, and Cancel ends it at once. Once
// the batch is over every recording is stored and recorded, and marked safe.
void tst_BlockingFolder::downloadAnswers()
{
    QFETCH(bool, large);
    QFETCH(bool, slowDisk);
    QFETCH(bool, cancel);

    // A folder as long use leaves it: no FIFO here, a history to continue.
    QVERIFY(QDir(dcimFolder()).removeRecursively());
    QVERIFY(QDir().mkpath(dcimFolder()));
    const int before = large ? largeGenerations() : 0;
    if (large) {
        QVERIFY2(
            ManifestFixture::largeHistory(dcimFolder(), largeGenerations(), largeGenerationBytes()),
            "the large history could not be written");
        QCOMPARE(ManifestHistory::read(dcimFolder()).state(), ManifestHistory::State::Readable);
    }
    if (slowDisk) {
        PlentyOfRoom::handIn(window, [](const QString&) {
            std::this_thread::sleep_for(std::chrono::milliseconds(SlowDiskMs));
            return PlentyOfRoom::Bytes;
        });
    }
    QVERIFY2(browse(window, OutcomeWaitMs), "the browse did not end");
    QCOMPARE(rowNames(window), CardNames);
    table(window)->selectAll();
    camera.clear();

    StallMeter meter;
    QPushButton* download = button(window, "pushButtonDownloadFile");
    download->click();
    QVERIFY2(!download->isEnabled(), "Download stays enabled while the batch prepares");
    if (slowDisk) {
        QTRY_COMPARE_WITH_TIMEOUT(status(window), QString::fromUtf8("Preparing…"), OutcomeWaitMs);
        // The click's own handler, as a click that got through would call it.
        QVERIFY(QMetaObject::invokeMethod(window, "on_pushButtonDownloadFile_clicked"));
    }
    if (cancel) {
        QElapsedTimer stopping;
        stopping.start();
        button(window, "pushButtonCancelDownload")->click();
        QTRY_VERIFY2_WITH_TIMEOUT(download->isEnabled(), "the cancelled batch did not end",
                                  OutcomeWaitMs);
        QVERIFY2(stopping.elapsed() < stallBound(),
                 qPrintable(QString("the cancel took %1 ms").arg(stopping.elapsed())));
    } else {
        const auto safe = [this] {
            for (int row = 0; row < CardNames.size(); ++row) {
                const QVariant state = table(window)->item(row, 0)->data(CardTable::SafeStateRole);
                if (!state.isValid() || state.toInt() != int(ManifestSafety::State::Safe)) {
                    return false;
                }
            }
            return true;
        };
        QTRY_VERIFY2_WITH_TIMEOUT(download->isEnabled() && safe(),
                                  "the batch did not end with every row marked safe",
                                  OutcomeWaitMs);
    }
    QVERIFY2(meter.longestMs() < stallBound(),
             qPrintable(QString("the window stalled for %1 ms").arg(meter.longestMs())));

    const QList<QByteArray> gets = camera.gets();
    if (cancel) {
        // Nothing started, and still the card's verdict leads, once the
        // marks have looked: nothing on the card is safe.
        QVERIFY2(waitForVerdict(window, OutcomeWaitMs),
                 qPrintable("the summary's verdict did not come: " + status(window)));
        QCOMPARE(status(window), "3 of 3 not safe: A.MP4, B.MP4, C.MP4" + QString::fromUtf8(Dot) +
                                     "Downloaded 0 of 3" + QString::fromUtf8(Dot) +
                                     "cancelled: 3 not downloaded");
        QVERIFY2(gets.isEmpty(), "a recording was asked for after the cancel");
        // The preparation left behind ends once the disk answers.
        QTRY_COMPARE_WITH_TIMEOUT(JobThread::count(), 0, OutcomeWaitMs);
        QVERIFY2(camera.gets().isEmpty(), "a recording was asked for once the disk answered");
        return;
    }
    QCOMPARE(gets.size(), CardNames.size());
    const ManifestHistory history = ManifestHistory::read(dcimFolder());
    QCOMPARE(history.generations().size(), before + 1);
    int size = BaseSize;
    for (const QString& name : CardNames) {
        QCOMPARE(contentOf(dcimFolder() + name), QByteArray(size++, 'c'));
        const ManifestRecord* entry = history.last(name);
        QVERIFY2(entry != nullptr && entry->generation == before + 1,
                 qPrintable(name + " is not recorded by the batch's generation"));
    }
}

QTEST_MAIN(tst_BlockingFolder)
#include "tst_blockingfolder.moc"
