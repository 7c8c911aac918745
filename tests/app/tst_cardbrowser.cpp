#include "BenchWindow.h"
#include "CardWindow.h"
#include "MainWindow.h"
#include "Settings.h"
#include "TestEnvironment.h"

#include <QDateTime>
#include <QtTest>

#include <algorithm>

using namespace CardWindow;

namespace {
// More rows than a signed byte counts.
constexpr int ManyFiles = 130;

struct Recording
{
    QString name;
    int size;
    QDateTime modified;
    // The cells the window should show for it.
    QString date;
    // Whole units, rounded down: 1500 bytes are "1KB" and 5000000 bytes "4MB" (4.77 cut off). A
    // size of 1023 bytes shows the unit with no number, "KB".
    QString sizeText;
    QString duration;
};
using Card = QList<Recording>;

// Has no time zone given, so it is local time, like the modification times set from it and the
// texts expected in the date column.
const QDateTime Moment(QDate(2026, 12, 18), QTime(10, 15, 30));
} // namespace

Q_DECLARE_METATYPE(Card)

// The browse against the bench simulator's camera serving a real folder: the
// rows, their cells and the requests made.
class tst_CardBrowser : public QObject, public BenchWindow
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void browse_data();
    void browse();
    void browseTwiceRebuilds();
    void browseNeedsNoLink();

private:
    void writeCard(const Card& card);
    void verifyTable(const Card& card);
};

void tst_CardBrowser::initTestCase()
{
    QVERIFY2(startCamera(), qPrintable(failure()));
}

void tst_CardBrowser::cleanupTestCase()
{
    QVERIFY2(camera.stop(), "the simulator did not end cleanly");
}

void tst_CardBrowser::init()
{
    openWindow();
}

void tst_CardBrowser::cleanup()
{
    closeWindow();
}

void tst_CardBrowser::writeCard(const Card& card)
{
    QVERIFY(emptyCard());
    for (const Recording& recording : card) {
        QFile file(cardDir + "/" + recording.name);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(QByteArray(recording.size, 'r')), qint64(recording.size));
        QVERIFY(file.flush());
        QVERIFY(file.setFileTime(recording.modified, QFileDevice::FileModificationTime));
    }
}

void tst_CardBrowser::verifyTable(const Card& card)
{
    QTableWidget* files = table(window);
    QCOMPARE(files->rowCount(), card.size());
    for (int row = 0; row < card.size(); ++row) {
        const Recording& recording = card.at(row);
        QCOMPARE(files->item(row, 0)->text(), recording.name);
        // Reading a text through a null item would crash, so a row that got its name but no
        // information fails here by name.
        QVERIFY2(files->item(row, 3) != nullptr, qPrintable("no cells in row " + recording.name));
        QCOMPARE(files->item(row, 1)->text(), recording.date);
        QCOMPARE(files->item(row, 2)->text(), recording.sizeText);
        QCOMPARE(files->item(row, 3)->text(), recording.duration);
    }
}

void tst_CardBrowser::browse_data()
{
    QTest::addColumn<Card>("card");

    // The simulator lists by name and gives a duration of size / 250000 s.
    QTest::newRow("three files") << Card{
        {"20261218_101530.MP4", 2048, Moment, "2026-12-18  10:15:30", "2KB", "0s"},
        {"20261218_101707.MP4", 5000000, Moment.addSecs(97), "2026-12-18  10:17:07", "4MB", "20s"},
        {"20261218_101844.MP4", 1500, Moment.addSecs(194), "2026-12-18  10:18:44", "1KB", "0s"}};
    QTest::newRow("empty card") << Card{};
    Card many;
    for (int i = 0; i < ManyFiles; ++i) {
        const QDateTime modified = Moment.addSecs(i);
        // Sizes run from 1023 to 1152 bytes, so just the first row falls below 1KB. Three-digit
        // names, C000.MP4 to C129.MP4, make the listing by name follow the counter.
        many << Recording{QString("C%1.MP4").arg(i, 3, 10, QChar('0')),
                          1023 + i,
                          modified,
                          modified.toString("yyyy-MM-dd  hh:mm:ss"),
                          i == 0 ? "KB" : "1KB",
                          "0s"};
    }
    QTest::newRow("130 files") << many;
}

void tst_CardBrowser::browse()
{
    QFETCH(Card, card);
    writeCard(card);
    // Rows of an earlier browse must go.
    fillRows(window, {"OLD1.MP4", "OLD2.MP4"});
    camera.clear();

    // The qualifier is needed: inside the class a plain browse finds the test function.
    QVERIFY2(CardWindow::browse(window), "the browse did not end");

    verifyTable(card);
    // One count, one list that carries the number of files, and one information request for each:
    // 132 for 130 files, 2 for the empty card.
    QList<QByteArray> expected{CountTarget, ListTarget + QByteArray::number(card.size())};
    for (const Recording& recording : card) {
        expected << InfoTarget + recording.name.toLatin1();
    }
    QVERIFY2(camera.waitForGets(expected.size()), "the simulator logged too few requests");
    // The simulator logs a request once its reply is out, so the lines of two
    // requests that follow each other closely can swap: compared as sets
    // here, in order against the scripted camera (tst_cardparsing).
    QList<QByteArray> logged = camera.gets();
    std::sort(logged.begin(), logged.end());
    std::sort(expected.begin(), expected.end());
    QCOMPARE(logged, expected);
}

void tst_CardBrowser::browseTwiceRebuilds()
{
    Card card{{"A.MP4", 2048, Moment, "2026-12-18  10:15:30", "2KB", "0s"},
              {"C.MP4", 4096, Moment.addSecs(60), "2026-12-18  10:16:30", "4KB", "0s"}};
    writeCard(card);
    QVERIFY2(CardWindow::browse(window), "the browse did not end");
    verifyTable(card);

    // The card changes in between: one file more, listed between the two.
    card.insert(1, {"B.MP4", 3000000, Moment.addSecs(30), "2026-12-18  10:16:00", "2MB", "12s"});
    // Rewrites the whole folder; A.MP4 and C.MP4 come back with the same sizes and times, so their
    // rows must read as before.
    writeCard(card);
    QVERIFY2(CardWindow::browse(window), "the browse did not end");
    verifyTable(card);
}

void tst_CardBrowser::browseNeedsNoLink()
{
    const Card card{{"A.MP4", 2048, Moment, "2026-12-18  10:15:30", "2KB", "0s"}};
    writeCard(card);
    QVERIFY(setLinked(window, false));
    QVERIFY2(CardWindow::browse(window), "the browse did not end");
    verifyTable(card);
}

QTEST_MAIN(tst_CardBrowser)
#include "tst_cardbrowser.moc"
