/*
 * Drives a real MainWindow against a scripted camera on loopback whose card holds names of any
 * bytes, valid UTF-8 or not. Each test starts from init(), which empties the download folder,
 * installs a responder for four names and opens a linked window. The tests then click through
 * browse, download, delete and format, and compare rows, status, box texts, stored files and the
 * exact request targets the camera recorded. The recorded targets are shared state: a test clears
 * them before a step whose requests it compares as a whole list.
 */
#include "CardWindow.h"
#include "MainWindow.h"
#include "PlentyOfRoom.h"
#include "ScriptedHttpPeer.h"
#include "Settings.h"
#include "TestEnvironment.h"

#include <QtTest>

using namespace CardWindow;

namespace {
// An upper limit only: the waits that use it end as soon as the download button is enabled again.
constexpr int BatchWaitMs = 20000;

const QByteArray FilePath = "/sd/DCIM/100PELAG/";
// Valid UTF-8 of U+FFFD: a name like any other, shown as the character.
const QByteArray Replacement = "\xef\xbf\xbd.MP4";
// The three bytes of Replacement as they must appear in a request. Change both together, since
// targets are compared undecoded.
const QByteArray ReplacementInUrl = "%EF%BF%BD.MP4";
// Needs no percent-encoding, so the same constant serves as name and as the end of a target.
const QByteArray Plain = "OK.MP4";
// Not UTF-8: both would show as U+FFFD ".MP4", like Replacement.
const QByteArray ByteFF = "\xff.MP4";
// 0xE9 opens a three-byte sequence in UTF-8, and the dot after it cannot continue one.
const QByteArray Latin1 = "caf\xe9.MP4";

// The hex form keeps bodies apart even for names that would look alike as text: OK.MP4 gives
// "recording 4f4b2e4d5034", 22 bytes.
QByteArray bodyOf(const QByteArray& name)
{
    return "recording " + name.toHex();
}
} // namespace

// Names are bytes from the camera's list to every request: a name that is not
// UTF-8 text would be shown as a text that stands for other names too, so it
// gets no row; the browse says how many were left out, and the card's
// questions count them as not downloaded. No action reaches a recording other
// than its row's.
class tst_TextNames : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void browseLeavesOutNonText_data();
    void browseLeavesOutNonText();
    void downloadAndDeleteReachTheRowsName();
    void formatQuestionCountsTheLeftOut();

private:
    void serve(const QList<QByteArray>& names);

    ScriptedHttpPeer camera;
    MainWindow* window = nullptr;
};

// The isolation check comes first because init() deletes the download folder with all its
// contents. The settings must be written before a window exists, and reading the port back shows
// that they took effect.
void tst_TextNames::initTestCase()
{
    QVERIFY2(TestEnvironment::isIsolated(), "tests must run under tests/isolate.sh");
    QVERIFY2(camera.listening(), "the scripted camera could not listen");
    TestEnvironment::writeLoopbackSettings({camera.port(), 9, 9});
    QCOMPARE(Settings::current().cameraPort, camera.port());
}

// Runs before every test and every data row. Files left from an earlier row would count as
// downloaded recordings, so the folder goes first.
void tst_TextNames::init()
{
    QDir(dcimFolder()).removeRecursively();
    serve({ByteFF, Replacement, Latin1, Plain});
    camera.clear();
    window = new MainWindow;
    PlentyOfRoom::give(window);
    QVERIFY2(showLinked(window), "the window must show and take the link report");
}

void tst_TextNames::cleanup()
{
    delete window;
    window = nullptr;
}

// The camera lists names; every request is answered by the name's bytes as
// it came in the request (percent-decoded), so an answer for another name
// shows in the files.
void tst_TextNames::serve(const QList<QByteArray>& names)
{
    // The responder is called long after serve() returns, so it holds copies of the port and the
    // names.
    const int port = camera.port();
    camera.setResponder([port, names](const QByteArray& target) {
        // Counts every name, text or not: the default list gives 4, the figure the outcome texts
        // are built on.
        if (target == CountTarget) {
            return ScriptedHttpPeer::ok("var count=\"" + QByteArray::number(names.size()) +
                                        "\";\r\n");
        }
        if (target.startsWith(ListTarget)) {
            // Names go into the list as raw bytes, not percent-encoded, each ended by a semicolon.
            QByteArray list;
            for (const QByteArray& name : names) {
                list += "sd/DCIM/100PELAG/" + name + ";";
            }
            return ScriptedHttpPeer::ok(list + "\r\n");
        }
        // The size reported is that of the body served later, 22 for OK.MP4, so a complete
        // download agrees with it.
        if (target.startsWith(InfoTarget)) {
            const QByteArray name = QByteArray::fromPercentEncoding(target.mid(InfoTarget.size()));
            return ScriptedHttpPeer::ok("var create=\"20261218101530\";var size=\"" +
                                        QByteArray::number(bodyOf(name).size()) +
                                        "\";var time=\"1\";\r\n");
        }
        // Success leaves the names as they are; a later list would still hold the deleted one.
        if (target.startsWith(DeleteTarget)) {
            return ScriptedHttpPeer::ok("Success\r\n");
        }
        // Downloads are asked for with the whole URL as target, unlike the other requests.
        const QByteArray prefix = "http://127.0.0.1:" + QByteArray::number(port) + FilePath;
        if (target.startsWith(prefix)) {
            return ScriptedHttpPeer::ok(
                bodyOf(QByteArray::fromPercentEncoding(target.mid(prefix.size()))));
        }
        return ScriptedHttpPeer::reply("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n");
    });
}

void tst_TextNames::browseLeavesOutNonText_data()
{
    QTest::addColumn<QList<QByteArray>>("names");
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QString>("outcome");

    const QString replacement = QString::fromUtf8(Replacement);
    QTest::newRow("two left out")
        << QList<QByteArray>{ByteFF, Replacement, Latin1, Plain}
        << QStringList{replacement, QString::fromUtf8(Plain)}
        << "Listed 2 of the 4 recordings the camera counts. 2 recordings are not listed: their "
           "names are not valid UTF-8 text.";
    QTest::newRow("one left out")
        << QList<QByteArray>{Plain, ByteFF} << QStringList{QString::fromUtf8(Plain)}
        << "Listed 1 of the 2 recordings the camera counts. 1 recording is not listed: its name "
           "is not valid UTF-8 text.";
    QTest::newRow("all text") << QList<QByteArray>{Replacement, Plain}
                              << QStringList{replacement, QString::fromUtf8(Plain)}
                              << "2 recordings on the card.";
}

void tst_TextNames::browseLeavesOutNonText()
{
    QFETCH(QList<QByteArray>, names);
    QFETCH(QStringList, rows);
    QFETCH(QString, outcome);

    // Replaces the four names that init() installed.
    serve(names);
    QVERIFY2(browse(window), "the browse did not end");
    QCOMPARE(rowNames(window), rows);
    QCOMPARE(status(window), outcome);
    // Details are asked for the listed names alone, each by its own bytes.
    for (const QByteArray& target : camera.targets().mid(2)) {
        // The first two targets, the count and the list, are skipped; any later request that is
        // not for the details of a listed name fails here.
        QVERIFY2(target == InfoTarget + ReplacementInUrl || target == InfoTarget + Plain,
                 target.constData());
    }
}

void tst_TextNames::downloadAndDeleteReachTheRowsName()
{
    QVERIFY2(browse(window), "the browse did not end");
    QCOMPARE(rowNames(window).first(), QString::fromUtf8(Replacement));
    camera.clear();

    clickRow(window, 0, Qt::NoModifier);
    button(window, "pushButtonDownloadFile")->click();
    // The button being enabled again marks the end of the batch.
    QTRY_VERIFY_WITH_TIMEOUT(button(window, "pushButtonDownloadFile")->isEnabled(), BatchWaitMs);
    const QByteArray getTarget =
        "http://127.0.0.1:" + QByteArray::number(camera.port()) + FilePath + ReplacementInUrl;
    // Exactly one request, with EF BF BD in it: a request built from another name's bytes, such as
    // %FF.MP4, would differ.
    QCOMPARE(camera.targets(), QList<QByteArray>{getTarget});
    QCOMPARE(contentOf(dcimFolder() + QString::fromUtf8(Replacement)), bodyOf(Replacement));

    camera.clear();
    // Must exist before the click, so that the question the delete asks finds its Yes.
    BoxAnswerer boxes(window, BoxAnswerer::Yes);
    button(window, "pushButtonDeleteFile")->click();
    QVERIFY2(waitForCard(window), "the delete did not end");
    QCOMPARE(camera.targets(), QList<QByteArray>{DeleteTarget + ReplacementInUrl});
    // The single request above shows that the row went without a new browse.
    QCOMPARE(rowNames(window), QStringList{QString::fromUtf8(Plain)});
}

void tst_TextNames::formatQuestionCountsTheLeftOut()
{
    QVERIFY2(browse(window), "the browse did not end");
    // Both listed recordings downloaded: the two left out are not.
    table(window)->selectAll();
    button(window, "pushButtonDownloadFile")->click();
    QTRY_VERIFY_WITH_TIMEOUT(button(window, "pushButtonDownloadFile")->isEnabled(), BatchWaitMs);
    QCOMPARE(contentOf(dcimFolder() + QString::fromUtf8(Plain)), bodyOf(Plain));

    // No to both questions keeps the card as it was, so the second question must give the same
    // figures as the first.
    BoxAnswerer boxes(window, BoxAnswerer::No);
    button(window, "pushButtonFormatCard")->click();
    QVERIFY2(waitForCard(window), "the format's reading did not end");
    button(window, "pushButtonDeleteAllFiles")->click();
    QVERIFY2(waitForCard(window), "the delete all's reading did not end");
    QCOMPARE(boxes.questions().size(), 2);
    // Four counted by the camera less the two just downloaded leaves 2, which here are the same
    // two that got no row.
    QCOMPARE(boxes.questions().at(0).text,
             QString("2 of its 4 recordings are not safe yet. 2 recordings are not listed: their "
                     "names are not valid UTF-8 text. Format anyway?"));
    QCOMPARE(boxes.questions().at(1).text,
             QString("2 of its 4 recordings are not safe yet. 2 recordings are not listed: their "
                     "names are not valid UTF-8 text. Delete all files anyway?"));
}

QTEST_MAIN(tst_TextNames)
#include "tst_textnames.moc"
