/*
 * Runs the real window against a scripted camera on loopback that lists refusable file names among
 * two acceptable ones, then checks what was sent and what reached the disk. One responder answers
 * count, list, information, delete and download requests by their target alone, and the camera
 * records each request for the checks. Every test browses first, because the rows left in the
 * table decide what the later download or delete asks for. Tests clear the recorded requests
 * between browsing and acting, so their exact comparisons cover the action only.
 */
#include "CardFileName.h"
#include "CardWindow.h"
#include "MainWindow.h"
#include "PlentyOfRoom.h"
#include "ScriptedHttpPeer.h"
#include "Settings.h"
#include "TestEnvironment.h"

#include <QRegularExpression>
#include <QtTest>

using namespace CardWindow;

namespace {
constexpr int BatchWaitMs = 20000;

const QByteArray FilePath = "/sd/DCIM/100PELAG/";

// Names that must never reach a path or a request.
const QList<QByteArray> Hostile = {
    "../x",
    "a/b",
    "..",
    "evil\r\nX-Injected: 1",
    "back\\slash",
    "del\x7f",
    QByteArray(252, 'L') + ".MP4", // 256 bytes, one more than a folder entry holds
};
// Names that pass: the plain one byte for byte, the other encoded.
const QByteArray Plain = "GOOD_1-a.MP4";
const QByteArray Odd = "my file&x=1?#%+.mp4";
// Odd after encoding. Its own % becomes %25, so encoding it a second time would give %2520 for the
// space and fail the comparisons.
const QByteArray OddInUrl = "my%20file%26x%3D1%3F%23%25%2B.mp4";
} // namespace

// File names from the camera are outside input: a name that could leave the
// DCIM folder or change a request gets no row, so it is never fetched,
// deleted or asked about; a name with characters that mean something in a URL
// is encoded where it enters one.
class tst_HostileNames : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void browseRefuses();
    void downloadStaysInDcim();
    void deleteAsksForListedNamesOnly();

private:
    // Helpers, not slots: Qt Test would run a private slot as a test. A QVERIFY failing inside one
    // returns from the helper only, and the calling test goes on.
    void browse();
    void verifyNoHostileBytes();

    ScriptedHttpPeer camera;
    MainWindow* window = nullptr;
};

void tst_HostileNames::initTestCase()
{
    QVERIFY2(TestEnvironment::isIsolated(), "tests must run under tests/isolate.sh");
    QVERIFY2(camera.listening(), "the scripted camera could not listen");
    // The port is known only at run time, so it has to be in the settings before init() makes the
    // first window.
    TestEnvironment::writeLoopbackSettings({camera.port(), 9, 9});
    QCOMPARE(Settings::current().cameraPort, camera.port());

    const int port = camera.port();
    camera.setResponder([port](const QByteArray& target) {
        QList<QByteArray> listed = Hostile;
        // Between refused names, so the browse must skip entries on both sides of a good one and
        // still go on. With Odd last, Plain becomes row 0 and Odd row 1.
        listed.insert(2, Plain);
        listed << Odd;
        if (target == CountTarget) {
            return ScriptedHttpPeer::ok("var count=\"" + QByteArray::number(listed.size()) +
                                        "\";\r\n");
        }
        if (target.startsWith(ListTarget)) {
            QByteArray list;
            for (const QByteArray& name : listed) {
                list += "sd/DCIM/100PELAG/" + name + ";";
            }
            return ScriptedHttpPeer::ok(list + "\r\n");
        }
        if (target.startsWith(InfoTarget)) {
            // The size of the body the GET below sends for the name.
            const QByteArray size =
                QByteArray::number(("body of " + target.mid(InfoTarget.size())).size());
            // Plain gives 8 + 12 = 20 bytes. Odd arrives encoded, so it gives 8 + 33 = 41, the
            // length of the body its GET gets.
            return ScriptedHttpPeer::ok("var create=\"20261218101530\";var size=\"" + size +
                                        "\";var time=\"1\";");
        }
        if (target.startsWith(DeleteTarget)) {
            return ScriptedHttpPeer::ok("Success\r\n");
        }
        const QByteArray prefix = "http://127.0.0.1:" + QByteArray::number(port) + FilePath;
        if (target.startsWith(prefix)) {
            return ScriptedHttpPeer::ok("body of " + target.mid(prefix.size()));
        }
        return ScriptedHttpPeer::reply("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n");
    });
}

void tst_HostileNames::init()
{
    // Files stored by an earlier test would otherwise be there before the download and upset its
    // comparison of the tree.
    QDir(dcimFolder()).removeRecursively();
    camera.clear();
    window = new MainWindow;
    PlentyOfRoom::give(window);
    QVERIFY2(showLinked(window), "the window must show and take the link report");
}

void tst_HostileNames::cleanup()
{
    delete window;
    window = nullptr;
}

void tst_HostileNames::browse()
{
    QVERIFY2(CardWindow::browse(window), "the browse did not end");
}

void tst_HostileNames::verifyNoHostileBytes()
{
    for (const QByteArray& request : camera.requests()) {
        // Matches anywhere in the request, headers included: ".." fails on any two adjacent dots,
        // and an empty entry in Hostile would fail every request.
        for (const QByteArray& name : Hostile) {
            QVERIFY2(!request.contains(name), request.constData());
            QVERIFY2(!request.contains(CardFileName::toUrl(name)), request.constData());
        }
        QVERIFY2(!request.contains(Odd), "a name with URL characters went in unencoded");
        QVERIFY2(!request.contains("X-Injected"), "a name added a header line");
        // One blank line ends the one head; a second would mean that a name had split the request
        // in two.
        QCOMPARE(request.count("\r\n\r\n"), 1);
    }
}

void tst_HostileNames::browseRefuses()
{
    browse();
    QCOMPARE(rowNames(window), QStringList({QString::fromLatin1(Plain), QString::fromLatin1(Odd)}));
    const QList<QByteArray> targets = camera.targets();
    // Count, list and one information request for each accepted name; the refused ones cost no
    // request.
    QCOMPARE(targets.size(), 4);
    // The count the camera reported, 7 refused names and 2 good ones, not the number of rows kept.
    QCOMPARE(targets.at(1), ListTarget + "9");
    QCOMPARE(targets.at(2), InfoTarget + Plain);
    QCOMPARE(targets.at(3), InfoTarget + OddInUrl);
    // The camera's port, not 80, so every request names it.
    const QByteArray host = "\r\nHost: 127.0.0.1:" + QByteArray::number(camera.port()) + "\r\n";
    // Each asks the camera to close after its reply, so that its end is never
    // guessed.
    for (const QByteArray& request : camera.requests()) {
        QVERIFY2(request.contains(host), request.constData());
        QVERIFY2(request.contains("\r\nConnection: close\r\n") && !request.contains("Keep-Alive"),
                 request.constData());
    }
    QCOMPARE(table(window)->item(1, 2)->text(), QString("KB"));
    verifyNoHostileBytes();
}

void tst_HostileNames::downloadStaysInDcim()
{
    const QString home = qEnvironmentVariable("HOME");
    // Taken over the whole home, not just DCIM: "../x" would land beside that folder, where only a
    // wider look finds it.
    const QStringList before = treeOf(home);
    browse();
    selectAll(window)->setChecked(true);
    camera.clear();
    button(window, "pushButtonDownloadFile")->click();
    // The second GET is recorded before its file is complete, so the number of targets alone could
    // end the wait too early.
    QTRY_VERIFY_WITH_TIMEOUT(camera.targets().size() == 2 &&
                                 field(window, "lineEditDownloadProgress")->text().isEmpty(),
                             BatchWaitMs);

    const QByteArray prefix = "http://127.0.0.1:" + QByteArray::number(camera.port()) + FilePath;
    // Highest row first; the plain name byte for byte, the other encoded.
    QCOMPARE(camera.targets(), QList<QByteArray>({prefix + OddInUrl, prefix + Plain}));
    const QByteArray host = "127.0.0.1:" + QByteArray::number(camera.port());
    // Compared byte for byte, so header order and the missing space after each colon count. The
    // browse's requests are written differently, with "Host: ".
    QCOMPARE(camera.requests().at(1),
             "GET " + prefix + Plain +
                 " HTTP/1.1\r\n"
                 "Accept:text/html,application/xhtml+xml,application/xml;q=0.9,image/webp,*/*;"
                 "q=0.8\r\n"
                 "User-Agent:Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/537(KHTML, like Gecko) "
                 "Chrome/47.0.2526Safari/537.36\r\n"
                 "Host:" +
                 host + "\r\nConnection:close\r\n\r\n");
    verifyNoHostileBytes();

    QCOMPARE(contentOf(dcimFolder() + QString::fromLatin1(Plain)), "body of " + Plain);
    // The file has the decoded name, while the body repeats the encoded one because the responder
    // builds it from the target.
    QCOMPARE(contentOf(dcimFolder() + QString::fromLatin1(Odd)), "body of " + OddInUrl);
    QStringList expected = before;
    expected << "Desktop/DCIM"
             << "Desktop/DCIM/.partial"
             << "Desktop/DCIM/" + QString::fromLatin1(Plain)
             << "Desktop/DCIM/" + QString::fromLatin1(Odd) << "Desktop/DCIM/ascmhl"
             << "Desktop/DCIM/ascmhl/ascmhl_chain.xml";
    expected.sort();
    // The batch's manifest generation: its name carries the moment.
    QStringList found = treeOf(home);
    const QStringList generations =
        found.filter(QRegularExpression("^Desktop/DCIM/ascmhl/0001_DCIM_.*Z\\.mhl$"));
    // Exactly one generation for the batch. It is taken out of the found list because its name
    // can't be written down beforehand; the report names are derived from it instead.
    QVERIFY2(generations.size() == 1, qPrintable("no single generation: " + found.join(' ')));
    found.removeAll(generations.first());
    // The batch's report beside it, named after it.
    const QString base = generations.first().chopped(int(qstrlen(".mhl")));
    expected << base + "_report.csv" << base + "_report.html";
    // Sorted again after the report names were appended, since the lists are compared entry by
    // entry.
    expected.sort();
    QCOMPARE(found, expected);
}

void tst_HostileNames::deleteAsksForListedNamesOnly()
{
    browse();
    selectAll(window)->setChecked(true);
    camera.clear();
    // In place before the click, so that a question asked during it finds its answer.
    BoxAnswerer boxes(window, BoxAnswerer::Yes);
    button(window, "pushButtonDeleteFile")->click();
    QVERIFY2(waitForCard(window), "the delete run did not end");
    // Highest row first, as in the download, and again with the encoded name in the request.
    QCOMPARE(camera.targets(), QList<QByteArray>({DeleteTarget + OddInUrl, DeleteTarget + Plain}));
    QCOMPARE(table(window)->rowCount(), 0);
    verifyNoHostileBytes();
}

QTEST_MAIN(tst_HostileNames)
#include "tst_hostilenames.moc"
