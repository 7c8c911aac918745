/*
 * Drives a real MainWindow against a scripted HTTP peer on the loopback and checks which
 * recordings a batch asks for, in which order, what its counter shows and what ends up on disk.
 * The settings are pointed at the peer's port once; each data row then starts with an emptied
 * folder, a cleared peer and a new window. The responder and the final check both build a file's
 * bytes from its name, so the stored files need no fixtures.
 */
#include "BatchEngine.h"
#include "CardWindow.h"
#include "MainWindow.h"
#include "PlentyOfRoom.h"
#include "ScriptedHttpPeer.h"
#include "Settings.h"
#include "TestDisk.h"
#include "TestEnvironment.h"

#include <QRegularExpression>
#include <QtTest>

using namespace CardWindow;

namespace {
constexpr int BatchWaitMs = 20000;
constexpr int Rows = 8;
const QByteArray FilePath = "/sd/DCIM/100PELAG/";

QString nameOf(int row)
{
    return QString("R%1.MP4").arg(row);
}

// Repeats the name with a running number, so "R6.MP4" gives "R6.MP40R6.MP41..." cut to 10000
// bytes. Each name has its own bytes, which shows a recording stored under another's name.
QByteArray bodyOf(const QByteArray& name)
{
    QByteArray body;
    for (int i = 0; body.size() < 10000; ++i) {
        body += name + QByteArray::number(i);
    }
    return body.left(10000);
}
} // namespace

// The batch's order and the requests it makes, against a scripted camera
// that records every request the moment it arrives.
class tst_DownloadOrder : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void order_data();
    void order();

private:
    ScriptedHttpPeer camera;
    MainWindow* window = nullptr;
};

void tst_DownloadOrder::initTestCase()
{
    QVERIFY2(TestEnvironment::isIsolated(), "tests must run under tests/isolate.sh");
    QVERIFY2(camera.listening(), "the scripted camera could not listen");
    // The port is known only once the peer listens, so this has to follow the check above.
    TestEnvironment::writeLoopbackSettings({camera.port(), 9, 9});
    QCOMPARE(Settings::current().cameraPort, camera.port());
}

void tst_DownloadOrder::init()
{
    // Data rows share file names, and order() compares the whole folder and expects generation
    // 0001: leftovers of the row before would fail it.
    QDir(dcimFolder()).removeRecursively();
    camera.clear();
    window = new MainWindow;
    PlentyOfRoom::give(window);
    // Bodies of no known size come near no reserve of the machine's disk.
    window->findChild<BatchEngine*>()->setTransferOptions(TestDisk::ample());
    QVERIFY2(showLinked(window), "the window must show and take the link report");
}

void tst_DownloadOrder::cleanup()
{
    delete window;
    window = nullptr;
}

// "selected" is the click order, "fetched" the order expected on the wire: highest row first, so
// clicks on 6, 1, 4 still give 6, 4, 1.
void tst_DownloadOrder::order_data()
{
    QTest::addColumn<QList<int>>("selected");
    QTest::addColumn<QList<int>>("fetched");
    QTest::addColumn<QByteArray>("lengthField");

    // The camera's header in the forms it may take; each file ends complete.
    QTest::newRow("rows 1, 4, 6") << QList<int>{1, 4, 6} << QList<int>{6, 4, 1}
                                  << QByteArray("Content-Length: ");
    QTest::newRow("no space after the colon")
        << QList<int>{6, 1, 4} << QList<int>{6, 4, 1} << QByteArray("Content-Length:");
    QTest::newRow("lower-case field")
        << QList<int>{0, 7} << QList<int>{7, 0} << QByteArray("content-length:  ");
    QTest::newRow("no length, ends at close") << QList<int>{3} << QList<int>{3} << QByteArray();
}

void tst_DownloadOrder::order()
{
    QFETCH(QList<int>, selected);
    QFETCH(QList<int>, fetched);
    QFETCH(QByteArray, lengthField);

    const QByteArray prefix = "http://127.0.0.1:" + QByteArray::number(camera.port()) + FilePath;
    // Captures by value, as the peer outlives this function's locals. Targets arrive as whole
    // URLs; cutting the prefix leaves the file name.
    camera.setResponder([=](const QByteArray& target) {
        const QByteArray body = bodyOf(target.mid(prefix.size()));
        QByteArray reply = "HTTP/1.1 200 OK\r\nContent-Type: video/mp4\r\n";
        // Without a length the body ends where the connection closes.
        if (!lengthField.isEmpty()) {
            reply += lengthField + QByteArray::number(body.size()) + "\r\n";
        }
        reply += "\r\n" + body;
        return ScriptedHttpPeer::reply(reply);
    });
    QStringList names;
    for (int row = 0; row < Rows; ++row) {
        names << nameOf(row);
    }
    fillRows(window, names);
    for (const int row : selected) {
        // Control adds the row to the selection; a plain click would replace it.
        clickRow(window, row, Qt::ControlModifier);
    }
    // Must be in place before the click, or the first count could be missed.
    QSignalSpy counter(field(window, "lineEditDownloadProgress"), &QLineEdit::textChanged);
    button(window, "pushButtonDownloadFile")->click();
    // Three files give four changes: "1/3", "2/3", "3/3", then the emptied field that marks the
    // end.
    QTRY_VERIFY_WITH_TIMEOUT(counter.size() == fetched.size() + 1 &&
                                 counter.last().at(0).toString().isEmpty(),
                             BatchWaitMs);

    QList<QByteArray> expected;
    QStringList counts;
    for (int i = 0; i < fetched.size(); ++i) {
        expected << prefix + nameOf(fetched.at(i)).toLatin1();
        counts << QString("%1/%2").arg(i + 1).arg(fetched.size());
    }
    counts << QString();
    // Compares the full list, so a repeated or extra request fails as well as a wrong order.
    QCOMPARE(camera.targets(), expected);
    QStringList shown;
    for (const QList<QVariant>& change : counter) {
        shown << change.at(0).toString();
    }
    QCOMPARE(shown, counts);
    for (const int row : fetched) {
        const QByteArray name = nameOf(row).toLatin1();
        QVERIFY2(contentOf(dcimFolder() + nameOf(row)) == bodyOf(name),
                 qPrintable("stored file differs: " + nameOf(row)));
    }
    // The recordings, the parts' folder with nothing left in it, and the
    // manifest with the batch's one generation (its name carries the moment).
    QStringList tree{".partial"};
    for (const int row : fetched) {
        tree << nameOf(row);
    }
    QStringList found = treeOf(dcimFolder());
    if (!fetched.isEmpty()) {
        tree << "ascmhl"
             << "ascmhl/ascmhl_chain.xml";
        const QStringList generations =
            found.filter(QRegularExpression("^ascmhl/0001_DCIM_.*Z\\.mhl$"));
        QVERIFY2(generations.size() == 1, qPrintable("no single generation: " + found.join(' ')));
        // Its name can't be predicted, so it leaves the found list once matched, while the report
        // names derived from it join the expected one.
        found.removeAll(generations.first());
        // The batch's report beside it, named after it.
        const QString base = generations.first().chopped(int(qstrlen(".mhl")));
        tree << base + "_report.csv" << base + "_report.html";
    }
    // Names were added in fetch order, and the comparison goes position by position.
    tree.sort();
    QCOMPARE(found, tree);
}

QTEST_MAIN(tst_DownloadOrder)
#include "tst_downloadorder.moc"
