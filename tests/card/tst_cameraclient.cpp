/*
 * Runs CameraClient against a scripted HTTP peer on the loopback address; the refused-connection
 * test alone does without the peer. A test hands the peer its answers through serve(), points a
 * client at the peer's port, shortens the time limits, attaches signal spies, starts a job and
 * waits for the signal that ends it. It then compares the targets the peer was asked for and the
 * values the signals carried. The table-driven tests replace the answer to one target and leave
 * the rest good, so a changed outcome can be traced to that answer. Spies must exist before the
 * job starts, and initTestCase() must have registered the signal argument types.
 */
#include "CameraClient.h"
#include "CameraTargets.h"
#include "CardFileName.h"
#include "FaultWords.h"
#include "HTTPSession.h"
#include "ScriptedHttpPeer.h"
#include "TestEnvironment.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QtTest>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

// The camera's CGI interface as values, without a window: which requests go
// out in which order, what each reply amounts to, and every failure as a
// CameraFault.

using S = ScriptedHttpPeer;

// The declarations let QVariant hold these types, which the data tables need for their columns and
// the spies' recorded arguments need for value<T>().
Q_DECLARE_METATYPE(S::Script)
Q_DECLARE_METATYPE(CameraFault::Kind)
Q_DECLARE_METATYPE(CameraFault)
Q_DECLARE_METATYPE(CameraClient::Listing)
Q_DECLARE_METATYPE(CardReply::FileInfoCells)

using namespace CameraTargets;

namespace {
// Serves two roles: serve() gives it to any target it has no other answer for, and cardWide()
// expects exactly these bytes to count as success.
const QByteArray Success = "Success\r\n";

// Short enough that a silent camera costs little, long enough for a loaded machine.
constexpr int TestIdleLimitMs = 800;
// The second value is the idle limit that limitsHoldFromTheNextJob() varies; a silent peer
// therefore costs about 800 ms per request.
const HTTPSession::Limits TestLimits{TestIdleLimitMs, TestIdleLimitMs};
// Must stay well above the idle limit, so that a job that ends by timing out still reports inside
// the wait instead of failing the test.
constexpr int WaitMs = 10000;

// The size varies with the argument, while the time is fixed at 7, which readCard() expects back
// as the duration "7s".
QByteArray info(qint64 size)
{
    return "var create=\"20261218101530\";var size=\"" + QByteArray::number(size) +
           "\";var time=\"7\";\r\n";
}

// The length is computed from the body, so the reply arrives complete and the status code is what
// decides the fault. With the default body "x" the header says Content-Length: 1.
S::Script status(int code, const QByteArray& body = "x")
{
    return S::reply("HTTP/1.1 " + QByteArray::number(code) + " Whatever\r\nContent-Length: " +
                    QByteArray::number(body.size()) + "\r\n\r\n" + body);
}

// A loopback port where nothing listens: a connection is refused at once.
int refusingPort()
{
    // The socket is bound but never put into the listening state; its purpose is to make the
    // system name a free port.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    // Zero initialisation leaves sin_port at 0, which asks bind() to pick a free port;
    // getsockname() then reads back which one it was.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
        return 0;
    }
    ::close(fd);
    // The port is stored in network byte order and must be converted before the client can use it.
    return ntohs(address.sin_port);
}

// The first names of every table: a card of three.
const QList<QByteArray> Names = {"A.MP4", "B.MP4", "C.MP4"};

// Flattens the refused entries to plain names so that one QCOMPARE covers content and order
// together.
QList<QByteArray> refusedOf(const CameraClient::Listing& listing)
{
    QList<QByteArray> names;
    for (const CameraClient::RefusedName& refused : listing.refused) {
        names << refused.name;
    }
    return names;
}

// Keeps the same order as refusedOf(), so index i in both lists concerns the same entry. Reasons
// become ints because the table's column is a QList<int>.
QList<int> reasonsOf(const CameraClient::Listing& listing)
{
    QList<int> reasons;
    for (const CameraClient::RefusedName& refused : listing.refused) {
        reasons << int(refused.why);
    }
    return reasons;
}
} // namespace

// Qt Test runs the private slots in declaration order, with initTestCase() first. A slot named
// like a test plus _data fills the table, and the test then runs once per row, reading the row
// with QFETCH.
class tst_CameraClient : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void readCard();
    void listingKeepsOnlyUsableNames();
    void listingSaysWhatItLeavesOut_data();
    void listingSaysWhatItLeavesOut();
    void readCardFaults_data();
    void readCardFaults();
    void unreachableCamera();
    void limitsHoldFromTheNextJob();
    void deleteRun_data();
    void deleteRun();
    void cardWide_data();
    void cardWide();

private:
    // Answers the count, list and info of Names; `special` replaces the
    // answer to one target.
    void serve(ScriptedHttpPeer& camera, const QMap<QByteArray, S::Script>& special = {},
               const QList<QByteArray>& names = Names);
};

void tst_CameraClient::initTestCase()
{
    // A failure here makes Qt Test skip the remaining tests, so no request goes out from a process
    // that is not isolated.
    QVERIFY2(TestEnvironment::isIsolated(), "tests must run under tests/isolate.sh");
    // QSignalSpy can record arguments only of types the meta-object system knows at run time, so
    // this has to happen before any spy is created.
    qRegisterMetaType<CameraFault>();
    qRegisterMetaType<CameraClient::Listing>();
    qRegisterMetaType<CardReply::FileInfoCells>();
}

void tst_CameraClient::serve(ScriptedHttpPeer& camera, const QMap<QByteArray, S::Script>& special,
                             const QList<QByteArray>& names)
{
    // The lambda captures copies, because the peer calls it after serve() has returned, when a
    // temporary map or list passed by the caller may be gone.
    camera.setResponder([special, names](const QByteArray& target) {
        // Checked before the built-in answers, so a test can override the count, list or
        // information reply as well as the card-changing ones.
        if (special.contains(target)) {
            return special.value(target);
        }
        if (target == CountTarget) {
            return S::ok("var count=\"" + QByteArray::number(names.size()) + "\";\r\n");
        }
        // Matched by prefix because the client appends the count to this target. The same list
        // goes out whatever the number, which lets a test make count and list disagree.
        if (target.startsWith(ListTarget)) {
            QByteArray list;
            for (const QByteArray& name : names) {
                // Entries carry a folder and end in a semicolon, while the tests expect bare
                // names. For "a/b.MP4" the refused name is still "a/b.MP4", so just the folder
                // prefix may be removed, not everything up to the last slash.
                list += "sd/DCIM/100PELAG/" + name + ";";
            }
            return S::ok(list + "\r\n");
        }
        if (target.startsWith(InfoTarget)) {
            // The size is 1000 plus the length of the whole target, a value the test can work out
            // again from the name it asked for.
            return S::ok(info(1000 + target.size()));
        }
        // Single deletes, delete all and format end up here unless a test overrides them.
        return S::ok(Success);
    });
}

void tst_CameraClient::readCard()
{
    ScriptedHttpPeer camera;
    serve(camera);
    CameraClient client("127.0.0.1", camera.port());
    client.setLimits(TestLimits);
    QSignalSpy listed(&client, &CameraClient::listed);
    QSignalSpy infos(&client, &CameraClient::infoRead);
    QSignalSpy ended(&client, &CameraClient::cardRead);
    client.readCard();
    // The client must report itself busy as soon as readCard() has returned, before the test waits
    // for any reply.
    QVERIFY2(client.busy(), "a read is a job");
    QVERIFY2(ended.wait(WaitMs), "the read did not end");

    // One count request, one list request carrying the counted 3, then one information request per
    // name in list order.
    QCOMPARE(camera.targets(),
             QList<QByteArray>({CountTarget, ListTarget + "3", InfoTarget + "A.MP4",
                                InfoTarget + "B.MP4", InfoTarget + "C.MP4"}));
    QCOMPARE(listed.size(), 1);
    // The first first() picks the emission, the second its first argument.
    const auto listing = listed.first().first().value<CameraClient::Listing>();
    QCOMPARE(listing.names, Names);
    QCOMPARE(listing.counted, 3);
    QCOMPARE(infos.size(), 3);
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(infos.at(i).at(0).toInt(), i);
        const auto cells = infos.at(i).at(1).value<CardReply::FileInfoCells>();
        // Repeats the sum made in serve(), so a size attached to the wrong kind of target would
        // show.
        QCOMPARE(cells.bytes, qint64(1000 + (InfoTarget + Names.at(i)).size()));
        QCOMPARE(cells.duration, QString("7s"));
    }
    QVERIFY2(ended.first().first().value<CameraFault>().ok(), "a listed card is a success");
    QVERIFY2(!client.busy(), "the job ended");
}

// What may never be shown or asked for stays out of the listing; names that
// are not text are counted, since they are on the card.
void tst_CameraClient::listingKeepsOnlyUsableNames()
{
    ScriptedHttpPeer camera;
    // The bytes EF BF BD are a valid UTF-8 encoding of the replacement character, so that name is
    // usable. The lone FF and E9 bytes are not valid UTF-8, and must not be confused with it.
    const QList<QByteArray> listed = {
        "A.MP4", "../x", "\xff.MP4", QByteArray(256, 'L'), "\xef\xbf\xbd.MP4", "caf\xe9.MP4"};
    serve(camera, {}, listed);
    CameraClient client("127.0.0.1", camera.port());
    client.setLimits(TestLimits);
    QSignalSpy listings(&client, &CameraClient::listed);
    QSignalSpy ended(&client, &CameraClient::cardRead);
    client.readCard();
    QVERIFY2(ended.wait(WaitMs), "the read did not end");
    const auto listing = listings.first().first().value<CameraClient::Listing>();
    QCOMPARE(listing.names, QList<QByteArray>({"A.MP4", "\xef\xbf\xbd.MP4"}));
    QCOMPARE(refusedOf(listing),
             QList<QByteArray>({"../x", "\xff.MP4", QByteArray(256, 'L'), "caf\xe9.MP4"}));
    // All six entries count, the four refused ones included.
    QCOMPARE(listing.counted, 6);
    // Skips the count and list requests. The refused names must cause no request, and the
    // non-ASCII name must be percent-encoded byte by byte.
    QCOMPARE(camera.targets().mid(2),
             QList<QByteArray>({InfoTarget + "A.MP4", InfoTarget + "%EF%BF%BD.MP4"}));
}

void tst_CameraClient::listingSaysWhatItLeavesOut_data()
{
    using R = CardFileName::Refusal;
    QTest::addColumn<QList<QByteArray>>("list");
    QTest::addColumn<int>("count"); // what the count reply says
    QTest::addColumn<QList<QByteArray>>("shown");
    QTest::addColumn<QList<QByteArray>>("refused");
    QTest::addColumn<QList<int>>("reasons");
    QTest::addColumn<int>("pastCapacity");
    QTest::addColumn<int>("notListed");

    // The two lengths stand on either side of the limit: MaxLength itself is accepted, one byte
    // more is refused.
    const QByteArray longest(CardFileName::MaxLength, 'L');
    const QByteArray tooLong(CardFileName::MaxLength + 1, 'L');
    QTest::newRow("a name one byte too long")
        << QList<QByteArray>{"A.MP4", tooLong, longest} << 3 << QList<QByteArray>{"A.MP4", longest}
        << QList<QByteArray>{tooLong} << QList<int>{int(R::TooLong)} << 0 << 0;
    QTest::newRow("a newline and a DEL")
        << QList<QByteArray>{"A\nB.MP4", "C\x7f.MP4", "D.MP4"} << 3 << QList<QByteArray>{"D.MP4"}
        << QList<QByteArray>{"A\nB.MP4", "C\x7f.MP4"}
        << QList<int>{int(R::ControlCharacter), int(R::ControlCharacter)} << 0 << 0;
    // Only the exact names "." and ".." are refused; three dots or a leading dot are ordinary
    // names.
    QTest::newRow("dot names") << QList<QByteArray>{".", "..", "...", ".A.MP4"} << 4
                               << QList<QByteArray>{"...", ".A.MP4"} << QList<QByteArray>{".", ".."}
                               << QList<int>{int(R::DotName), int(R::DotName)} << 0 << 0;
    QTest::newRow("separators") << QList<QByteArray>{"a/b.MP4", "a\\b.MP4"} << 2
                                << QList<QByteArray>{} << QList<QByteArray>{"a/b.MP4", "a\\b.MP4"}
                                << QList<int>{int(R::Separator), int(R::Separator)} << 0 << 0;
    QTest::newRow("not text") << QList<QByteArray>{"\xff.MP4", "B.MP4"} << 2
                              << QList<QByteArray>{"B.MP4"} << QList<QByteArray>{"\xff.MP4"}
                              << QList<int>{int(R::NotText)} << 0 << 0;
    // The card of one good recording and four refused ones, each said.
    QTest::newRow("one good among four refused")
        << QList<QByteArray>{"GOOD.MP4", tooLong, "x\ny.MP4", "..", "a/b.MP4"} << 5
        << QList<QByteArray>{"GOOD.MP4"} << QList<QByteArray>{tooLong, "x\ny.MP4", "..", "a/b.MP4"}
        << QList<int>{int(R::TooLong), int(R::ControlCharacter), int(R::DotName), int(R::Separator)}
        << 0 << 0;
    // The count says 3 and the list holds 1, so 3 - 1 = 2 recordings are not listed.
    QTest::newRow("the count above the list")
        << QList<QByteArray>{"A.MP4"} << 3 << QList<QByteArray>{"A.MP4"} << QList<QByteArray>{}
        << QList<int>{} << 0 << 2;
    // A refused name still counts as listed: 5 counted less the two entries in the list leaves 3,
    // not 4.
    QTest::newRow("the count above a list with a refused name")
        << QList<QByteArray>{"A.MP4", ".."} << 5 << QList<QByteArray>{"A.MP4"}
        << QList<QByteArray>{".."} << QList<int>{int(R::DotName)} << 0 << 3;
    // 1 - 2 would be negative, but the expected figure is 0. Both names are shown, though the
    // count allows just one information request.
    QTest::newRow("the count below the list")
        << QList<QByteArray>{"A.MP4", "B.MP4"} << 1 << QList<QByteArray>{"A.MP4", "B.MP4"}
        << QList<QByteArray>{} << QList<int>{} << 0 << 0;
    // With no names serve() sends a body of just a line ending. That is a valid empty list, unlike
    // the zero-length body in readCardFaults_data(), which is a fault.
    QTest::newRow("an empty card counted as one") << QList<QByteArray>{} << 1 << QList<QByteArray>{}
                                                  << QList<QByteArray>{} << QList<int>{} << 0 << 1;
    // A count of one: one information request, however long the list.
    QList<QByteArray> full;
    // Two names more than the client takes, hence the expected pastCapacity of 2.
    for (int i = 0; i < CameraClient::ListCapacity + 2; ++i) {
        full << "R" + QByteArray::number(i) + ".MP4";
    }
    // The two surplus names are neither shown nor refused, just counted as past the capacity.
    QTest::newRow("past the capacity") << full << 1 << full.mid(0, CameraClient::ListCapacity)
                                       << QList<QByteArray>{} << QList<int>{} << 2 << 0;
}

// Every name the list holds is either shown or said with its reason, and
// the count's recordings beyond the list are said too; details are asked for
// the shown names alone.
void tst_CameraClient::listingSaysWhatItLeavesOut()
{
    QFETCH(QList<QByteArray>, list);
    QFETCH(int, count);
    QFETCH(QList<QByteArray>, shown);
    QFETCH(QList<QByteArray>, refused);
    QFETCH(QList<int>, reasons);
    QFETCH(int, pastCapacity);
    QFETCH(int, notListed);

    ScriptedHttpPeer camera;
    // Overrides the count alone; the list reply still holds every name of the row, so the two can
    // differ.
    serve(camera, {{CountTarget, S::ok("var count=\"" + QByteArray::number(count) + "\";\r\n")}},
          list);
    CameraClient client("127.0.0.1", camera.port());
    client.setLimits(TestLimits);
    QSignalSpy listings(&client, &CameraClient::listed);
    QSignalSpy ended(&client, &CameraClient::cardRead);
    client.readCard();
    QVERIFY2(ended.wait(WaitMs), "the read did not end");
    QVERIFY2(ended.first().first().value<CameraFault>().ok(), "the card was not read");
    QCOMPARE(listings.size(), 1);
    const auto listing = listings.first().first().value<CameraClient::Listing>();
    QCOMPARE(listing.names, shown);
    QCOMPARE(refusedOf(listing), refused);
    QCOMPARE(reasonsOf(listing), reasons);
    QCOMPARE(listing.pastCapacity, pastCapacity);
    QCOMPARE(listing.counted, count);
    // Covers shown, refused and past-capacity names together: the row with one good and four
    // refused names gives 5.
    QCOMPARE(listing.listed(), int(list.size()));
    QCOMPARE(listing.notListed(), notListed);
    QList<QByteArray> infos;
    // Information requests stop at the smaller of the count and the shown names. mid() stops at
    // the end of the list when the count is larger.
    for (const QByteArray& name : shown.mid(0, count)) {
        infos << InfoTarget + CardFileName::toUrl(name);
    }
    QCOMPARE(camera.targets().mid(2), infos);
}

void tst_CameraClient::readCardFaults_data()
{
    // The status is 0 unless the fault is an error status, and the answer text is filled only
    // where a readable reply had the wrong content.
    QTest::addColumn<QByteArray>("target");
    QTest::addColumn<S::Script>("answer");
    QTest::addColumn<CameraFault::Kind>("kind");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("answerText");

    QTest::newRow("count dropped")
        << CountTarget << S::dropped() << CameraFault::CutReply << 0 << QByteArray();
    QTest::newRow("count silent") << CountTarget << S::Script{S::silent()} << CameraFault::TimedOut
                                  << 0 << QByteArray();
    QTest::newRow("count 404") << CountTarget << status(404) << CameraFault::ErrorStatus << 404
                               << QByteArray();
    // A status line without a reason phrase must still yield its code.
    QTest::newRow("count 500 without reason")
        << CountTarget << S::reply("HTTP/1.1 500\r\nContent-Length: 0\r\n\r\n")
        << CameraFault::ErrorStatus << 500 << QByteArray();
    QTest::newRow("count Error") << CountTarget << S::ok("Error\r\n")
                                 << CameraFault::UnexpectedAnswer << 0 << QByteArray("Error\r\n");
    // The target ends in 3 because the default count reply reports the three entries of Names.
    QTest::newRow("list reset") << ListTarget + "3" << S::Script{S::reset()}
                                << CameraFault::CutReply << 0 << QByteArray();
    // The body would be a good count, but the negative length makes the whole reply unreadable, so
    // it must not be used.
    QTest::newRow("count with a length that cannot be read")
        << CountTarget
        << S::reply("HTTP/1.1 200 OK\r\nContent-Length: -6\r\n\r\nvar count=\"3\";\r\n")
        << CameraFault::UnreadableReply << 0 << QByteArray();
    QTest::newRow("list empty body")
        << ListTarget + "3" << S::ok("") << CameraFault::UnexpectedAnswer << 0 << QByteArray();
}

// A count or list that fails ends the read with its fault, before any name.
void tst_CameraClient::readCardFaults()
{
    QFETCH(QByteArray, target);
    QFETCH(S::Script, answer);
    QFETCH(CameraFault::Kind, kind);
    QFETCH(int, status);
    QFETCH(QByteArray, answerText);

    ScriptedHttpPeer camera;
    serve(camera, {{target, answer}});
    CameraClient client("127.0.0.1", camera.port());
    client.setLimits(TestLimits);
    QSignalSpy listed(&client, &CameraClient::listed);
    QSignalSpy ended(&client, &CameraClient::cardRead);
    client.readCard();
    QVERIFY2(ended.wait(WaitMs), "the read did not end");
    const auto fault = ended.first().first().value<CameraFault>();
    QCOMPARE(fault.kind, kind);
    QCOMPARE(fault.status, status);
    QCOMPARE(fault.answer, answerText);
    QVERIFY2(listed.isEmpty(), "a failed read listed names");
    // The failing request must be the last one: no list after a failed count, no information
    // request after a failed list.
    QCOMPARE(camera.targets().last(), target);
}

void tst_CameraClient::unreachableCamera()
{
    const int port = refusingPort();
    // refusingPort() returns 0 when it could not get a port, and the test would then prove nothing
    // about a refused connection.
    QVERIFY2(port != 0, "no free loopback port");
    CameraClient client("127.0.0.1", port);
    client.setLimits(TestLimits);
    QSignalSpy ended(&client, &CameraClient::cardRead);
    client.readCard();
    QVERIFY2(ended.wait(WaitMs), "the read did not end");
    QCOMPARE(ended.first().first().value<CameraFault>().kind, CameraFault::NoConnection);
}

// Each job's requests wait as long as the client's limits when the job
// started said: not the built-in limit, nor the limits of the job before.
void tst_CameraClient::limitsHoldFromTheNextJob()
{
    ScriptedHttpPeer camera;
    serve(camera, {{CountTarget, S::Script{S::silent()}}});
    CameraClient client("127.0.0.1", camera.port());
    // One client runs both jobs, first with 800 ms and then with 1600 ms, so a limit kept from the
    // first job would show in the second.
    for (const int idleMs : {TestIdleLimitMs, TestIdleLimitMs * 2}) {
        // Only the idle limit changes between the rounds; the other value stays put.
        client.setLimits({TestIdleLimitMs, idleMs});
        // A new spy for each round, so first() below is this round's result.
        QSignalSpy ended(&client, &CameraClient::cardRead);
        QElapsedTimer timer;
        timer.start();
        client.readCard();
        QVERIFY2(ended.wait(WaitMs), "the read did not end");
        const qint64 elapsed = timer.elapsed();
        QCOMPARE(ended.first().first().value<CameraFault>().kind, CameraFault::TimedOut);
        // Allows 50 ms for timer inaccuracy. The second round must last at least 1550 ms, which a
        // leftover limit of 800 ms would fail.
        QVERIFY2(elapsed >= idleMs - 50,
                 qPrintable(QStringLiteral("gave up after %1 ms, before the %2 ms limit")
                                .arg(elapsed)
                                .arg(idleMs)));
        QVERIFY2(elapsed < HTTPSession::DefaultIdleTimeoutMs,
                 qPrintable(QStringLiteral("waited %1 ms: the limits were not used").arg(elapsed)));
    }
}

void tst_CameraClient::deleteRun_data()
{
    // The answer applies to B.MP4, index 1; A.MP4 and C.MP4 succeed whenever they are asked for.
    QTest::addColumn<S::Script>("answerForB");
    QTest::addColumn<QList<QByteArray>>("asked");
    QTest::addColumn<QList<int>>("deleted");
    QTest::addColumn<QList<int>>("kinds"); // per index: -1 deleted, else the fault's kind

    const QList<QByteArray> all = {DeleteTarget + "A.MP4", DeleteTarget + "B.MP4",
                                   DeleteTarget + "C.MP4"};
    QTest::newRow("all deleted") << S::ok(Success) << all << QList<int>{0, 1, 2}
                                 << QList<int>{-1, -1, -1};
    // The body of a delete's reply is not read.
    QTest::newRow("empty 200") << S::ok("") << all << QList<int>{0, 1, 2} << QList<int>{-1, -1, -1};
    QTest::newRow("200 saying Error")
        << S::ok("Error\r\n") << all << QList<int>{0, 1, 2} << QList<int>{-1, -1, -1};
    // Index 1 is missing from the deleted list, but C.MP4 is still asked for and deleted.
    QTest::newRow("404 goes on") << status(404) << all << QList<int>{0, 2}
                                 << QList<int>{-1, CameraFault::ErrorStatus, -1};
    QTest::newRow("dropped goes on")
        << S::dropped() << all << QList<int>{0, 2} << QList<int>{-1, CameraFault::CutReply, -1};
    // Nine bytes are announced and four arrive, so the delete is not taken as done although the
    // status was 200.
    QTest::newRow("cut reply goes on")
        << S::reply("HTTP/1.1 200 OK\r\nContent-Length: 9\r\n\r\nSucc") << all << QList<int>{0, 2}
        << QList<int>{-1, CameraFault::CutReply, -1};
    // A reply that cannot be read concerns this file alone: the camera answered.
    QTest::newRow("unreadable reply goes on")
        << S::reply("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n") << all
        << QList<int>{0, 2} << QList<int>{-1, CameraFault::UnreadableReply, -1};
    // C.MP4 is never requested, hence two targets, yet it must still be reported, as not sent.
    QTest::newRow("silence ends the run")
        << S::Script{S::silent()} << all.mid(0, 2) << QList<int>{0}
        << QList<int>{-1, CameraFault::TimedOut, CameraFault::NotSent};
}

void tst_CameraClient::deleteRun()
{
    QFETCH(S::Script, answerForB);
    QFETCH(QList<QByteArray>, asked);
    QFETCH(QList<int>, deleted);
    QFETCH(QList<int>, kinds);

    ScriptedHttpPeer camera;
    serve(camera, {{DeleteTarget + "B.MP4", answerForB}});
    CameraClient client("127.0.0.1", camera.port());
    client.setLimits(TestLimits);
    QSignalSpy done(&client, &CameraClient::deleted);
    QSignalSpy failed(&client, &CameraClient::notDeleted);
    QSignalSpy ended(&client, &CameraClient::deleteEnded);
    client.deleteFiles(Names);
    QVERIFY2(ended.wait(WaitMs), "the run did not end");

    // Also shows that a delete run sends no count or list request of its own.
    QCOMPARE(camera.targets(), asked);
    QList<int> deletedIndexes;
    for (const QList<QVariant>& report : done) {
        deletedIndexes << report.first().toInt();
    }
    QCOMPARE(deletedIndexes, deleted);
    QList<int> reported;
    // Starts each index at -1, meaning no fault reported. An index that neither signal mentions
    // would also stay at -1, which is why the deleted indexes are compared separately above.
    for (int i = 0; i < Names.size(); ++i) {
        reported << -1;
    }
    for (const QList<QVariant>& report : failed) {
        reported[report.at(0).toInt()] = report.at(1).value<CameraFault>().kind;
    }
    QCOMPARE(reported, kinds);
}

void tst_CameraClient::cardWide_data()
{
    QTest::addColumn<bool>("format");
    QTest::addColumn<S::Script>("answer");
    QTest::addColumn<CameraFault::Kind>("kind");
    QTest::addColumn<QString>("said"); // the fault in words; empty for success

    // Both operations get the same rows, since they share the rule for what counts as success; the
    // operation's name keeps the row names distinct.
    for (const bool format : {false, true}) {
        const QByteArray op = format ? "format" : "delete all";
        QTest::newRow(op + ", success") << format << S::ok(Success) << CameraFault::None << "";
        // Quoted byte for byte: what only begins like the success reply never
        // reads as it.
        QTest::newRow(op + ", success, a zero byte and more")
            << format << S::ok(QByteArray("Success\r\n\0junk", 14)) << CameraFault::UnexpectedAnswer
            << "the camera answered \"Success\\r\\n\\0junk\", which is not the success reply";
        // The quotation stops after 40 bytes: nine for the success text and its line ending plus
        // 31 of the 40 x's, followed by an ellipsis.
        QTest::newRow(op + ", success, then more than a message quotes")
            << format << S::ok("Success\r\n" + QByteArray(40, 'x')) << CameraFault::UnexpectedAnswer
            << "the camera answered \"Success\\r\\n" + QString(31, 'x') +
                   "…\", which is not the success reply";
        // Shares its fault kind with a wrong answer but gets its own wording, as there is nothing
        // to quote.
        QTest::newRow(op + ", empty") << format << S::ok("") << CameraFault::UnexpectedAnswer
                                      << "the camera sent an empty answer";
        // The body is the exact success reply, yet the error status decides.
        QTest::newRow(op + ", 500 without reason")
            << format << S::reply("HTTP/1.1 500\r\nContent-Length: 9\r\n\r\nSuccess\r\n")
            << CameraFault::ErrorStatus << "the camera answered with HTTP status 500";
        // The camera answered, in a form that cannot be read: not silence.
        QTest::newRow(op + ", huge chunk size")
            << format
            << S::reply("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nFFFFFFFFFF\r\n9\r\n"
                        "Success\r\n\r\n0\r\n\r\n")
            << CameraFault::UnreadableReply
            << "the camera's reply could not be read (a chunk size that cannot be read)";
        // The nine bytes sent fit the first length, but two differing lengths make the reply
        // unreadable instead of one being chosen.
        QTest::newRow(op + ", lengths that disagree")
            << format
            << S::reply("HTTP/1.1 200 OK\r\nContent-Length: 9\r\nContent-Length: 8\r\n\r\n"
                        "Success\r\n")
            << CameraFault::UnreadableReply
            << "the camera's reply could not be read (lengths that disagree)";
        QTest::newRow(op + ", no status line")
            << format << S::reply("Success\r\n\r\n") << CameraFault::UnreadableReply
            << "the camera's reply could not be read (no status line)";
        // Four of nine bytes arrive. Such a cut reply is worded as no answer, which matches the
        // noAnswer() check in cardWide().
        QTest::newRow(op + ", cut inside the body")
            << format << S::reply("HTTP/1.1 200 OK\r\nContent-Length: 9\r\n\r\nSucc")
            << CameraFault::CutReply << "the camera did not answer";
    }
}

// Delete all and format need the exact success reply.
void tst_CameraClient::cardWide()
{
    QFETCH(bool, format);
    QFETCH(S::Script, answer);
    QFETCH(CameraFault::Kind, kind);
    QFETCH(QString, said);

    ScriptedHttpPeer camera;
    const QByteArray target = format ? FormatTarget : DeleteAllTarget;
    serve(camera, {{target, answer}});
    CameraClient client("127.0.0.1", camera.port());
    client.setLimits(TestLimits);
    QSignalSpy done(&client, &CameraClient::cardWideDone);
    if (format) {
        client.format();
    } else {
        client.deleteAll();
    }
    QVERIFY2(done.wait(WaitMs), "no answer came");
    // Exactly one request: nothing is asked beforehand, and a failed operation is not repeated,
    // which matters for commands that erase the card.
    QCOMPARE(camera.targets(), QList<QByteArray>{target});
    const auto fault = done.first().first().value<CameraFault>();
    QCOMPARE(fault.kind, kind);
    // FaultWords is consulted only for real faults; success is compared as an empty string, as the
    // table has it.
    QCOMPARE(fault.ok() ? QString() : FaultWords::fault(fault), said);
    // Only what never came is the camera not answering.
    QCOMPARE(fault.noAnswer(), kind == CameraFault::CutReply);
}

// Runs the tests with a QCoreApplication, which supplies the event loop the spies wait in without
// needing a display. The moc include is required because the Q_OBJECT class is defined in a source
// file.
QTEST_GUILESS_MAIN(tst_CameraClient)
#include "tst_cameraclient.moc"
