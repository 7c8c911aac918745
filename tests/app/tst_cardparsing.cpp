/*
 * Runs the main window's card reading against a scripted HTTP camera and compares the requests
 * sent, the table cells and the status bar text with exact expectations. For each data row, init
 * supplies a fresh window and a camera without a responder, and cleanup deletes the window. The
 * browse tests install a responder that answers by the start of the request target, run one browse
 * to its end, and only then read the results. The slot tests use no camera: they call the window's
 * parsing slots by name through the meta-object. Settings must point at the camera's port before
 * the first window is built, which initTestCase sees to.
 */
#include "CardWindow.h"
#include "MainWindow.h"
#include "ScriptedHttpPeer.h"
#include "Settings.h"
#include "TestEnvironment.h"

#include <QColor>
#include <QtTest>

using namespace CardWindow;

namespace {
// Answer to the information requests in the browse tests. Its size of 2048 shows up in the table
// as "2KB", which countAndList looks for to tell a filled row.
const QByteArray InfoReply = "var create=\"20261218101530\";var size=\"2048\";var time=\"8\";\r\n";

// Builds a list reply in which each entry ends with a semicolon and the whole with CR LF:
// {"A.MP4"} gives "sd/DCIM/100PELAG/A.MP4;" and a line end. No names give the line end alone,
// which is not the same as an empty reply.
QByteArray listOf(const QList<QByteArray>& names)
{
    QByteArray list;
    for (const QByteArray& name : names) {
        list += "sd/DCIM/100PELAG/" + name + ";";
    }
    return list + "\r\n";
}

// Distinct names counted from zero: 3 gives F0.MP4, F1.MP4 and F2.MP4. From F10.MP4 on, the names
// grow by a character, so a list of 12 also mixes lengths.
QList<QByteArray> numberedNames(int count)
{
    QList<QByteArray> names;
    for (int i = 0; i < count; ++i) {
        names << QByteArray("F") + QByteArray::number(i) + ".MP4";
    }
    return names;
}
} // namespace

// The camera's reply texts in the window: the slots that take them apart, the
// cells of one file's information in the table, and the count and list
// replies of a browse against a scripted camera.
class tst_CardParsing : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test finds these slots by name. initTestCase runs once before the rest, init and cleanup
    // run around each data row, and a slot ending in _data fills the table for the slot of the
    // same name without that ending.
    void initTestCase();
    void init();
    void cleanup();

    // Legacy name: named after the window's slot findSubString, which it pins.
    void findSubStringSlot();
    void infoCells_data();
    void infoCells();
    void cellLooks();
    void countAndList_data();
    void countAndList();
    void failedRequests_data();
    void failedRequests();
    void notACountOrList_data();
    void notACountOrList();

private:
    // Calls the window's slot by name and returns its result, or -2 if the call itself could not
    // be made.
    int find(const char* text, char* buffer, const char* left, const char* right);

    // One camera serves all tests. It is built with the test object, so its port is known by the
    // time initTestCase writes the settings.
    ScriptedHttpPeer camera;
    // Owned here: made in init, deleted in cleanup, and null in between.
    MainWindow* window = nullptr;
};

void tst_CardParsing::initTestCase()
{
    // Must come before the settings are written. A failed check returns at once, and a failure in
    // initTestCase keeps the test functions from running.
    QVERIFY2(TestEnvironment::isIsolated(), "tests must run under tests/isolate.sh");
    QVERIFY2(camera.listening(), "the scripted camera could not listen");
    TestEnvironment::writeLoopbackSettings({camera.port(), 9, 9});
    // Reads the port back through the same Settings the application uses, so a settings file that
    // was not picked up fails here and not as a puzzling browse failure later.
    QCOMPARE(Settings::current().cameraPort, camera.port());
}

void tst_CardParsing::init()
{
    // The camera outlives each test, while the tests compare its recorded targets exactly.
    // Requests left from an earlier data row would break those comparisons, and an old responder
    // would answer with that row's replies.
    camera.clear();
    camera.setResponder(nullptr);
    window = new MainWindow;
}

void tst_CardParsing::cleanup()
{
    // Qt Test calls cleanup after a failed check too, so the window is freed even when a test
    // returns early.
    delete window;
    window = nullptr;
}

int tst_CardParsing::find(const char* text, char* buffer, const char* left, const char* right)
{
    int length = -1;
    // The argument types are matched by their written names, so they must agree with the slot's
    // signature. The connection has to be direct, because a return value can only be collected
    // from a call that has finished.
    const bool invoked = QMetaObject::invokeMethod(
        window, "findSubString", Qt::DirectConnection, Q_RETURN_ARG(int, length),
        Q_ARG(const char*, text), Q_ARG(char*, buffer), Q_ARG(const char*, left),
        Q_ARG(const char*, right));
    // With -2 for a failed call, a missing or renamed slot cannot be mistaken for a length the
    // slot returned.
    return invoked ? length : -2;
}

// The slot the form's meta-object offers gives what the card code gives; its
// rules are pinned in tests/card/tst_cardreply.
void tst_CardParsing::findSubStringSlot()
{
    // Starts with a text that is not expected afterwards, so the first comparison proves the slot
    // wrote to the buffer.
    char buffer[MainWindow::ValueBufferBytes] = "untouched";
    QCOMPARE(find("var count=\"12\";\r\n", buffer, "=\"", "\";"), 2);
    QCOMPARE(QByteArray(buffer), QByteArray("12"));
    // The closing mark is missing, so the result is 0. The buffer still holds the "12" of the call
    // before, which shows that a failed search leaves it alone.
    QCOMPARE(find("var count=\"12", buffer, "=\"", "\";"), 0);
    QCOMPARE(QByteArray(buffer), QByteArray("12"));
}

// The cells of row Index, replacing what an earlier reply left there; the
// texts for every kind of reply are pinned in tests/card/tst_cardreply.
void tst_CardParsing::infoCells_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QString>("date");
    QTest::addColumn<QString>("size");
    QTest::addColumn<QString>("duration");

    QTest::newRow("1048576") << QByteArray("var create=\"20261218101530\";var size=\"1048576\";"
                                           "var time=\"95\";\r\n")
                             << "2026-12-18  10:15:30"
                             << "1MB"
                             << "95s";
    QTest::newRow("keys in another order with other text")
        << QByteArray("x;var time=\"7\";var size=\"4096\";var create=\"20260102030405\";y")
        << "2026-01-02  03:04:05"
        << "4KB"
        << "7s";
    // With no values found, the fixed parts of each text remain: the dashes, the two spaces and
    // the colons of the date, and the units of size and duration.
    QTest::newRow("nothing") << QByteArray("") << "--  ::"
                             << "KB"
                             << "s";
}

void tst_CardParsing::infoCells()
{
    QFETCH(QByteArray, reply);
    QFETCH(QString, date);
    QFETCH(QString, size);
    QFETCH(QString, duration);

    // Two rows, with the replies sent to row 1 only, so that row 0 can show whether a reply spills
    // over into another row.
    fillRows(window, {"A.MP4", "B.MP4"});
    QTableWidget* files = table(window);
    // Leftovers of an earlier reply in the row must be replaced.
    QVERIFY(QMetaObject::invokeMethod(window, "ParseFileInfo", Qt::DirectConnection,
                                      Q_ARG(const char*, "var create=\"11112233445566\";"
                                                         "var size=\"77777777\";var time=\"88\";"),
                                      Q_ARG(int, 1)));
    // The second reply goes to the same row. Were the cells added to rather than replaced, digits
    // of the first, such as 77777777, would still show.
    QVERIFY(QMetaObject::invokeMethod(window, "ParseFileInfo", Qt::DirectConnection,
                                      Q_ARG(const char*, reply.constData()), Q_ARG(int, 1)));
    QCOMPARE(files->item(1, 1)->text(), date);
    QCOMPARE(files->item(1, 2)->text(), size);
    QCOMPARE(files->item(1, 3)->text(), duration);
    QVERIFY2(files->item(0, 1) == nullptr, "another row got cells");
    QCOMPARE(files->item(1, 0)->text(), QString("B.MP4"));
}

// Name as the table's default; the three information cells in gray, the size
// at the right edge, date and duration centred.
void tst_CardParsing::cellLooks()
{
    camera.setResponder([](const QByteArray& target) {
        if (target.startsWith(CountTarget)) {
            return ScriptedHttpPeer::ok("var count=\"1\";\r\n");
        }
        if (target.startsWith(ListTarget)) {
            return ScriptedHttpPeer::ok(listOf({"A.MP4"}));
        }
        return ScriptedHttpPeer::ok(InfoReply);
    });
    QVERIFY2(CardWindow::browse(window), "the browse did not end");
    QTableWidget* files = table(window);
    QCOMPARE(files->rowCount(), 1);

    const QTableWidgetItem* name = files->item(0, 0);
    // Asks for the raw role data, not the resulting colour: an invalid value means nothing was
    // ever set, whereas a colour set to the same as the default would count as valid.
    QVERIFY2(!name->data(Qt::ForegroundRole).isValid(), "the name got a colour of its own");
    QVERIFY2(!name->data(Qt::TextAlignmentRole).isValid(), "the name got an alignment");
    // All three centred vertically, so the Size sits on the same line as its
    // neighbours.
    const int alignments[] = {Qt::AlignCenter, Qt::AlignRight | Qt::AlignVCenter, Qt::AlignCenter};
    for (int column = 1; column <= 3; ++column) {
        const QTableWidgetItem* item = files->item(0, column);
        QVERIFY2(item != nullptr, "an information cell is missing");
        QCOMPARE(item->data(Qt::ForegroundRole).value<QColor>(), QColor("gray"));
        // Column 0 is the name, so the array of three starts at column 1: the Size in column 2 is
        // checked against alignments[1].
        QCOMPARE(item->textAlignment(), alignments[column - 1]);
    }
}

void tst_CardParsing::countAndList_data()
{
    QTest::addColumn<QByteArray>("countReply");
    QTest::addColumn<QByteArray>("listReply");
    QTest::addColumn<QByteArray>("countInUrl");
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<int>("infoRequests");

    QStringList twelve;
    for (const QByteArray& name : numberedNames(12)) {
        twelve << QString::fromLatin1(name);
    }
    QTest::newRow("count 12") << QByteArray("var count=\"12\";\r\n") << listOf(numberedNames(12))
                              << QByteArray("12") << twelve << 12;
    // The count text goes into the URL as received; its number bounds the
    // information requests.
    QTest::newRow("count 007") << QByteArray("var count=\"007\";\r\n") << listOf(numberedNames(9))
                               << QByteArray("007") << QStringList(twelve.mid(0, 9)) << 7;
    QTest::newRow("three names") << QByteArray("var count=\"3\";\r\n")
                                 << listOf({"20261218_101530.MP4", "A.MP4", "b-2.mov"})
                                 << QByteArray("3")
                                 << QStringList{"20261218_101530.MP4", "A.MP4", "b-2.mov"} << 3;
    // The list ends at the first line end, so the entry after it makes no row. Such a reply still
    // counts as a list: the old rows go and the table ends up empty.
    QTest::newRow("list begins with CR")
        << QByteArray("var count=\"0\";\r\n") << QByteArray("\r\nsd/DCIM/100PELAG/A.MP4;")
        << QByteArray("0") << QStringList() << 0;
    // More names than counted, or fewer: information only for listed rows,
    // at most the count.
    QTest::newRow("count above the list")
        << QByteArray("var count=\"5\";\r\n") << listOf({"A.MP4", "B.MP4"}) << QByteArray("5")
        << QStringList{"A.MP4", "B.MP4"} << 2;
    // A count without a number still lets the list through, but allows no information requests.
    QTest::newRow("count not a number") << QByteArray("var count=\"x\";") << listOf({"A.MP4"})
                                        << QByteArray("x") << QStringList{"A.MP4"} << 0;
    // A count text cannot add a parameter to the list request.
    QTest::newRow("count with a query in it")
        << QByteArray("var count=\"2&-start=0 x\";") << listOf({"A.MP4", "B.MP4"})
        << QByteArray("2%26-start%3D0%20x") << QStringList{"A.MP4", "B.MP4"} << 2;
    // The count is larger than a 32-bit int can hold. The text goes into the URL unchanged, and
    // the two listed rows limit the information requests to two.
    QTest::newRow("count beyond int")
        << QByteArray("var count=\"99999999999\";") << listOf({"A.MP4", "B.MP4"})
        << QByteArray("99999999999") << QStringList{"A.MP4", "B.MP4"} << 2;
    // The semicolon alone completes an entry; the line end after the last one is not needed.
    QTest::newRow("last entry without CR") << QByteArray("var count=\"2\";")
                                           << QByteArray("sd/DCIM/100PELAG/A.MP4;"
                                                         "sd/DCIM/100PELAG/B.MP4;")
                                           << QByteArray("2") << QStringList{"A.MP4", "B.MP4"} << 2;
    // Without its semicolon the last entry is dropped, not shown as "B.M". The count says 2, yet
    // one row and one information request remain.
    QTest::newRow("entry cut short") << QByteArray("var count=\"2\";")
                                     << QByteArray("sd/DCIM/100PELAG/A.MP4;sd/DCIM/100PELAG/B.M")
                                     << QByteArray("2") << QStringList{"A.MP4"} << 1;
    QTest::newRow("29-character name")
        << QByteArray("var count=\"1\";") << listOf({QByteArray(25, 'n') + ".MP4"})
        << QByteArray("1") << QStringList{QString(25, 'n') + ".MP4"} << 1;
}

void tst_CardParsing::countAndList()
{
    QFETCH(QByteArray, countReply);
    QFETCH(QByteArray, listReply);
    QFETCH(QByteArray, countInUrl);
    QFETCH(QStringList, rows);
    QFETCH(int, infoRequests);

    // Captures by value, because the camera keeps the responder after this function has returned,
    // until the next init replaces it.
    camera.setResponder([=](const QByteArray& target) {
        if (target.startsWith(CountTarget)) {
            return ScriptedHttpPeer::ok(countReply);
        }
        if (target.startsWith(ListTarget)) {
            return ScriptedHttpPeer::ok(listReply);
        }
        return ScriptedHttpPeer::ok(InfoReply);
    });
    // Old rows are put in first, so the comparison of names also proves that a successful browse
    // replaces the table's contents.
    fillRows(window, {"OLD1.MP4", "OLD2.MP4", "OLD3.MP4"});
    QVERIFY2(CardWindow::browse(window), "the browse did not end");

    // In this order: count, list, then the information of each row in turn.
    QList<QByteArray> expected{CountTarget, ListTarget + countInUrl};
    for (int i = 0; i < infoRequests; ++i) {
        // Needs infoRequests to be no larger than the number of rows, which every data row above
        // keeps to.
        expected << InfoTarget + rows.at(i).toLatin1();
    }
    // Compares the complete record, so an extra, repeated or reordered request fails as well as a
    // missing one.
    QCOMPARE(camera.targets(), expected);
    QCOMPARE(rowNames(window), rows);
    QTableWidget* files = table(window);
    for (int row = 0; row < files->rowCount(); ++row) {
        const bool filled = files->item(row, 2) != nullptr;
        QVERIFY2(filled == (row < infoRequests), "information cells on the wrong rows");
        if (filled) {
            QCOMPARE(files->item(row, 2)->text(), QString("2KB"));
        }
    }
}

void tst_CardParsing::failedRequests_data()
{
    QTest::addColumn<QByteArray>("failing");
    QTest::addColumn<bool>("notFound"); // a 404 reply, else no reply at all
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<int>("requests");
    QTest::addColumn<QString>("status");

    const QStringList old{"OLD1.MP4", "OLD2.MP4"};
    const QStringList listed{"A.MP4", "B.MP4", "C.MP4"};
    // A failed count or list request leaves the table as it was, and says so.
    const QString silent = "The card was not read: the camera did not answer.";
    const QString notFound = "The card was not read: the camera answered with HTTP status 404.";
    // The number before the status text is the total of requests: 1 means the browse stopped after
    // the count, 2 that it stopped after the list.
    QTest::newRow("count, no answer") << CountTarget << false << old << 1 << silent;
    QTest::newRow("count, 404") << CountTarget << true << old << 1 << notFound;
    QTest::newRow("list, no answer") << ListTarget << false << old << 2 << silent;
    QTest::newRow("list, 404") << ListTarget << true << old << 2 << notFound;
    // A failed information request leaves its row with the name alone.
    QTest::newRow("info of B, no answer")
        << InfoTarget + "B.MP4" << false << listed << 5
        << "3 recordings on the card. The camera gave no details for 1 recording.";
    QTest::newRow("info of B, 404")
        << InfoTarget + "B.MP4" << true << listed << 5
        << "3 recordings on the card. The camera gave no details for 1 recording.";
}

void tst_CardParsing::failedRequests()
{
    QFETCH(QByteArray, failing);
    QFETCH(bool, notFound);
    QFETCH(QStringList, rows);
    QFETCH(int, requests);
    QFETCH(QString, status);

    camera.setResponder([=](const QByteArray& target) {
        // Tested before the ordinary answers, since the failing target may itself be the count or
        // the list, and the branches below would then answer it normally.
        if (target.startsWith(failing)) {
            return notFound ? ScriptedHttpPeer::reply(
                                  "HTTP/1.1 404 Not Found\r\nContent-Length: 9\r\n\r\nnot found")
                            : ScriptedHttpPeer::dropped();
        }
        if (target.startsWith(CountTarget)) {
            return ScriptedHttpPeer::ok("var count=\"3\";\r\n");
        }
        if (target.startsWith(ListTarget)) {
            return ScriptedHttpPeer::ok(listOf({"A.MP4", "B.MP4", "C.MP4"}));
        }
        return ScriptedHttpPeer::ok(InfoReply);
    });
    fillRows(window, {"OLD1.MP4", "OLD2.MP4"});
    QVERIFY2(CardWindow::browse(window), "the browse did not end");

    QCOMPARE(camera.targets().size(), requests);
    // Returns on a mismatch, so the loop below can index rows by table row without running past
    // its end.
    QCOMPARE(rowNames(window), rows);
    QTableWidget* files = table(window);
    for (int row = 0; row < files->rowCount(); ++row) {
        // The failing target ends with the name of the row it asks for, so only B.MP4 matches in
        // the information cases. Old rows were never asked for and have no cells either.
        const bool failed = failing.endsWith(rows.at(row).toLatin1());
        const bool old = rows.at(row).startsWith("OLD");
        QVERIFY2((files->item(row, 1) != nullptr) == !(failed || old),
                 "a row's information cells do not match its request");
    }
    QCOMPARE(CardWindow::status(window), status);
}

void tst_CardParsing::notACountOrList_data()
{
    QTest::addColumn<QByteArray>("countReply");
    QTest::addColumn<QByteArray>("listReply");
    QTest::addColumn<int>("requests");
    QTest::addColumn<QString>("status");

    const QByteArray count = "var count=\"2\";\r\n";
    // The list reply here is a valid one, so an expected total of 1 shows that the browse gave up
    // on the count and never asked for the list. The status text shows the line end as visible
    // backslash escapes.
    QTest::newRow("count: Error")
        << QByteArray("Error\r\n") << listOf({"A.MP4"}) << 1
        << "The card was not read: the camera answered \"Error\\r\\n\", which is not a file count.";
    QTest::newRow("count: no value")
        << QByteArray("nothing here\r\n") << listOf({"A.MP4"}) << 1
        << "The card was not read: the camera answered \"nothing here\\r\\n\", which is not a "
           "file count.";
    // The opening of the reply, up to and including the first quotation mark, takes 11 bytes,
    // which leaves room for 29 of the 40 digits. The limit counts the bytes received, not the
    // backslashes added when quoting.
    QTest::newRow("count: value too long")
        << QByteArray("var count=\"" + QByteArray(40, '1') + "\";") << listOf({"A.MP4"})
        << 1
        // Quoted up to 40 bytes.
        << "The card was not read: the camera answered \"var count=\\\"" + QString(29, '1') +
               "…\", which is not a file count.";
    QTest::newRow("count: empty") << QByteArray() << listOf({"A.MP4"}) << 1
                                  << "The card was not read: the camera sent an empty answer.";
    QTest::newRow("list: Error")
        << count << QByteArray("Error\r\n") << 2
        << "The card was not read: the camera answered \"Error\\r\\n\", which is not a file list.";
    QTest::newRow("list: empty") << count << QByteArray() << 2
                                 << "The card was not read: the camera sent an empty answer.";
}

// An answer that holds no count, or no list, is not taken for an empty card:
// the table keeps its rows and the status bar quotes the camera.
void tst_CardParsing::notACountOrList()
{
    QFETCH(QByteArray, countReply);
    QFETCH(QByteArray, listReply);
    QFETCH(int, requests);
    QFETCH(QString, status);

    camera.setResponder([=](const QByteArray& target) {
        if (target.startsWith(CountTarget)) {
            return ScriptedHttpPeer::ok(countReply);
        }
        if (target.startsWith(ListTarget)) {
            return ScriptedHttpPeer::ok(listReply);
        }
        return ScriptedHttpPeer::ok(InfoReply);
    });
    fillRows(window, {"OLD1.MP4", "OLD2.MP4"});
    QVERIFY2(CardWindow::browse(window), "the browse did not end");
    QCOMPARE(camera.targets().size(), requests);
    // The listed A.MP4 must not appear and the old names must still be there, in their order.
    QCOMPARE(rowNames(window), QStringList({"OLD1.MP4", "OLD2.MP4"}));
    QCOMPARE(CardWindow::status(window), status);
}

// Supplies main with the application object that widgets need. The moc output is included below
// because the class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(tst_CardParsing)
#include "tst_cardparsing.moc"
