/*
 * Runs a download batch of three small recordings through the window against a simulated camera,
 * then checks the button that opens the batch's report. The camera runs for the whole test
 * program, while the card's files, the download folder and the window are set up again before each
 * test. File URLs are routed to a recording object, so what the button asks the desktop to open
 * can be compared with the report found on disk.
 */
#include "BenchWindow.h"
#include "CardWindow.h"
#include "MainWindow.h"

#include <QDesktopServices>
#include <QDir>
#include <QUrl>
#include <QtTest>

using namespace CardWindow;

namespace {
constexpr int BatchWaitMs = 30000;
constexpr int CardFiles = 3;

QString nameOf(int row)
{
    return QString("20261218_1015%1.MP4").arg(row, 2, 10, QChar('0'));
}
} // namespace

// What the desktop was asked to open.
class Opened : public QObject
{
    Q_OBJECT

public slots:
    // Has to stay a slot taking one QUrl, since QDesktopServices invokes it by the name given to
    // setUrlHandler().
    void open(const QUrl& url) { urls << url; }

public:
    QList<QUrl> urls;
};

// "Open report" beside the batch's summary: there once the batch is over,
// and opening the main folder's report of that batch.
class tst_OpenReport : public QObject, public BenchWindow
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void opensTheBatchsReport();

private:
    Opened opened;
};

void tst_OpenReport::initTestCase()
{
    QVERIFY2(startCamera(), qPrintable(failure()));
    // The desktop's handler stays out of a test.
    QDesktopServices::setUrlHandler("file", &opened, "open");
}

void tst_OpenReport::cleanupTestCase()
{
    QDesktopServices::unsetUrlHandler("file");
    QVERIFY2(camera.stop(), "the simulator did not end cleanly");
}

void tst_OpenReport::init()
{
    QVERIFY(emptyCard());
    for (int row = 0; row < CardFiles; ++row) {
        QFile file(cardDir + "/" + nameOf(row));
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Size and fill differ by row, 4000 bytes of 'a', 5000 of 'b' and 6000 of 'c', so no two
        // recordings have the same content.
        QVERIFY(file.write(QByteArray(4000 + row * 1000, char('a' + row))) > 0);
    }
    QDir(dcimFolder()).removeRecursively();
    opened.urls.clear();
    QVERIFY2(openLinked(), "the window must show and take the link report");
}

void tst_OpenReport::cleanup()
{
    closeWindow();
}

void tst_OpenReport::opensTheBatchsReport()
{
    QPushButton* open = button(window, "pushButtonOpenReport");
    QVERIFY2(open != nullptr, "no Open report button");
    QVERIFY2(!open->isVisible(), "Open report shows before any batch");
    browseAndSelect({0, 1, 2});
    button(window, "pushButtonDownloadFile")->click();
    // This wait relies on the click having disabled the button already; were it still enabled, the
    // wait would end at once.
    QTRY_VERIFY_WITH_TIMEOUT(button(window, "pushButtonDownloadFile")->isEnabled(), BatchWaitMs);
    QTRY_VERIFY2(open->isVisible(), "Open report is not beside the summary");
    QCOMPARE(open->text(), QString("Open report"));

    const QStringList reports =
        QDir(dcimFolder() + "ascmhl").entryList({"*_report.html"}, QDir::Files);
    // init() removed the download folder, so one batch must account for exactly one report.
    // Stopping here on a mismatch also keeps first() off an empty list.
    QCOMPARE(reports.size(), 1);
    const QString path = dcimFolder() + "ascmhl/" + reports.first();
    QCOMPARE(open->toolTip(), path);
    QFile page(path);
    QVERIFY(page.open(QIODevice::ReadOnly));
    const QString html = QString::fromUtf8(page.readAll());
    // Every row of the card was in the batch.
    QVERIFY2(html.contains("Safe to format: all 3 recordings"), qPrintable(html));
    for (int row = 0; row < CardFiles; ++row) {
        QVERIFY2(html.contains(nameOf(row)), qPrintable(nameOf(row) + " has no row"));
    }

    open->click();
    QCOMPARE(opened.urls, QList<QUrl>{QUrl::fromLocalFile(path)});
}

QTEST_MAIN(tst_OpenReport)
#include "tst_openreport.moc"
