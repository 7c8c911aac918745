/*
 * Brings a real MainWindow into one state after another and checks the status bar in English, in
 * Chinese after a switch, and in English again. A row names an action, which act() turns into
 * answers of a scripted camera, a link state and clicks; followsLanguage() then makes the three
 * comparisons. The camera, the ground host and the control port are set up once and their ports
 * written to the settings, while each row gets a new window. Answers holds the camera's behaviour:
 * a row changes counts or single replies and must hand it to the camera before the click that
 * needs it.
 */
#include "CardWindow.h"
#include "HangingPort.h"
#include "MainWindow.h"
#include "PlentyOfRoom.h"
#include "ScriptedHttpPeer.h"
#include "Settings.h"
#include "TestEnvironment.h"

#include <QComboBox>
#include <QTcpServer>
#include <QtTest>

using namespace CardWindow;
using Peer = ScriptedHttpPeer;

namespace {
// The camera's time limit where a row needs a camera that says nothing.
constexpr int ShortIdleMs = 1500;
// One reply serves all the files, as no status text here depends on a recording's date or size.
const QByteArray InfoReply = "var create=\"20261218101530\";var size=\"2048\";var time=\"8\";\r\n";
// Content-Length 9 is the length of "not found", so the reply is complete and the status code is
// what the window has to report.
const QByteArray NotFound = "HTTP/1.1 404 Not Found\r\nContent-Length: 9\r\n\r\nnot found";
// The rows have this number written out in their texts, as 8 and, for "fewer listed", as 6 of 8. A
// change here must be made there too.
constexpr int CardFiles = 8;
// Well above the 1 s after which the window gives up on the control host, so that text has time to
// appear.
constexpr int ProbeWaitMs = 5000;

// The number is also the table row: in act() a click on row 3 selects F3.MP4.
QString nameOf(int i)
{
    return QString("F%1.MP4").arg(i);
}

// The card's answers, with the ones a row changes: by target, or for the
// delete of file i.
struct Answers
{
    // What the count reply says and how many names the list holds are kept apart, so that a row
    // can make them disagree.
    int count = CardFiles;
    int listed = CardFiles;
    QMap<QByteArray, Peer::Script> special;

    Peer::Script operator()(const QByteArray& target) const
    {
        // Asked first, so a row's entry can replace any of the replies below. The whole target
        // must match.
        if (special.contains(target)) {
            return special.value(target);
        }
        if (target == CountTarget) {
            return Peer::ok("var count=\"" + QByteArray::number(count) + "\";\r\n");
        }
        if (target.startsWith(ListTarget)) {
            QByteArray list;
            for (int i = 0; i < listed; ++i) {
                list += "sd/DCIM/100PELAG/" + nameOf(i).toLatin1() + ";";
            }
            return Peer::ok(list + "\r\n");
        }
        if (target.startsWith(InfoTarget)) {
            return Peer::ok(InfoReply);
        }
        // What is left, such as the deletes and the format, succeeds, so only the rows that fail
        // or wait need an entry in special.
        return Peer::ok("Success\r\n");
    }
};

QByteArray deleteOf(int i)
{
    return DeleteTarget + nameOf(i).toLatin1();
}
} // namespace

// Every text of the status bar, each made by the real window the way a user
// makes it, in English and in Chinese: a language switch words the text
// that is shown again, and switching back restores it.
class tst_StatusTexts : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void followsLanguage_data();
    void followsLanguage();

private:
    void browse(const Answers& answers);
    void act(const QString& action);
    void choose(const QString& language);
    QString host(int port) const { return QString("127.0.0.1:%1").arg(port); }

    Peer camera;
    // The "ground refuses" row closes it, and cleanup() opens it again.
    QTcpServer ground;
    // Kept apart from the server, whose serverPort() is 0 while it is closed. The expected text
    // needs the number just then.
    int groundPort = 0;
    // Connection attempts hang here, neither taken nor refused, which drives the window into its
    // time limit.
    HangingPort control;
    MainWindow* window = nullptr;
};

void tst_StatusTexts::initTestCase()
{
    QVERIFY2(TestEnvironment::isIsolated(), "tests must run under tests/isolate.sh");
    QVERIFY2(camera.listening(), "the scripted camera could not listen");
    QVERIFY2(ground.listen(QHostAddress::LocalHost), "the ground host could not listen");
    groundPort = ground.serverPort();
    QVERIFY2(control.open(), "no loopback port where connection attempts hang");
    // Comes last, because the ports are known only once the servers listen.
    TestEnvironment::writeLoopbackSettings({camera.port(), control.port(), groundPort});
}

void tst_StatusTexts::init()
{
    camera.clear();
    // Set before the window is made, so that no answer of the row before is left for it.
    camera.setResponder(Answers());
    window = new MainWindow;
    PlentyOfRoom::give(window);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
}

void tst_StatusTexts::cleanup()
{
    delete window;
    window = nullptr;
    // It must come back on the same port, as the settings written once in initTestCase() name that
    // port for all the rows.
    if (!ground.isListening()) {
        QVERIFY(ground.listen(QHostAddress::LocalHost, quint16(groundPort)));
    }
}

void tst_StatusTexts::choose(const QString& language)
{
    auto* combo = window->findChild<QComboBox*>("comboBox");
    combo->setCurrentIndex(combo->findText(language));
}

void tst_StatusTexts::browse(const Answers& answers)
{
    camera.setResponder(answers);
    // The qualifier is needed: this member hides the function of the same name in CardWindow.
    QVERIFY2(CardWindow::browse(window), "the browse did not end");
}

// The action is both the row's name and the key that act() branches on, so the two must match to
// the letter. %1 and %2 in the link rows stand for the ground and control hosts, whose ports are
// known only at run time.
void tst_StatusTexts::followsLanguage_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("english");
    QTest::addColumn<QString>("chinese");

    const auto row = [](const char* action, const QString& english, const char* chinese) {
        QTest::newRow(action) << QString(action) << english << QString::fromUtf8(chinese);
    };
    // The browse.
    row("browse held", "Reading the card…", "正在读取相机卡…");
    row("browse, no answer", "The card was not read: the camera did not answer.",
        "未能读取相机卡：相机无应答。");
    row("browse, 404", "The card was not read: the camera answered with HTTP status 404.",
        "未能读取相机卡：相机返回 HTTP 状态 404。");
    // The camera's line end is expected as the four visible characters \r\n, not as a line break.
    row("browse, Error",
        "The card was not read: the camera answered \"Error\\r\\n\", which is not a file count.",
        "未能读取相机卡：相机返回“Error\\r\\n”，不是文件数量。");
    row("browse, empty answer", "The card was not read: the camera sent an empty answer.",
        "未能读取相机卡：相机返回了空应答。");
    row("empty card", "The card holds no recordings.", "卡内没有文件。");
    row("one recording", "1 recording on the card.", "卡内有 1 个文件。");
    row("eight recordings", "8 recordings on the card.", "卡内有 8 个文件。");
    row("fewer listed", "Listed 6 of the 8 recordings the camera counts.",
        "相机记录了 8 个文件，只列出了 6 个。");
    row("one without details",
        "8 recordings on the card. The camera gave no details for 1 recording.",
        "卡内有 8 个文件。相机未提供 1 个文件的信息。");
    row("two without details",
        "8 recordings on the card. The camera gave no details for 2 recordings.",
        "卡内有 8 个文件。相机未提供 2 个文件的信息。");
    // Clicks that do nothing.
    row("not linked", "Not linked to the vehicle: click Link Device first.",
        "未连接设备：请先单击“连接设备”。");
    row("delete, nothing selected", "No recording selected: select the rows to delete first.",
        "未选择文件：请先选择要删除的行。");
    row("download, nothing selected", "No recording selected: select the rows to download first.",
        "未选择文件：请先选择要下载的行。");
    // Delete File.
    row("delete held", "Deleting recording 1 of 2…", "正在删除第 1 个文件（共 2 个）…");
    row("deleted one", "Deleted 1 recording.", "已删除 1 个文件。");
    row("deleted two", "Deleted 2 recordings.", "已删除 2 个文件。");
    row("one not deleted", "F3.MP4 was not deleted: the camera answered with HTTP status 404.",
        "F3.MP4 未删除：相机返回 HTTP 状态 404。");
    // The files are listed as they were sent, from the bottom row up: F2 gets a 404, F1 meets
    // silence, and F0 is therefore not sent.
    row("three not deleted",
        "Deleted 0 of 3 recordings. Not deleted: F2.MP4 (the camera answered with HTTP status "
        "404), F1.MP4 (the camera did not answer), F0.MP4 (not sent, the camera had stopped "
        "answering).",
        "已删除 0 个文件（共 3 个）。未删除：F2.MP4（相机返回 HTTP 状态 "
        "404）、F1.MP4（相机无应答）、"
        "F0.MP4（未发送，相机已停止应答）。");
    // Five files are named and the others counted, so 7 failures end in "2 more". Dropped
    // connections do not stop the run as silence does in the row above.
    row("seven not deleted",
        "Deleted 0 of 7 recordings. Not deleted: F6.MP4 (the camera did not answer), F5.MP4 (the "
        "camera did not answer), F4.MP4 (the camera did not answer), F3.MP4 (the camera did not "
        "answer), F2.MP4 (the camera did not answer) and 2 more.",
        "已删除 0 个文件（共 7 个）。未删除：F6.MP4（相机无应答）、F5.MP4（相机无应答）、"
        "F4.MP4（相机无应答）、F3.MP4（相机无应答）、F2.MP4（相机无应答）等，另有 2 个。");
    // Delete All Files and Format Card.
    row("delete all held", "Deleting all files on the card…", "正在删除卡内所有文件…");
    row("format held", "Formatting the card…", "正在格式化卡…");
    row("all deleted", "All files on the card have been deleted.", "已删除卡内所有文件");
    row("formatted", "The card has been formatted.", "格式化卡成功");
    row("delete all failed", "The files on the card were not deleted: the camera did not answer.",
        "卡内文件未删除：相机无应答。");
    row("format failed",
        "The card was not formatted: the camera answered \"Error\\r\\n\", which is not the "
        "success reply.",
        "卡未格式化：相机返回“Error\\r\\n”，不是成功应答。");
    row("format unreadable",
        "The card was not formatted: the camera's reply could not be read (a chunk size that "
        "cannot be read).",
        "卡未格式化：无法读取相机的应答（分块大小无法读取）。");
    // The link.
    row("ground refuses", "The ground host %1 refused the connection.", "地面主机 %1 拒绝连接。");
    row("control does not answer", "The control host %2 did not answer within 1 s.",
        "控制主机 %2 在 1 秒内无应答。");
    row("linked", "Linked to the vehicle.", "已连接设备。");
    row("link lost", "The link to the control host %2 was lost; reconnecting…",
        "与控制主机 %2 的连接已断开，正在重新连接…");
}

// Returns with the status text of the action in place. A failed check here or in a helper returns
// from that function only, which is why followsLanguage() asks for failures afterwards.
void tst_StatusTexts::act(const QString& action)
{
    Answers answers;
    // Keeps a request without a reply, so the text of work under way still stands while the
    // language is switched.
    const Peer::Script held{Peer::silent()};
    // Must live through the clicks below: it answers the window's questions with Yes, where a box
    // would otherwise wait for a user.
    BoxAnswerer boxes(window, BoxAnswerer::Yes);
    // wait is false for the held rows, whose request does not end while the camera is silent.
    const auto click = [this](const char* name, bool wait = true) {
        button(window, name)->click();
        if (wait) {
            QVERIFY2(waitForCard(window), "the card's requests did not end");
        }
    };
    // Browses first, as there are no rows to click before that, and so hands over the answers too:
    // entries in special must be set before the call. The Ctrl key adds a row to the selection
    // instead of replacing it.
    const auto deleteRows = [&](const QList<int>& rows, bool wait = true) {
        browse(answers);
        for (const int row : rows) {
            clickRow(window, row, Qt::ControlModifier);
        }
        click("pushButtonDeleteFile", wait);
    };

    if (action.startsWith("browse")) {
        const QMap<QString, Peer::Script> count{
            {"browse held", held},
            {"browse, no answer", Peer::dropped()},
            {"browse, 404", Peer::reply(NotFound)},
            {"browse, Error", Peer::ok("Error\r\n")},
            {"browse, empty answer", Peer::ok("")},
        };
        answers.special[CountTarget] = count.value(action);
        camera.setResponder(answers);
        // Clicked here and not through browse(), which waits for an end that the held count does
        // not reach.
        button(window, "pushButtonEnterTFcard")->click();
        if (action == "browse held") {
            QTRY_VERIFY(camera.targets().size() == 1);
        } else {
            QVERIFY2(waitForCard(window), "the browse did not end");
        }
    } else if (action == "empty card") {
        answers.count = answers.listed = 0;
        browse(answers);
    } else if (action == "one recording") {
        answers.count = answers.listed = 1;
        browse(answers);
    } else if (action == "eight recordings") {
        browse(answers);
    } else if (action == "fewer listed") {
        answers.listed = CardFiles - 2;
        browse(answers);
    } else if (action == "one without details" || action == "two without details") {
        // A dropped connection and a 404 both count as no details; the row with two has one of
        // each.
        answers.special[InfoTarget + nameOf(2).toLatin1()] = Peer::dropped();
        if (action.startsWith("two")) {
            answers.special[InfoTarget + nameOf(5).toLatin1()] = Peer::reply(NotFound);
        }
        browse(answers);
    } else if (action == "not linked") {
        click("pushButtonFormatCard");
    } else if (action == "delete, nothing selected" || action == "download, nothing selected") {
        // This branch must stay above the next one, whose test for "delete" matches "delete,
        // nothing selected" as well.
        QVERIFY(setLinked(window, true));
        browse(answers);
        click(action.startsWith("delete") ? "pushButtonDeleteFile" : "pushButtonDownloadFile");
    } else if (action.startsWith("delete") || action.contains("deleted")) {
        QVERIFY(setLinked(window, true));
        if (action == "delete held") {
            // The run goes from the bottom row up, so F6 is recording 1 of 2 and F1 waits behind
            // it.
            answers.special[deleteOf(6)] = held;
            deleteRows({1, 6}, false);
            QTRY_VERIFY(camera.targets().contains(deleteOf(6)));
        } else if (action == "deleted one") {
            deleteRows({4});
        } else if (action == "deleted two") {
            deleteRows({4, 5});
        } else if (action == "one not deleted") {
            answers.special[deleteOf(3)] = Peer::reply(NotFound);
            deleteRows({3});
        } else if (action == "three not deleted") {
            // A camera silent for the whole time limit ends the run.
            answers.special[deleteOf(2)] = Peer::reply(NotFound);
            answers.special[deleteOf(1)] = {Peer::silent()};
            // F1's silence lasts the whole time limit, so the limit is cut to 1500 ms before the
            // run.
            QVERIFY2(setIdleLimit(window, ShortIdleMs), "the window has no camera client");
            deleteRows({0, 1, 2});
            QVERIFY(setIdleLimit(window, 0));
        } else if (action == "seven not deleted") {
            for (int i = 0; i < 7; ++i) {
                answers.special[deleteOf(i)] = Peer::dropped();
            }
            deleteRows({0, 1, 2, 3, 4, 5, 6});
        } else if (action == "delete all held") {
            // Delete All needs no selected rows and so no browse, which is why the responder is
            // set by hand.
            answers.special[DeleteAllTarget] = held;
            camera.setResponder(answers);
            click("pushButtonDeleteAllFiles", false);
            QTRY_VERIFY(camera.targets().contains(DeleteAllTarget));
        } else if (action == "all deleted") {
            click("pushButtonDeleteAllFiles");
        } else if (action == "delete all failed") {
            answers.special[DeleteAllTarget] = Peer::dropped();
            camera.setResponder(answers);
            click("pushButtonDeleteAllFiles");
        }
    } else if (action.startsWith("format")) {
        QVERIFY(setLinked(window, true));
        if (action == "format held") {
            answers.special[FormatTarget] = held;
            camera.setResponder(answers);
            click("pushButtonFormatCard", false);
            QTRY_VERIFY(camera.targets().contains(FormatTarget));
        } else if (action == "formatted") {
            click("pushButtonFormatCard");
        } else {
            // The chunk size FFFFFFFFFF is 1,099,511,627,775, more than 32 bits hold, and makes
            // the reply unreadable despite its status 200. The other case is a readable 200 whose
            // body is not the success reply.
            answers.special[FormatTarget] =
                action == "format unreadable"
                    ? Peer::reply("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n"
                                  "FFFFFFFFFF\r\n9\r\nSuccess\r\n\r\n0\r\n\r\n")
                    : Peer::ok("Error\r\n");
            camera.setResponder(answers);
            click("pushButtonFormatCard");
        }
    } else if (action == "ground refuses" || action == "control does not answer") {
        if (action.startsWith("ground")) {
            // A closed port refuses at once. The control row needs no such step, as its port hangs
            // from the start.
            ground.close();
        }
        button(window, "pushButtonLinkKELPY")->click();
        // Text in the link field marks the end of the probe.
        QTRY_VERIFY_WITH_TIMEOUT(!field(window, "lineEditLinkKELPY")->text().isEmpty(),
                                 ProbeWaitMs);
    } else if (action == "linked" || action == "link lost") {
        QVERIFY(setLinked(window, true));
        if (action == "link lost") {
            // Only a link that was made can be lost, so the window is linked first.
            QVERIFY(setLinked(window, false));
        }
    } else {
        QFAIL(qPrintable("no such action: " + action));
    }
}

void tst_StatusTexts::followsLanguage()
{
    QFETCH(QString, action);
    QFETCH(QString, english);
    QFETCH(QString, chinese);
    const QString groundHost = host(groundPort);
    const QString controlHost = host(control.port());
    // replace() and not arg(): some texts hold %2 alone, and arg() would put the ground host
    // there, as it fills the lowest number it finds.
    const auto withHosts = [&](const QString& text) {
        QString out = text;
        return out.replace("%1", groundHost).replace("%2", controlHost);
    };

    act(action);
    // Without this a state that was not reached would go on to be compared with a text it cannot
    // have.
    if (QTest::currentTestFailed()) {
        return;
    }
    QCOMPARE(status(window), withHosts(english));
    choose("Chinese");
    QCOMPARE(status(window), withHosts(chinese));
    choose("English");
    // The first text must come back to the letter, with its counts, file names and reasons.
    QCOMPARE(status(window), withHosts(english));
}

QTEST_MAIN(tst_StatusTexts)
#include "tst_statustexts.moc"
