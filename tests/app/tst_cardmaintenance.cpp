/*
 * Runs the real main window against an HTTP peer that answers from a script, and checks what
 * delete, delete all and format ask, send and show. Before each data row a new window is linked
 * and has browsed a card of ten files, and the peer's request log is cleared, so a test sees only
 * its own traffic. A test then changes the peer's answers or the download folder, sets up a
 * BoxAnswerer, clicks a button and waits for the requests to end. It compares the requests, the
 * boxes, the table rows and the status text. The expected texts hold literal counts and names that
 * follow from the ten files.
 */
#include "CardWindow.h"
#include "CardWords.h"
#include "DownloadFileThread.h"
#include "MainWindow.h"
#include "ManifestFixture.h"
#include "PlentyOfRoom.h"
#include "ScriptedHttpPeer.h"
#include "Settings.h"
#include "TestEnvironment.h"

#include <QColor>
#include <QComboBox>
#include <QPalette>
#include <QtTest>

using namespace CardWindow;

namespace {
// The exact reply that delete all and format accept, nine bytes with its CR LF. The hand-written
// replies below that declare Content-Length 9 rely on that length.
const QByteArray Success = "Success\r\n";

// The expected texts spell this number out ("10 of its 10", "5 more"), so changing it means
// rewriting the data rows as well. With ten files each name has a single digit, and name order
// equals number order.
constexpr int CardFiles = 10;
// The camera's time limit in the test of a silent camera.
constexpr int ShortIdleMs = 1500;

// F0.MP4 to F9.MP4, file i of 1000 + i bytes.
QString nameOf(int i)
{
    return QString("F%1.MP4").arg(i);
}

// Each file has its own size, so a mix-up of two files shows. F1 has 1001 bytes, which is also
// what F2 has when it is one byte short.
qint64 sizeOf(int i)
{
    return 1000 + i;
}

// The rows expected after a full browse, in the order in which the camera lists them.
QStringList namesOf(int count)
{
    QStringList names;
    for (int i = 0; i < count; ++i) {
        names << nameOf(i);
    }
    return names;
}

// The whole request target for one file. It serves both as the key that overrides the peer's
// answer and as the entry expected in its log, so the two must be built alike.
QByteArray deleteOf(int i)
{
    return DeleteTarget + nameOf(i).toLatin1();
}

// Content-Length 15 is the 13 characters of the body text plus CR LF. With another number the
// reply would be cut short or overlong, and the test would no longer be about the status.
ScriptedHttpPeer::Script status404()
{
    return ScriptedHttpPeer::reply(
        "HTTP/1.1 404 Not Found\r\nContent-Length: 15\r\n\r\n404 Not Found\r\n");
}

// The camera's answer to a delete, delete all or format request, as a data row names it.
enum class Answer
{
    Success,
    // The connection closes without a single byte of reply.
    Dropped,
    Reset,
    // The reply starts well but ends before its declared length.
    Cut,
    NotFound,
    Text, // a 200 with this body
    Raw,  // these bytes as the whole reply
};

// `text` matters for Text and Raw alone; the other kinds ignore it, so a caller may pass it
// regardless. Text leaves the switch and is served by the last line, so each path returns a
// script.
ScriptedHttpPeer::Script replyFor(Answer answer, const QByteArray& text)
{
    switch (answer) {
    case Answer::Success:
        return ScriptedHttpPeer::ok(Success);
    case Answer::Dropped:
        return ScriptedHttpPeer::dropped();
    case Answer::Reset:
        return {ScriptedHttpPeer::reset()};
    case Answer::Cut:
        // The header promises nine bytes and the body brings four, so the status is 200 but the
        // reply is never complete.
        return ScriptedHttpPeer::reply("HTTP/1.1 200 OK\r\nContent-Length: 9\r\n\r\nSucc");
    case Answer::NotFound:
        return status404();
    case Answer::Raw:
        // The bytes go out as they are, status line included, which lets a row send replies that
        // are not well-formed HTTP.
        return ScriptedHttpPeer::reply(text);
    case Answer::Text:
        break;
    }
    return ScriptedHttpPeer::ok(text);
}

// Files in the download folder: card file number and size on disk.
using Sizes = QMap<int, qint64>;

// The camera's date of every recording ("create" below), which a download
// gives its copy.
const QDateTime CameraDate(QDate(2026, 12, 18), QTime(10, 15, 30));

// Stands in for a finished download: `size` filler bytes with the camera's date. An existing file
// is replaced. A failed check leaves only this helper; Qt Test records the failure and the caller
// goes on.
void writeFile(const QString& path, qint64 size)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QVERIFY(file.write(QByteArray(int(size), 'x')) == size);
    // Flush before setting the time: bytes still in the buffer would be written on close and move
    // the modification time to now.
    QVERIFY(file.flush() && file.setFileTime(CameraDate, QFileDevice::FileModificationTime));
}
} // namespace

// Lets Answer and Sizes be columns of a data table, read back with QFETCH. The macro has to stand
// at global scope, outside the unnamed namespace. BoxAnswerer's own Answer is not declared here,
// so the tables carry it as an int.
Q_DECLARE_METATYPE(Answer)
Q_DECLARE_METATYPE(Sizes)

// Delete, delete all and format against a scripted camera: the question
// first, what is asked for and in which order, and what the table, the
// boxes and the status bar show afterwards, for answers and for failures.
class tst_CardMaintenance : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this once, and init and cleanup around each data row. A slot whose name ends in
    // _data supplies the rows for the slot of the same name.
    void initTestCase();
    void init();
    void cleanup();

    void question_data();
    void question();
    void questionCountsNotSafe_data();
    void questionCountsNotSafe();
    void freshReading_data();
    void freshReading();
    void freshReadingFails_data();
    void freshReadingFails();
    void deleteSelected_data();
    void deleteSelected();
    void outcomeKeepsNames();
    void silenceEndsTheRun();
    void cardWide_data();
    void cardWide();
    void chineseWindow_data();
    void chineseWindow();
    void nothingWithoutLink_data();
    void nothingWithoutLink();
    void nothingSelected_data();
    void nothingSelected();

private:
    // Serves the card of CardFiles files; delete requests of the listed
    // rows, delete all and format get `answer`.
    void serveCard(const QMap<QByteArray, ScriptedHttpPeer::Script>& answers = {});
    void browseCard();
    void select(const QList<int>& rows);
    void click(const QByteArray& buttonName);

    // One peer serves the whole run, because its port is written to the settings once. Its
    // responder and its log are per row: init sets the first and clears the second.
    ScriptedHttpPeer camera;
    // Owned by the test: created in init and deleted in cleanup, so no row inherits a selection, a
    // language or a table from the row before.
    MainWindow* window = nullptr;
};

void tst_CardMaintenance::initTestCase()
{
    // The tests empty the download folder and write settings, so they refuse to start outside the
    // isolated environment.
    QVERIFY2(TestEnvironment::isIsolated(), "tests must run under tests/isolate.sh");
    QVERIFY2(camera.listening(), "the scripted camera could not listen");
    TestEnvironment::writeLoopbackSettings({camera.port(), 9, 9});
    // Reads the port back through Settings, which shows that the value written just before is the
    // one in effect. It has to be there before init builds the first window.
    QCOMPARE(Settings::current().cameraPort, camera.port());
}

// The order matters: the folder is emptied and the card served before the window exists, the link
// must be up before the browse, and the log is cleared last.
void tst_CardMaintenance::init()
{
    // A copy left by an earlier row would count as downloaded and change the numbers in the
    // questions.
    QDir(dcimFolder()).removeRecursively();
    QVERIFY(QDir().mkpath(dcimFolder()));
    // Puts the default answers back after a row that installed its own responder.
    serveCard();
    TestEnvironment::startInEnglish();
    window = new MainWindow;
    PlentyOfRoom::give(window);
    QVERIFY2(showLinked(window), "the window must show and take the link report");
    browseCard();
    // Drops the requests of the browse above. Several tests compare the complete log, or its first
    // entry and its length.
    camera.clear();
}

void tst_CardMaintenance::cleanup()
{
    delete window;
    window = nullptr;
}

// Installs a responder that looks for an exact match in `answers` first, so that even the count or
// the list can be made to fail. After that come the count, the list and the information of a file,
// and whatever is left gets the success reply. The map is captured by value because the responder
// is called long after this function has returned.
void tst_CardMaintenance::serveCard(const QMap<QByteArray, ScriptedHttpPeer::Script>& answers)
{
    camera.setResponder([answers](const QByteArray& target) {
        if (answers.contains(target)) {
            return answers.value(target);
        }
        if (target == CountTarget) {
            return ScriptedHttpPeer::ok("var count=\"" + QByteArray::number(CardFiles) + "\";\r\n");
        }
        // Matched by its beginning, since the request carries the count after it: with ten files
        // it ends in "10".
        if (target.startsWith(ListTarget)) {
            QByteArray list;
            for (int i = 0; i < CardFiles; ++i) {
                // Each path ends in a semicolon, the last one too.
                list += "sd/DCIM/100PELAG/" + nameOf(i).toLatin1() + ";";
            }
            return ScriptedHttpPeer::ok(list + "\r\n");
        }
        if (target.startsWith(InfoTarget)) {
            // Gets the file number back from the name. The extra 1 steps over the "F": "F7.MP4"
            // leaves "7.MP4", and the part before the dot is 7, so the size sent is 1007.
            const int i = target.mid(InfoTarget.size() + 1).split('.').first().toInt();
            // The creation time is the moment held in CameraDate, so copies made by writeFile
            // agree with the card in date as well as in size.
            return ScriptedHttpPeer::ok("var create=\"20261218101530\";var size=\"" +
                                        QByteArray::number(sizeOf(i)) + "\";var time=\"1\";\r\n");
        }
        // Delete, delete all and format end here unless `answers` names them.
        return ScriptedHttpPeer::ok(Success);
    });
}

// Checks the table as well as the end of the browse, so that a test starts from ten known rows in
// card order.
void tst_CardMaintenance::browseCard()
{
    QVERIFY2(CardWindow::browse(window), "the browse did not end");
    QCOMPARE(rowNames(window), namesOf(CardFiles));
}

// Ctrl adds each row to the selection. It also toggles, so a row given twice would end up
// unselected, and the result is exact only when nothing was selected before.
void tst_CardMaintenance::select(const QList<int>& rows)
{
    for (const int row : rows) {
        clickRow(window, row, Qt::ControlModifier);
    }
}

// Clicks and waits until the camera's requests are over (and every box is
// answered).
void tst_CardMaintenance::click(const QByteArray& buttonName)
{
    // Where a box is expected, a BoxAnswerer must already exist here: a modal box opened by the
    // click waits until something answers it.
    button(window, buttonName.constData())->click();
    QVERIFY2(waitForCard(window), "the card's requests did not end");
}

// Three actions with two ways of not saying Yes make six rows. The delete text speaks of rows 3
// and 5, which the test selects, and names the lower row of the table first. The card-wide texts
// cover all ten files: five are named and 10 - 5 = 5 are "more".
void tst_CardMaintenance::question_data()
{
    QTest::addColumn<QByteArray>("buttonName");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("answer");

    const struct
    {
        const char* tag;
        QByteArray button;
        QString title;
        QString text;
    } actions[] = {
        {"delete", "pushButtonDeleteFile", "Delete File",
         "Delete the 2 selected recordings? 2 of them are not safe yet: F5.MP4, F3.MP4."},
        {"delete all", "pushButtonDeleteAllFiles", "Delete All Files",
         "10 of its 10 recordings are not safe yet: F0.MP4, F1.MP4, F2.MP4, F3.MP4, F4.MP4 and 5 "
         "more. Delete all files anyway?"},
        {"format", "pushButtonFormatCard", "Format Card",
         "10 of its 10 recordings are not safe yet: F0.MP4, F1.MP4, F2.MP4, F3.MP4, F4.MP4 and 5 "
         "more. Format anyway?"},
    };
    for (const auto& action : actions) {
        QTest::newRow(QByteArray(action.tag) + ", No")
            << action.button << action.title << action.text << int(BoxAnswerer::No);
        // Escape closes the box without a button being clicked and must have the same effect as
        // No.
        QTest::newRow(QByteArray(action.tag) + ", Escape")
            << action.button << action.title << action.text << int(BoxAnswerer::Escape);
    }
}

// Every action asks first, Yes or No with No the default and the Escape
// answer; anything but Yes sends nothing that changes the card, and the
// table stays. Delete All and Format read the card before they ask.
void tst_CardMaintenance::question()
{
    QFETCH(QByteArray, buttonName);
    QFETCH(QString, title);
    QFETCH(QString, text);
    QFETCH(int, answer);

    // Only the delete looks at the selection; the questions of delete all and format still count
    // all ten files.
    select({3, 5});
    BoxAnswerer boxes(window, BoxAnswerer::Answer(answer));
    click(buttonName);

    // `seen` holds questions and messages alike, so one entry also means that no further box
    // followed the refusal.
    QCOMPARE(boxes.seen.size(), 1);
    const BoxAnswerer::Seen& box = boxes.seen.first();
    QCOMPARE(box.icon, QMessageBox::Question);
    QCOMPARE(box.title, title);
    QCOMPARE(box.text, text);
    QCOMPARE(box.buttons, QMessageBox::Yes | QMessageBox::No);
    QCOMPARE(box.defaultButton, QMessageBox::No);
    QCOMPARE(box.escapeButton, QMessageBox::No);
    // The order is part of the check: No stands before Yes.
    QCOMPARE(box.buttonTexts, QStringList({"&No", "&Yes"}));
    QCOMPARE(box.parent, window);

    // The log need not be empty, because delete all and format read the card before asking. Each
    // request is therefore checked for its kind.
    for (const QByteArray& target : camera.targets()) {
        QVERIFY2(!target.startsWith(DeleteTarget) && target != DeleteAllTarget &&
                     target != FormatTarget,
                 "a request that changes the card went out although the answer was not Yes");
    }
    QCOMPARE(rowNames(window), namesOf(CardFiles));
}

// Each row gives the files on disk, the selected rows and the two questions that must follow. The
// delete question counts within the selection, the format question within the whole card, so one
// set of files tests both counts.
void tst_CardMaintenance::questionCountsNotSafe_data()
{
    QTest::addColumn<Sizes>("downloaded"); // file, size on disk
    QTest::addColumn<QList<int>>("selected");
    QTest::addColumn<QString>("deleteText");
    QTest::addColumn<QString>("formatText");

    // Starts from a complete download; the later rows take files away from it.
    Sizes everything;
    for (int i = 0; i < CardFiles; ++i) {
        everything[i] = sizeOf(i);
    }
    Sizes allButOne = everything;
    allButOne.remove(4);

    // A single selected recording has its own wording, without a number or a name.
    QTest::newRow("nothing downloaded, one selected")
        << Sizes{} << QList<int>{2} << "Delete the selected recording? It is not safe yet."
        << "10 of its 10 recordings are not safe yet: F0.MP4, F1.MP4, F2.MP4, F3.MP4, F4.MP4 "
           "and 5 more. Format anyway?";
    // The camera's exact size counts: a file one byte short is not the recording.
    QTest::newRow("one exact, one a byte short")
        << Sizes{{1, sizeOf(1)}, {2, sizeOf(2) - 1}} << QList<int>{1, 2}
        << "Delete the 2 selected recordings? 1 of them is not safe yet: F2.MP4."
        << "9 of its 10 recordings are not safe yet: F0.MP4, F2.MP4, F3.MP4, F4.MP4, F5.MP4 "
           "and 4 more. Format anyway?";
    // F7 alone is on disk, so 10 - 1 = 9 are left: F0 to F4 are named and 4 are "more". F7 is
    // absent from the names because it is verified.
    QTest::newRow("the selected one downloaded")
        << Sizes{{7, sizeOf(7)}} << QList<int>{7}
        << "Delete the selected recording? It is safe: verified in the download folder."
        << "9 of its 10 recordings are not safe yet: F0.MP4, F1.MP4, F2.MP4, F3.MP4, F4.MP4 "
           "and 4 more. Format anyway?";
    // Only F4 is missing. It is one of the three selected and one of the ten on the card, so both
    // questions use the singular "is".
    QTest::newRow("all but one")
        << allButOne << QList<int>{0, 4, 9}
        << "Delete the 3 selected recordings? 1 of them is not safe yet: F4.MP4."
        << "1 of its 10 recordings is not safe yet: F4.MP4. Format anyway?";
    // Five names, none counted as more.
    Sizes allButFive = everything;
    // Removing the even numbers leaves exactly five to name, the most that a question lists, so
    // the text must end without "and 0 more".
    for (const int i : {0, 2, 4, 6, 8}) {
        allButFive.remove(i);
    }
    // Of the selected 8, 6 and 1 only F1 is on disk. The delete question names F8 before F6, from
    // the bottom of the table up, while the format question runs from the top down.
    QTest::newRow("all but five")
        << allButFive << QList<int>{8, 6, 1}
        << "Delete the 3 selected recordings? 2 of them are not safe yet: F8.MP4, F6.MP4."
        << "5 of its 10 recordings are not safe yet: F0.MP4, F2.MP4, F4.MP4, F6.MP4, F8.MP4. "
           "Format anyway?";
    // With nothing missing both questions change their wording, and the card-wide one drops
    // "anyway".
    QTest::newRow("everything")
        << everything << QList<int>{3, 8}
        << "Delete the 2 selected recordings? All of them are safe: verified in the download "
           "folder."
        << "All 10 recordings are safe: verified in the download folder. Format the card?";
}

// The question says how many of the recordings it would remove are not safe
// yet, and names them: safe is a file of the name with the camera's size in
// the download folder.
void tst_CardMaintenance::questionCountsNotSafe()
{
    QFETCH(Sizes, downloaded);
    QFETCH(QList<int>, selected);
    QFETCH(QString, deleteText);
    QFETCH(QString, formatText);

    QStringList stored;
    for (auto it = downloaded.begin(); it != downloaded.end(); ++it) {
        writeFile(dcimFolder() + nameOf(it.key()), it.value());
        // The file that is one byte short is recorded too, so a missing record cannot be the
        // reason why it is counted.
        stored << nameOf(it.key());
    }
    // Downloaded: recorded as the download records what it stores.
    QVERIFY2(stored.isEmpty() || ManifestFixture::record(dcimFolder(), stored),
             "the download's manifest could not be written");
    // A file of the right size elsewhere on the desktop does not count.
    writeFile(dcimFolder() + "../" + nameOf(5), sizeOf(5));
    select(selected);
    // Answering No leaves the card and the selection alone, so a second question can be asked in
    // the same window.
    BoxAnswerer boxes(window, BoxAnswerer::No);
    click("pushButtonDeleteFile");
    click("pushButtonFormatCard");

    // The positions follow the two clicks: the delete question is at 0, the format question at 1.
    QCOMPARE(boxes.questions().size(), 2);
    QCOMPARE(boxes.questions().at(0).text, deleteText);
    QCOMPARE(boxes.questions().at(1).text, formatText);
}

// `target` is the request that Yes would send; the No rows use it to check that it stayed away.
void tst_CardMaintenance::freshReading_data()
{
    QTest::addColumn<QByteArray>("buttonName");
    QTest::addColumn<QByteArray>("target");
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("question");

    QTest::newRow("format, No")
        << QByteArray("pushButtonFormatCard") << FormatTarget << int(BoxAnswerer::No)
        << "1 of its 11 recordings is not safe yet: F10.MP4. Format anyway?";
    QTest::newRow("delete all, No")
        << QByteArray("pushButtonDeleteAllFiles") << DeleteAllTarget << int(BoxAnswerer::No)
        << "1 of its 11 recordings is not safe yet: F10.MP4. Delete all files anyway?";
    QTest::newRow("format, Yes")
        << QByteArray("pushButtonFormatCard") << FormatTarget << int(BoxAnswerer::Yes)
        << "1 of its 11 recordings is not safe yet: F10.MP4. Format anyway?";
}

// The card gained a recording since the last browse, and the others are all
// downloaded: the question is asked of what the card holds now, names the new
// one, and the table shows the fresh reading behind the box. Only Yes sends
// the card-wide request, after the reading.
void tst_CardMaintenance::freshReading()
{
    QFETCH(QByteArray, buttonName);
    QFETCH(QByteArray, target);
    QFETCH(int, answer);
    QFETCH(QString, question);

    // Copies F0 to F9 only. F10, which the peer is about to add, is the one recording without a
    // copy, hence "1 of its 11".
    for (int i = 0; i < CardFiles; ++i) {
        writeFile(dcimFolder() + nameOf(i), sizeOf(i));
    }
    QVERIFY2(ManifestFixture::record(dcimFolder()), "the download's manifest could not be written");
    const int grown = CardFiles + 1;
    // Replaces the responder after init has browsed, so the window still shows ten rows while the
    // camera now reports eleven.
    camera.setResponder([grown](const QByteArray& request) {
        if (request == CountTarget) {
            return ScriptedHttpPeer::ok("var count=\"" + QByteArray::number(grown) + "\";\r\n");
        }
        if (request.startsWith(ListTarget)) {
            QByteArray list;
            for (int i = 0; i < grown; ++i) {
                list += "sd/DCIM/100PELAG/" + nameOf(i).toLatin1() + ";";
            }
            return ScriptedHttpPeer::ok(list + "\r\n");
        }
        if (request.startsWith(InfoTarget)) {
            // Taking everything up to the dot handles two digits as well: "F10.MP4" gives 10.
            const int i = request.mid(InfoTarget.size() + 1).split('.').first().toInt();
            return ScriptedHttpPeer::ok("var create=\"20261218101530\";var size=\"" +
                                        QByteArray::number(sizeOf(i)) + "\";var time=\"1\";\r\n");
        }
        return ScriptedHttpPeer::ok(Success);
    });
    BoxAnswerer boxes(window, BoxAnswerer::Answer(answer));
    click(buttonName);

    QCOMPARE(boxes.questions().size(), 1);
    QCOMPARE(boxes.questions().first().text, question);
    // `rows` is the table's row count at the time the box was up, so 11 shows that the table was
    // refreshed before the answer was given.
    QVERIFY2(boxes.questions().first().rows == grown,
             "the table did not show the fresh reading behind the question");
    const QList<QByteArray> targets = camera.targets();
    QVERIFY2(!targets.isEmpty() && targets.first() == CountTarget,
             "the card was not read before the question");
    // The reading takes one count, one list and 11 information requests, 13 in all, which is
    // `grown` + 2. Yes adds the card-wide request and makes it 14.
    QCOMPARE(targets.size(), grown + (answer == BoxAnswerer::Yes ? 3 : 2));
    QCOMPARE(targets.count(target), answer == BoxAnswerer::Yes ? 1 : 0);
    if (answer == BoxAnswerer::Yes) {
        QCOMPARE(targets.last(), target);
        // The success reply has emptied the table, the new recording included.
        QCOMPARE(rowNames(window), QStringList());
    } else {
        QCOMPARE(rowNames(window).size(), grown);
        // The table keeps the camera's order: F10 is last, whereas sorting by text would put it
        // right after F1.
        QCOMPARE(rowNames(window).last(), nameOf(CardFiles));
    }
}

// Breaks the reading at its first step, the count, and at its second, the list, with a different
// kind of failure each time.
void tst_CardMaintenance::freshReadingFails_data()
{
    QTest::addColumn<QByteArray>("buttonName");
    QTest::addColumn<QByteArray>("failing");
    QTest::addColumn<Answer>("failure");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("message");

    // The responder matches overrides by the whole target, so the key needs the count at its end,
    // just as the window sends it.
    const QByteArray list = ListTarget + QByteArray::number(CardFiles);
    QTest::newRow("format, count 404")
        << QByteArray("pushButtonFormatCard") << CountTarget << Answer::NotFound << "Format Card"
        << "The card was not formatted: the camera answered with HTTP status 404.";
    QTest::newRow("format, list dropped")
        << QByteArray("pushButtonFormatCard") << list << Answer::Dropped << "Format Card"
        << "The card was not formatted: the camera did not answer.";
    QTest::newRow("delete all, count says Error")
        << QByteArray("pushButtonDeleteAllFiles") << CountTarget << Answer::Text
        << "Delete All Files"
        << "The files on the card were not deleted: the camera answered "
           "\"Error\\r\\n\", which is not a file count.";
}

// When the card cannot be read first, nothing is asked and nothing is sent:
// the failure is said in red and in a warning.
void tst_CardMaintenance::freshReadingFails()
{
    QFETCH(QByteArray, buttonName);
    QFETCH(QByteArray, failing);
    QFETCH(Answer, failure);
    QFETCH(QString, title);
    QFETCH(QString, message);

    // Only the one target fails. The text is used by the Text row and ignored by the other two.
    serveCard({{failing, replyFor(failure, "Error\r\n")}});
    // Yes on purpose: if a question came after all, it would be accepted, and the request that
    // changes the card would show in the log.
    BoxAnswerer boxes(window, BoxAnswerer::Yes);
    click(buttonName);

    QVERIFY2(boxes.questions().isEmpty(), "a question came although the card was not read");
    // Requests for file information are not allowed either: the reading must stop at the step that
    // failed.
    for (const QByteArray& target : camera.targets()) {
        QVERIFY2(target == CountTarget || target.startsWith(ListTarget),
                 qPrintable("sent after a failed reading: " + target));
    }
    QCOMPARE(boxes.messages().size(), 1);
    QCOMPARE(boxes.messages().first().icon, QMessageBox::Warning);
    QCOMPARE(boxes.messages().first().title, title);
    QCOMPARE(boxes.messages().first().text, message);
    QCOMPARE(status(window), message);
    QCOMPARE(window->statusBar()->palette().color(QPalette::WindowText), QColor("red"));
    // The buttons are off while requests run, so a path that ends early has to turn them on again.
    QVERIFY2(button(window, buttonName.constData())->isEnabled() &&
                 button(window, "pushButtonEnterTFcard")->isEnabled(),
             "the card buttons stay disabled after the failed reading");
}

// `failing` lists the files that get the answer in `failure`, `order` the delete requests
// expected, and `left` the rows that stay. Whatever order the rows are clicked in, requests go
// from the highest row down, so removing one leaves the numbers of the rows still to come
// unchanged: 6, 1, 4 is sent as 6, 4, 1.
void tst_CardMaintenance::deleteSelected_data()
{
    QTest::addColumn<QList<int>>("selected");
    QTest::addColumn<QList<int>>("failing");
    QTest::addColumn<Answer>("failure");
    QTest::addColumn<QByteArray>("failureText");
    QTest::addColumn<QList<int>>("order");
    QTest::addColumn<QList<int>>("left");
    QTest::addColumn<QString>("outcome");

    QTest::newRow("rows 3 and 8") << QList<int>{3, 8} << QList<int>{} << Answer::Success
                                  << QByteArray() << QList<int>{8, 3}
                                  << QList<int>{0, 1, 2, 4, 5, 6, 7, 9} << "Deleted 2 recordings.";
    QTest::newRow("one row") << QList<int>{0} << QList<int>{} << Answer::Success << QByteArray()
                             << QList<int>{0} << QList<int>{1, 2, 3, 4, 5, 6, 7, 8, 9}
                             << "Deleted 1 recording.";
    // A file the camera did not delete keeps its row; the run goes on.
    QTest::newRow("middle of three: 404")
        << QList<int>{6, 1, 4} << QList<int>{4} << Answer::NotFound << QByteArray()
        << QList<int>{6, 4, 1} << QList<int>{0, 2, 3, 4, 5, 7, 8, 9}
        << "Deleted 2 of 3 recordings. Not deleted: F4.MP4 (the camera answered with HTTP "
           "status 404).";
    // A delete counts by its request: any complete 2xx reply, whatever its body.
    QTest::newRow("only file: a 200 saying Error")
        << QList<int>{5} << QList<int>{5} << Answer::Text << QByteArray("Error\r\n")
        << QList<int>{5} << QList<int>{0, 1, 2, 3, 4, 6, 7, 8, 9} << "Deleted 1 recording.";
    // The body lacks the line end that delete all and format insist on; for a single delete that
    // makes no difference.
    QTest::newRow("Success without CR LF")
        << QList<int>{2, 7} << QList<int>{2} << Answer::Text << QByteArray("Success")
        << QList<int>{7, 2} << QList<int>{0, 1, 3, 4, 5, 6, 8, 9} << "Deleted 2 recordings.";
    // Both files get a 200 with no body at all, and both rows go.
    QTest::newRow("empty 200 answers")
        << QList<int>{0, 9} << QList<int>{0, 9} << Answer::Text << QByteArray() << QList<int>{9, 0}
        << QList<int>{1, 2, 3, 4, 5, 6, 7, 8} << "Deleted 2 recordings.";
    // A connection refused, reset or cut for one file: the run goes on.
    QTest::newRow("middle of three: closed without a reply")
        << QList<int>{6, 1, 4} << QList<int>{4} << Answer::Dropped << QByteArray()
        << QList<int>{6, 4, 1} << QList<int>{0, 2, 3, 4, 5, 7, 8, 9}
        << "Deleted 2 of 3 recordings. Not deleted: F4.MP4 (the camera did not answer).";
    QTest::newRow("middle of three: reset")
        << QList<int>{6, 1, 4} << QList<int>{4} << Answer::Reset << QByteArray()
        << QList<int>{6, 4, 1} << QList<int>{0, 2, 3, 4, 5, 7, 8, 9}
        << "Deleted 2 of 3 recordings. Not deleted: F4.MP4 (the camera did not answer).";
    // F8 is asked for first and its reply breaks off, so its row stays, although the camera did
    // send a status of 200. F3 is still asked for and removed.
    QTest::newRow("first of two: reply cut short")
        << QList<int>{3, 8} << QList<int>{8} << Answer::Cut << QByteArray() << QList<int>{8, 3}
        << QList<int>{0, 1, 2, 4, 5, 6, 7, 8, 9}
        << "Deleted 1 of 2 recordings. Not deleted: F8.MP4 (the camera did not answer).";
    // All seven keep their rows. The message names the first five in the order they were sent, F6
    // to F2, and counts 7 - 5 = 2 more.
    QTest::newRow("seven fail: five named")
        << QList<int>{0, 1, 2, 3, 4, 5, 6} << QList<int>{0, 1, 2, 3, 4, 5, 6} << Answer::NotFound
        << QByteArray() << QList<int>{6, 5, 4, 3, 2, 1, 0}
        << QList<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}
        << "Deleted 0 of 7 recordings. Not deleted: F6.MP4 (the camera answered with HTTP status "
           "404), F5.MP4 (the camera answered with HTTP status 404), F4.MP4 (the camera answered "
           "with HTTP status 404), F3.MP4 (the camera answered with HTTP status 404), F2.MP4 (the "
           "camera answered with HTTP status 404) and 2 more.";
}

// A card name is said as it is, whatever it holds: "%2" in a name is no
// place for the count of the names left out.
void tst_CardMaintenance::outcomeKeepsNames()
{
    // Calls the wording function directly; the window and the camera play no part here.
    QStringList names;
    QList<CameraFault> failures;
    for (int i = 0; i < 7; ++i) {
        // arg() replaces the lowest-numbered marker, so %1 becomes the number and %2 stays in the
        // name: the first one is "F%2-0.MP4".
        names << QString("F%2-%1.MP4").arg(i);
        CameraFault fault;
        fault.kind = CameraFault::NoConnection;
        failures << fault;
    }
    // Seven failures out of seven, two more than are named, so the text needs its "and 2 more"
    // part. Filling in that count after the names would also replace the "%2" inside them.
    const QString said = CardWords::deleteOutcome(7, names, failures);
    QVERIFY2(said.contains("F%2-0.MP4") && said.contains("F%2-4.MP4"), qPrintable(said));
    QVERIFY2(said.endsWith(" and 2 more."), qPrintable(said));
}

void tst_CardMaintenance::deleteSelected()
{
    QFETCH(QList<int>, selected);
    QFETCH(QList<int>, failing); // the files that get `failure`, the others success
    QFETCH(Answer, failure);
    QFETCH(QByteArray, failureText);
    QFETCH(QList<int>, order);
    QFETCH(QList<int>, left);
    QFETCH(QString, outcome);

    QMap<QByteArray, ScriptedHttpPeer::Script> answers;
    for (const int i : failing) {
        // Files that are not in `failing` have no entry here and get the success reply from
        // serveCard.
        answers[deleteOf(i)] = replyFor(failure, failureText);
    }
    serveCard(answers);
    select(selected);
    BoxAnswerer boxes(window, BoxAnswerer::Yes);
    click("pushButtonDeleteFile");

    QList<QByteArray> expected;
    for (const int i : order) {
        expected << deleteOf(i);
    }
    // Compares the whole log: this fixes the order, and it also shows that a delete of selected
    // rows does not read the card again.
    QCOMPARE(camera.targets(), expected);
    QStringList expectedRows;
    for (const int i : left) {
        expectedRows << nameOf(i);
    }
    QCOMPARE(rowNames(window), expectedRows);
    QCOMPARE(status(window), outcome);
    // A failure is also a warning; a complete run shows no box beyond its question.
    QCOMPARE(boxes.questions().size(), 1);
    // Whether a warning is due is taken from the rows that stay, not from `failing`: some rows
    // list a file there whose 200 still counts as deleted, such as the one saying Error.
    bool anyKept = false;
    for (const int i : selected) {
        anyKept = anyKept || left.contains(i);
    }
    if (!anyKept) {
        QVERIFY2(boxes.messages().isEmpty(), "a box came after a delete that went through");
    } else {
        QCOMPARE(boxes.messages().size(), 1);
        QCOMPARE(boxes.messages().first().icon, QMessageBox::Warning);
        QCOMPARE(boxes.messages().first().title, QString("Delete File"));
        QCOMPARE(boxes.messages().first().text, outcome);
    }
    QVERIFY2(button(window, "pushButtonDeleteFile")->isEnabled(),
             "the delete button stays disabled after the run");
}

// A camera that says nothing for the whole time limit would make each of
// the rest wait as long for nothing: the files after it are not asked for,
// and the message says so.
void tst_CardMaintenance::silenceEndsTheRun()
{
    // F5 alone stays silent. With rows 2, 5 and 8 selected it is second in turn, so there is one
    // file before it and one after it.
    serveCard({{deleteOf(5), {ScriptedHttpPeer::silent()}}});
    select({2, 5, 8});
    BoxAnswerer boxes(window, BoxAnswerer::Yes);
    // Shortens the wait before the click; otherwise the test would sit out the window's usual
    // limit.
    QVERIFY2(setIdleLimit(window, ShortIdleMs), "the window has no camera client");
    click("pushButtonDeleteFile");
    QVERIFY(setIdleLimit(window, 0));

    // F2 is missing from the log because the run stopped at F5.
    QCOMPARE(camera.targets(), QList<QByteArray>({deleteOf(8), deleteOf(5)}));
    QCOMPARE(rowNames(window), QStringList({nameOf(0), nameOf(1), nameOf(2), nameOf(3), nameOf(4),
                                            nameOf(5), nameOf(6), nameOf(7), nameOf(9)}));
    // Two files are kept for different reasons: F5 was asked for and got no answer, F2 was never
    // sent.
    const QString outcome = "Deleted 1 of 3 recordings. Not deleted: F5.MP4 (the camera did "
                            "not answer), F2.MP4 (not sent, the camera had stopped answering).";
    QCOMPARE(status(window), outcome);
    QCOMPARE(boxes.messages().size(), 1);
    QCOMPARE(boxes.messages().first().text, outcome);
}

// Runs the same set of replies through delete all and format. The row with a zero byte passes its
// length, 19, because a QByteArray built from a plain C string would end at that byte and hold
// only the success reply.
void tst_CardMaintenance::cardWide_data()
{
    QTest::addColumn<QByteArray>("buttonName");
    QTest::addColumn<QByteArray>("target");
    QTest::addColumn<Answer>("answer");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("message");

    // `failed` keeps a %1 for the reason, which each row below fills in; `done` is complete as it
    // stands.
    const struct
    {
        const char* tag;
        QByteArray button;
        QByteArray target;
        QString operation;
        QString done;
        QString failed;
    } operations[] = {
        {"delete all", "pushButtonDeleteAllFiles", DeleteAllTarget, "Delete All Files",
         "All files on the card have been deleted.", "The files on the card were not deleted: %1."},
        {"format", "pushButtonFormatCard", FormatTarget, "Format Card",
         "The card has been formatted.", "The card was not formatted: %1."},
    };
    for (const auto& op : operations) {
        const QByteArray tag(op.tag);
        // The success box has the general title "Message", while failures carry the name of the
        // operation.
        QTest::newRow(tag + ", success")
            << op.button << op.target << Answer::Success << QByteArray() << "Message" << op.done;
        // Anything but the exact success reply is a failure, said with its
        // reason; the answer is quoted byte for byte, so that one that only
        // begins like the success reply never reads as it.
        QTest::newRow(tag + ", no CR LF")
            << op.button << op.target << Answer::Text << QByteArray("Success") << op.operation
            << op.failed.arg("the camera answered \"Success\", which is not the success reply");
        // The first nine bytes are the success reply, so a comparison of the beginning alone would
        // accept this.
        QTest::newRow(tag + ", more after it")
            << op.button << op.target << Answer::Text << QByteArray("Success\r\nSuccess\r\n")
            << op.operation
            << op.failed.arg("the camera answered \"Success\\r\\nSuccess\\r\\n\", which is not "
                             "the success reply");
        QTest::newRow(tag + ", Error")
            << op.button << op.target << Answer::Text << QByteArray("Error\r\n") << op.operation
            << op.failed.arg("the camera answered \"Error\\r\\n\", which is not the success reply");
        // An empty body has its own wording, since there is nothing to quote.
        QTest::newRow(tag + ", empty")
            << op.button << op.target << Answer::Text << QByteArray() << op.operation
            << op.failed.arg("the camera sent an empty answer");
        QTest::newRow(tag + ", 404")
            << op.button << op.target << Answer::NotFound << QByteArray() << op.operation
            << op.failed.arg("the camera answered with HTTP status 404");
        QTest::newRow(tag + ", no answer")
            << op.button << op.target << Answer::Dropped << QByteArray() << op.operation
            << op.failed.arg("the camera did not answer");
        // Replies that only look like the success reply: compared by their
        // length, read by their status code, framed by chunk sizes that parse.
        QTest::newRow(tag + ", success text, a zero byte and more")
            << op.button << op.target << Answer::Text << QByteArray("Success\r\n\0more text", 19)
            << op.operation
            << op.failed.arg("the camera answered \"Success\\r\\n\\0more text\", which is not the "
                             "success reply");
        // The body is exactly the success reply, so only the status code can make this a failure.
        // The status line ends right after the code, without a space or a reason.
        QTest::newRow(tag + ", 500 without a reason")
            << op.button << op.target << Answer::Raw
            << QByteArray("HTTP/1.1 500\r\nContent-Length: 9\r\n\r\nSuccess\r\n") << op.operation
            << op.failed.arg("the camera answered with HTTP status 500");
        // As above, but a tab follows the code instead of a space; the status must still be read
        // as 500.
        QTest::newRow(tag + ", 500 and a tab")
            << op.button << op.target << Answer::Raw
            << QByteArray("HTTP/1.1 500\tInternal\r\nContent-Length: 9\r\n\r\nSuccess\r\n")
            << op.operation << op.failed.arg("the camera answered with HTTP status 500");
        // The camera answered, in a form that cannot be read: said as such,
        // not as silence.
        QTest::newRow(tag + ", chunk size too large")
            << op.button << op.target << Answer::Raw
            << QByteArray("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nFFFFFFFFFF\r\n"
                          "9\r\nSuccess\r\n\r\n0\r\n\r\n")
            << op.operation
            << op.failed.arg(
                   "the camera's reply could not be read (a chunk size that cannot be read)");
        // The success text arrives without any HTTP around it. It must be reported as unreadable,
        // neither as success nor as silence.
        QTest::newRow(tag + ", no status line")
            << op.button << op.target << Answer::Raw << QByteArray("Success\r\n\r\n")
            << op.operation
            << op.failed.arg("the camera's reply could not be read (no status line)");
    }
}

// Only the success reply empties the table, before its box shows; any other
// reply keeps the table and warns, naming the operation and the reason.
void tst_CardMaintenance::cardWide()
{
    QFETCH(QByteArray, buttonName);
    QFETCH(QByteArray, target);
    QFETCH(Answer, answer);
    QFETCH(QByteArray, text);
    QFETCH(QString, title);
    QFETCH(QString, message);

    // Only the card-wide request gets the answer under test; the reading before it succeeds, so
    // the question comes and is answered with Yes.
    serveCard({{target, replyFor(answer, text)}});
    BoxAnswerer boxes(window, BoxAnswerer::Yes);
    click(buttonName);

    // The fresh reading (count, list, each name's information), then the request.
    const QList<QByteArray> targets = camera.targets();
    // One count, one list, ten information requests and the card-wide request make 13.
    QCOMPARE(targets.size(), CardFiles + 3);
    QCOMPARE(targets.first(), CountTarget);
    QCOMPARE(targets.last(), target);
    QCOMPARE(boxes.messages().size(), 1);
    const BoxAnswerer::Seen box = boxes.messages().first();
    const bool success = answer == Answer::Success;
    QCOMPARE(box.icon, success ? QMessageBox::Information : QMessageBox::Warning);
    QCOMPARE(box.title, title);
    QCOMPARE(box.text, message);
    QCOMPARE(box.parent, window);
    QCOMPARE(box.buttonTexts, QStringList{"OK"});
    // Looks at the table as it was while the box was up, which the check of the rows after the
    // click cannot show.
    QVERIFY2(box.rows == (success ? 0 : CardFiles),
             success ? "the deleted rows still showed behind the box"
                     : "the table changed although the camera did not confirm");
    QCOMPARE(rowNames(window), success ? QStringList() : namesOf(CardFiles));
    QCOMPARE(status(window), message);
}

// Nothing is downloaded here, so both questions count ten of ten, name five and leave five, as in
// the English window.
void tst_CardMaintenance::chineseWindow_data()
{
    QTest::addColumn<QByteArray>("buttonName");
    QTest::addColumn<QString>("questionTitle");
    QTest::addColumn<QString>("question");
    QTest::addColumn<QString>("text");

    QTest::newRow("delete all")
        << QByteArray("pushButtonDeleteAllFiles") << QString::fromUtf8("删除卡内所有文件")
        << QString::fromUtf8("卡内 10 个文件中有 10 个尚未安全保存：F0.MP4、F1.MP4、"
                             "F2.MP4、F3.MP4、F4.MP4等，另有 5 个。仍要删除卡内所有文件吗？")
        << QString::fromUtf8("已删除卡内所有文件");
    QTest::newRow("format") << QByteArray("pushButtonFormatCard") << QString::fromUtf8("格式化卡")
                            << QString::fromUtf8("卡内 10 个文件中有 10 个尚未安全保存：F0.MP4、"
                                                 "F1.MP4、F2.MP4、F3.MP4、F4.MP4等，另有 5 个。"
                                                 "仍要格式化卡吗？")
                            << QString::fromUtf8("格式化卡成功");
}

// In the Chinese window the question is Chinese, and the success boxes keep
// their titles and texts exactly.
void tst_CardMaintenance::chineseWindow()
{
    QFETCH(QByteArray, buttonName);
    QFETCH(QString, questionTitle);
    QFETCH(QString, question);
    QFETCH(QString, text);

    auto* combo = window->findChild<QComboBox*>("comboBox");
    // Switches the language of a window that has already browsed in English, so the texts must
    // follow a change made while it runs.
    combo->setCurrentIndex(combo->findText("Chinese"));
    BoxAnswerer boxes(window, BoxAnswerer::Yes);
    click(buttonName);

    QCOMPARE(boxes.questions().size(), 1);
    QCOMPARE(boxes.questions().first().title, questionTitle);
    QCOMPARE(boxes.questions().first().text, question);
    // The translated buttons keep the order of the English ones, No before Yes.
    QCOMPARE(boxes.questions().first().buttonTexts,
             QStringList({QString::fromUtf8("否(&N)"), QString::fromUtf8("是(&Y)")}));
    QCOMPARE(boxes.messages().size(), 1);
    QCOMPARE(boxes.messages().first().title, QString::fromUtf8("单击消息"));
    QCOMPARE(boxes.messages().first().text, text);
    QCOMPARE(boxes.messages().first().buttonTexts, QStringList{QString::fromUtf8("确定")});
}

// Covers the download button as well, since it needs the link just as the three actions that
// change the card do.
void tst_CardMaintenance::nothingWithoutLink_data()
{
    QTest::addColumn<QByteArray>("buttonName");
    QTest::newRow("delete") << QByteArray("pushButtonDeleteFile");
    QTest::newRow("delete all") << QByteArray("pushButtonDeleteAllFiles");
    QTest::newRow("format") << QByteArray("pushButtonFormatCard");
    QTest::newRow("download") << QByteArray("pushButtonDownloadFile");
}

// Without the link nothing is asked and nothing is sent, and the status bar
// says why the click did nothing.
void tst_CardMaintenance::nothingWithoutLink()
{
    QFETCH(QByteArray, buttonName);

    // Rows are selected first, so the missing link is the only reason left for nothing to happen.
    select({1, 2});
    QVERIFY(setLinked(window, false));
    BoxAnswerer boxes(window, BoxAnswerer::Yes);
    click(buttonName);

    QVERIFY2(camera.targets().isEmpty(), "a request went out while the link was down");
    QVERIFY2(boxes.seen.isEmpty(), "a box came up while the link was down");
    QCOMPARE(rowNames(window), namesOf(CardFiles));
    // A download would run in a thread object that is a child of the window; finding none shows
    // that it was not started.
    QVERIFY(window->findChildren<DownloadFileThread*>().isEmpty());
    QVERIFY(button(window, buttonName.constData())->isEnabled());
    QCOMPARE(status(window), QString("Not linked to the vehicle: click Link Device first."));
}

// Just the two buttons that work on selected rows; delete all and format need no selection.
void tst_CardMaintenance::nothingSelected_data()
{
    QTest::addColumn<QByteArray>("buttonName");
    QTest::addColumn<QString>("why");
    QTest::newRow("delete") << QByteArray("pushButtonDeleteFile")
                            << "No recording selected: select the rows to delete first.";
    QTest::newRow("download") << QByteArray("pushButtonDownloadFile")
                              << "No recording selected: select the rows to download first.";
}

void tst_CardMaintenance::nothingSelected()
{
    QFETCH(QByteArray, buttonName);
    QFETCH(QString, why);

    // Yes, so that a question asked by mistake would go through and show up as a request too.
    BoxAnswerer boxes(window, BoxAnswerer::Yes);
    click(buttonName);
    QVERIFY2(camera.targets().isEmpty(), "a request went out with nothing selected");
    QVERIFY2(boxes.seen.isEmpty(), "a box came up with nothing selected");
    QVERIFY(window->findChildren<DownloadFileThread*>().isEmpty());
    QCOMPARE(status(window), why);
}

// Supplies main() with the application object that widgets need. The moc file is included below
// because a class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(tst_CardMaintenance)
#include "tst_cardmaintenance.moc"
