#include "BenchWindow.h"
#include "CardWindow.h"
#include "MainWindow.h"
#include "PlentyOfRoom.h"
#include "Settings.h"
#include "StallMeter.h"
#include "TestEnvironment.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QTimer>
#include <QtTest>

using namespace CardWindow;

namespace {
// The window's camera idle limit in these tests, so that a silent camera
// fails a delete soon; delete all and format keep their own, longer wait.
constexpr int TestIdleLimitMs = 1500;
// A stalled window thread would show a gap of at least the idle limit.
constexpr qint64 StallBoundMs = 500;
// A sanitizer build runs everything slower, a language switch included; its
// bound stays below the idle limit that a stalled window would show.
constexpr qint64 SanitizerSlowdown = 2;

qint64 stallBound()
{
    return StallMeter::sanitized() ? StallBoundMs * SanitizerSlowdown : StallBoundMs;
}

// How long the slow-format camera takes, and a bound for its answer.
constexpr int SlowFormatMs = 15000;
constexpr int SlowFormatWaitMs = SlowFormatMs + 15000;
// Closing the window while a request waits must not wait for the camera.
constexpr qint64 CloseBoundMs = 1000;

const QStringList CardNames{"A.MP4", "B.MP4", "C.MP4"};
// A name of 40 bytes, and one of 33 that a camera gives its survey dives.
const QString FortyBytes = "DIVE_2026-12-18_reef_survey_A_camera.MP4";
const QString LongName = "DIVE_2026-12-18_reef_survey_A.MP4";

} // namespace

// Delete, delete all, format and the browse through the real window against
// the bench camera in its fault modes: what the window says, that the table
// and the card stay as they are on every failure, that a slow format is
// waited for and taken as done, and that the window answers throughout.
class tst_CardFaults : public QObject, public BenchWindow
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void failedActions_data();
    void failedActions();
    void deleteCountsTheRequest();
    void silentCameraDuringDelete();
    void silentCameraDuringFormat();
    void slowFormatTakenAsDone();
    void failedBrowse_data();
    void failedBrowse();
    void fewerListedThanCounted();
    void longNamesEndToEnd();

private:
    void writeCard(const QStringList& names);
    QStringList cardFiles() const;
    bool fault(const QByteArray& mode);
    void clickAndWait(const char* buttonName);
};

void tst_CardFaults::initTestCase()
{
    QVERIFY2(startCamera(), qPrintable(failure()));
}

void tst_CardFaults::cleanupTestCase()
{
    QVERIFY2(camera.stop(), "the simulator did not end cleanly");
}

void tst_CardFaults::init()
{
    QVERIFY(fault("none"));
    writeCard(CardNames);
    QDir(dcimFolder()).removeRecursively();
    TestEnvironment::startInEnglish();
    openWindow();
    QVERIFY2(setIdleLimit(window, TestIdleLimitMs), "the window has no camera client");
    QVERIFY2(showLinked(window), "the window must show and take the link report");
    QVERIFY2(browse(window), "the browse did not end");
    QCOMPARE(rowNames(window), CardNames);
    camera.clear();
}

void tst_CardFaults::cleanup()
{
    closeWindow();
}

void tst_CardFaults::writeCard(const QStringList& names)
{
    QVERIFY(emptyCard());
    for (const QString& name : names) {
        QFile file(cardDir + "/" + name);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(file.write("recording of " + name.toUtf8()) > 0);
    }
}

QStringList tst_CardFaults::cardFiles() const
{
    return QDir(cardDir).entryList(QDir::Files, QDir::Name);
}

bool tst_CardFaults::fault(const QByteArray& mode)
{
    return camera.command("camera-fault " + mode);
}

void tst_CardFaults::clickAndWait(const char* buttonName)
{
    button(window, buttonName)->click();
    QVERIFY2(waitForCard(window, SlowFormatWaitMs), "the card's requests did not end");
}

void tst_CardFaults::failedActions_data()
{
    QTest::addColumn<QByteArray>("mode");
    QTest::addColumn<QByteArray>("buttonName");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("message");

    const QString notFound = "the camera answered with HTTP status 404";
    // The card is read first: the count is what fails.
    const QString error = "the camera answered \"Error\\r\\n\", which is not a file count";
    const struct
    {
        const char* mode;
        QString reason;
    } modes[] = {{"404", notFound}, {"error", error}};
    for (const auto& m : modes) {
        const QByteArray tag(m.mode);
        // A delete's "Error" is a complete 200 reply: see deleteCountsTheRequest.
        if (tag != "error") {
            QTest::newRow(tag + ", delete")
                << tag << QByteArray("pushButtonDeleteFile") << "Delete File"
                << QString("B.MP4 was not deleted: %1.").arg(m.reason);
        }
        QTest::newRow(tag + ", delete all")
            << tag << QByteArray("pushButtonDeleteAllFiles") << "Delete All Files"
            << QString("The files on the card were not deleted: %1.").arg(m.reason);
        QTest::newRow(tag + ", format")
            << tag << QByteArray("pushButtonFormatCard") << "Format Card"
            << QString("The card was not formatted: %1.").arg(m.reason);
    }
}

// A camera that refuses, or answers something other than its success reply,
// leaves the table and the card as they are, and the window warns, naming
// the operation and the reason.
void tst_CardFaults::failedActions()
{
    QFETCH(QByteArray, mode);
    QFETCH(QByteArray, buttonName);
    QFETCH(QString, title);
    QFETCH(QString, message);

    clickRow(window, 1, Qt::NoModifier);
    QVERIFY(fault(mode));
    BoxAnswerer boxes(window, BoxAnswerer::Yes);
    clickAndWait(buttonName.constData());

    QCOMPARE(boxes.messages().size(), 1);
    QCOMPARE(boxes.messages().first().icon, QMessageBox::Warning);
    QCOMPARE(boxes.messages().first().title, title);
    QCOMPARE(boxes.messages().first().text, message);
    QCOMPARE(status(window), message);
    QCOMPARE(rowNames(window), CardNames);
    QCOMPARE(cardFiles(), CardNames);
}

// A delete counts by its request alone: a complete 200 reply removes the row
// whatever its text, while delete all and format need the success reply.
void tst_CardFaults::deleteCountsTheRequest()
{
    clickRow(window, 1, Qt::NoModifier);
    QVERIFY(fault("error"));
    BoxAnswerer boxes(window, BoxAnswerer::Yes);
    clickAndWait("pushButtonDeleteFile");

    QVERIFY2(boxes.messages().isEmpty(), "a warning came after a delete the camera answered");
    QCOMPARE(status(window), QString("Deleted 1 recording."));
    QStringList left = CardNames;
    left.removeAt(1);
    QCOMPARE(rowNames(window), left);
}

// A silent camera holds no click: the window answers while the delete waits,
// says what it does, keeps the other card buttons off, and then tells that
// the camera did not answer; the files after it are not asked for.
void tst_CardFaults::silentCameraDuringDelete()
{
    clickRow(window, 0, Qt::NoModifier);
    clickRow(window, 2, Qt::ControlModifier);
    QVERIFY(fault("silent"));
    BoxAnswerer boxes(window, BoxAnswerer::Yes);
    StallMeter meter;
    button(window, "pushButtonDeleteFile")->click();
    QTRY_VERIFY2(!boxes.questions().isEmpty(), "the delete's question did not come");
    QVERIFY2(camera.waitForLine("camera: holding GET"), "the delete did not reach the camera");

    QCOMPARE(status(window), QString("Deleting recording 1 of 2…"));
    QVERIFY(button(window, "pushButtonDeleteFile")->isEnabled());
    for (const char* other : {"pushButtonEnterTFcard", "pushButtonDownloadFile",
                              "pushButtonDeleteAllFiles", "pushButtonFormatCard"}) {
        QVERIFY2(!button(window, other)->isEnabled(),
                 qPrintable(QString("%1 is enabled while the delete runs").arg(other)));
    }
    QVERIFY2(waitForCard(window), "the delete did not end");
    QVERIFY2(meter.longestMs() < stallBound(),
             qPrintable(QString("the window stalled for %1 ms").arg(meter.longestMs())));

    const QString outcome = "Deleted 0 of 2 recordings. Not deleted: C.MP4 (the camera did not "
                            "answer), A.MP4 (not sent, the camera had stopped answering).";
    QCOMPARE(boxes.messages().size(), 1);
    QCOMPARE(boxes.messages().first().text, outcome);
    QCOMPARE(status(window), outcome);
    QCOMPARE(rowNames(window), CardNames);
    for (const char* name :
         {"pushButtonEnterTFcard", "pushButtonDownloadFile", "pushButtonDeleteFile",
          "pushButtonDeleteAllFiles", "pushButtonFormatCard"}) {
        QVERIFY2(button(window, name)->isEnabled(),
                 qPrintable(QString("%1 stays disabled after the delete").arg(name)));
    }
}

// A format waits for the camera well beyond the usual idle limit; the
// window answers meanwhile (the language switch rewords the status at once)
// and closes at once, without a box. The camera falls silent once the card
// has been read for the question, so only the format request waits.
void tst_CardFaults::silentCameraDuringFormat()
{
    bool silenced = false;
    QTimer answer;
    connect(&answer, &QTimer::timeout, this, [this, &answer, &silenced] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr || !box->isVisible() || box->button(QMessageBox::Yes) == nullptr) {
            return;
        }
        answer.stop();
        silenced = fault("silent");
        box->button(QMessageBox::Yes)->click();
    });
    answer.start(MessageBoxCloser::PollMs);
    StallMeter meter;
    button(window, "pushButtonFormatCard")->click();
    QTRY_VERIFY2_WITH_TIMEOUT(silenced, "the format question did not come", BrowseWaitMs);
    BoxAnswerer boxes(window, BoxAnswerer::Yes);
    QVERIFY2(camera.waitForLine("camera: holding GET"), "the format did not reach the camera");
    QCOMPARE(status(window), QString("Formatting the card…"));

    QTest::qWait(TestIdleLimitMs * 2);
    QVERIFY2(browsing(window), "the format gave up within the usual idle limit");
    QVERIFY2(boxes.messages().isEmpty(), "a box came while the format waited");
    auto* combo = window->findChild<QComboBox*>("comboBox");
    combo->setCurrentIndex(combo->findText("Chinese"));
    QCOMPARE(status(window), QString::fromUtf8("正在格式化卡…"));
    QVERIFY2(meter.longestMs() < stallBound(),
             qPrintable(QString("the window stalled for %1 ms").arg(meter.longestMs())));

    QElapsedTimer clock;
    clock.start();
    delete window;
    window = nullptr;
    QVERIFY2(clock.elapsed() < CloseBoundMs,
             qPrintable(QString("closing took %1 ms").arg(clock.elapsed())));
    QVERIFY(boxes.messages().isEmpty());
    QCOMPARE(cardFiles(), CardNames);
}

// A camera that takes 15 s to format (more than the usual idle limit of
// 10 s) is waited for; its success empties the table.
void tst_CardFaults::slowFormatTakenAsDone()
{
    QVERIFY(fault("slow-format"));
    BoxAnswerer boxes(window, BoxAnswerer::Yes);
    StallMeter meter;
    QElapsedTimer clock;
    clock.start();
    clickAndWait("pushButtonFormatCard");
    QVERIFY2(clock.elapsed() >= SlowFormatMs - 500,
             qPrintable(QString("done after %1 ms").arg(clock.elapsed())));
    QVERIFY2(meter.longestMs() < stallBound(),
             qPrintable(QString("the window stalled for %1 ms").arg(meter.longestMs())));

    QCOMPARE(boxes.messages().size(), 1);
    QCOMPARE(boxes.messages().first().icon, QMessageBox::Information);
    QCOMPARE(boxes.messages().first().text, QString("The card has been formatted."));
    QCOMPARE(boxes.messages().first().rows, 0);
    QCOMPARE(status(window), QString("The card has been formatted."));
    QCOMPARE(table(window)->rowCount(), 0);
    QVERIFY2(cardFiles().isEmpty(), "the camera did not format");
}

void tst_CardFaults::failedBrowse_data()
{
    QTest::addColumn<QByteArray>("mode");
    QTest::addColumn<QString>("message");
    QTest::newRow("404") << QByteArray("404")
                         << "The card was not read: the camera answered with HTTP status 404.";
    QTest::newRow("error")
        << QByteArray("error")
        << "The card was not read: the camera answered \"Error\\r\\n\", which is "
           "not a file count.";
    QTest::newRow("silent") << QByteArray("silent")
                            << "The card was not read: the camera did not answer.";
}

// A browse that fails keeps the rows of the last one and says so, naming
// the camera: it never looks like an empty card.
void tst_CardFaults::failedBrowse()
{
    QFETCH(QByteArray, mode);
    QFETCH(QString, message);
    QCOMPARE(status(window), QString("3 recordings on the card."));
    writeCard({});
    QVERIFY(fault(mode));
    QVERIFY2(browse(window), "the browse did not end");
    QCOMPARE(status(window), message);
    QCOMPARE(rowNames(window), CardNames);
}

// A name the window refuses counts on the card but gets no row; the status
// says how many were listed.
void tst_CardFaults::fewerListedThanCounted()
{
    writeCard({"A.MP4", "back\\slash.MP4", "B.MP4"});
    QVERIFY2(browse(window), "the browse did not end");
    QCOMPARE(rowNames(window), QStringList({"A.MP4", "B.MP4"}));
    QCOMPARE(status(window), QString("Listed 2 of the 3 recordings the camera counts."));
}

// Names longer than 29 bytes are listed, downloaded and deleted like any
// other, and the download counts for the question.
void tst_CardFaults::longNamesEndToEnd()
{
    writeCard({FortyBytes, LongName});
    QCOMPARE(FortyBytes.toUtf8().size(), 40);
    QVERIFY2(browse(window), "the browse did not end");
    // Listed in name order: "." before "_".
    QCOMPARE(rowNames(window), QStringList({LongName, FortyBytes}));
    QCOMPARE(status(window), QString("2 recordings on the card."));
    QVERIFY2(table(window)->item(1, 3) != nullptr, "the long name got no information");

    clickRow(window, 1, Qt::NoModifier);
    button(window, "pushButtonDownloadFile")->click();
    QTRY_VERIFY_WITH_TIMEOUT(field(window, "lineEditDownloadProgress")->text().isEmpty() &&
                                 QFile::exists(dcimFolder() + FortyBytes),
                             BrowseWaitMs);
    QCOMPARE(contentOf(dcimFolder() + FortyBytes), "recording of " + FortyBytes.toUtf8());

    BoxAnswerer boxes(window, BoxAnswerer::Yes);
    clickAndWait("pushButtonDeleteFile");
    QCOMPARE(boxes.questions().size(), 1);
    QCOMPARE(
        boxes.questions().first().text,
        QString("Delete the selected recording? It is safe: verified in the download folder."));
    QCOMPARE(status(window), QString("Deleted 1 recording."));
    QCOMPARE(rowNames(window), QStringList{LongName});
    QCOMPARE(cardFiles(), QStringList{LongName});
}

QTEST_MAIN(tst_CardFaults)
#include "tst_cardfaults.moc"
