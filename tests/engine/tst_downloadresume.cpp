/*
 * Runs the download thread against a scripted loopback camera and compares the stored file and the
 * requests the camera saw with what each case expects. A test puts a part on disk, queues the
 * camera's replies in answers and calls download, which returns when the thread has ended or the
 * wait has run out. The peer's responder takes one queued reply per request, so replies must be
 * queued in the order of the requests. Before each case init empties the folder, the queue and the
 * peer's records, while the peer, its port and the body last for the whole run.
 */
#include "DownloadFileThread.h"
#include "DownloadOutcome.h"
#include "ScriptedBody.h"
#include "ScriptedHttpPeer.h"
#include "Settings.h"
#include "TestEnvironment.h"

#include <QDir>
#include <QtTest>

#include <deque>
#include <mutex>

namespace {

constexpr int TransferWaitMs = 15000;
// Both well beyond the resume's overlap.
constexpr int Size = 200000;
constexpr int Kept = 100000;
// Where a resume of Kept bytes asks the camera to start: the overlap before
// the part's end comes again.
constexpr int From = Kept - int(DownloadFileThread::ResumeOverlapBytes);
// The two part names below spell out Size in digits: whoever changes Size must change them too, or
// the parts no longer belong to the recording under test.
const QString Name = QStringLiteral("A.MP4");
// The recording's part, in the download folder's parts' folder.
const QString Part = QStringLiteral(".partial/A.MP4.200000.part");
// Where an earlier version kept it, beside the recordings.
const QString OldPart = QStringLiteral(".A.MP4.200000.part");

// A file that can't be opened gives a text of its own rather than an empty array, so a missing
// file is not mistaken for an empty one and shows as such in a failed comparison.
QByteArray contentOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
}

// Creates the file but not its folder: the parts' folder has to exist already, which init sees to.
// A short write counts as a failure.
bool writeFile(const QString& path, const QByteArray& content)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(content) == content.size();
}

// Each field in fields brings its own line end; the last one added here makes the blank line that
// closes the header. "200 OK" with "Content-Length: 5\r\n" becomes "HTTP/1.1 200
// OK\r\nContent-Length: 5\r\n\r\n".
QByteArray header(const QByteArray& status, const QByteArray& fields)
{
    return "HTTP/1.1 " + status + "\r\n" + fields + "\r\n";
}

} // namespace

// A cut download resumes: with the recording's part on disk the request asks
// for the rest and the part's last ResumeOverlapBytes again, and only a reply
// that continues the part exactly (206 from there to the recording's end, of
// the recording's size, repeating the part's end) is appended; any other
// reply gives the whole file afresh. The stored file is the camera's, byte for
// byte, every time.
class tst_DownloadResume : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void reply_data();
    void reply();
    void wholePartConfirmed_data();
    void wholePartConfirmed();
    void otherSizesPartUntouched();
    void oldPartBesideIgnored();

private:
    struct Result
    {
        // Still -1 after a download means that no outcome was delivered, for instance because the
        // wait ran out.
        int outcome = -1;
        QString localName;
    };
    Result download(qint64 cameraSize);

    ScriptedHttpPeer peer;
    std::mutex lock;
    // Filled by the tests and emptied by the peer's responder; both hold lock while they touch it.
    std::deque<ScriptedHttpPeer::Script> answers;
    QString dcim;
    // Set once in initTestCase, which QtTest runs before the data functions that cut their replies
    // from it.
    QByteArray body;
};

void tst_DownloadResume::initTestCase()
{
    QVERIFY2(TestEnvironment::isIsolated(), "tests must run under tests/isolate.sh");
    QVERIFY2(peer.listening(), "the loopback peer could not listen");
    // Has to come before the first Settings::current(), since the settings are read only once per
    // process.
    TestEnvironment::writeLoopbackSettings({peer.port(), 9, 9});
    QCOMPARE(Settings::current().cameraPort, peer.port());
    dcim = Settings::current().downloadFolder + "/";
    body = ScriptedBody::pattern(Size);
    peer.setResponder([this](const QByteArray&) {
        std::lock_guard<std::mutex> guard(lock);
        // A request beyond the scripted ones gets no reply made up for it, so a thread that asks
        // too often can't finish on an answer the case did not plan.
        if (answers.empty()) {
            return ScriptedHttpPeer::dropped();
        }
        ScriptedHttpPeer::Script next = answers.front();
        answers.pop_front();
        return next;
    });
}

void tst_DownloadResume::init()
{
    QDir(dcim).removeRecursively();
    // Makes the download folder again along with the parts' folder inside it.
    QVERIFY(QDir().mkpath(dcim + ".partial"));
    peer.clear();
    std::lock_guard<std::mutex> guard(lock);
    answers.clear();
}

// One whole transfer, from start to the end of its thread. The result is filled in by the queued
// slot, so it is complete only after the posted events have been sent.
tst_DownloadResume::Result tst_DownloadResume::download(qint64 cameraSize)
{
    Result result;
    DownloadFileThread thread(TestEnvironment::cameraAddress(), TestEnvironment::cameraPort(),
                              TestEnvironment::downloadFolder());
    thread.fileName = Name;
    thread.cameraSize = cameraSize;
    // The slot reads the report and writes result on the test's thread. No event loop runs here,
    // so the call stays posted until sendPostedEvents, when the thread has ended but the object
    // still exists.
    connect(
        &thread, &DownloadFileThread::downloadFileOutcome, this,
        [&result, &thread] {
            const FileReport report = thread.takeReport();
            result.outcome = report.outcome.result;
            result.localName = report.localName;
        },
        Qt::QueuedConnection);
    thread.start();
    if (!thread.wait(TransferWaitMs)) {
        return result;
    }
    QCoreApplication::sendPostedEvents();
    return result;
}

// Each row pairs the camera's replies with the ranges expected in the requests, one entry per
// request. A reply that is accepted leaves one request; one that is turned down is followed by a
// second request without a range, answered with the whole file.
void tst_DownloadResume::reply_data()
{
    QTest::addColumn<QList<QByteArray>>("replies");
    QTest::addColumn<QList<QByteArray>>("ranges"); // the Range field of each request, "" for none

    const QByteArray rest = body.mid(From);
    const QByteArray restLength = "Content-Length: " + QByteArray::number(rest.size()) + "\r\n";
    const QByteArray whole =
        header("200 OK", "Content-Length: " + QByteArray::number(Size) + "\r\n") + body;
    const QByteArray asked = "Range:bytes=" + QByteArray::number(From) + "-";
    // The last position in a Content-Range is inclusive: 200000 bytes end at 199999, hence Size -
    // 1 in the rows below.
    const auto range = [](int first, int last, int total) {
        return "Content-Range: bytes " + QByteArray::number(first) + "-" +
               QByteArray::number(last) + "/" + QByteArray::number(total) + "\r\n";
    };
    const auto length = [](int bytes) {
        return "Content-Length: " + QByteArray::number(bytes) + "\r\n";
    };

    QTest::newRow("206 continues the part")
        << QList<QByteArray>{header("206 Partial Content",
                                    range(From, Size - 1, Size) + restLength) +
                             rest}
        << QList<QByteArray>{asked};
    // With no Content-Length to compare, the Content-Range alone tells that the reply runs to the
    // recording's end.
    QTest::newRow("206 without a length")
        << QList<QByteArray>{header("206 Partial Content", range(From, Size - 1, Size) +
                                                               "Transfer-Encoding: chunked\r\n") +
                             ScriptedBody::chunked(rest, 1000)}
        << QList<QByteArray>{asked};
    // One request is enough, because this reply already carries the whole file.
    QTest::newRow("200: the camera ignores the range")
        << QList<QByteArray>{whole} << QList<QByteArray>{asked};
    // Range and length agree with each other, and the bytes are the recording's own; only the
    // start, 1000 bytes too early, is not what was asked.
    QTest::newRow("206 from elsewhere")
        << QList<QByteArray>{header("206 Partial Content", range(From - 1000, Size - 1, Size) +
                                                               length(Size - From + 1000)) +
                                 body.mid(From - 1000),
                             whole}
        << QList<QByteArray>{asked, ""};
    // Starts where asked and repeats the part's end correctly, but announces 201000 bytes in all
    // instead of 200000.
    QTest::newRow("206 of another total")
        << QList<QByteArray>{header("206 Partial Content", range(From, Size + 999, Size + 1000) +
                                                               length(Size - From + 1000)) +
                                 rest + QByteArray(1000, 'x'),
                             whole}
        << QList<QByteArray>{asked, ""};
    // The range ends at 198999, and the length fits it. Appending this would leave the file 1000
    // bytes short.
    QTest::newRow("206 short of the end")
        << QList<QByteArray>{header("206 Partial Content",
                                    range(From, Size - 1001, Size) + length(Size - From - 1000)) +
                                 body.mid(From, Size - From - 1000),
                             whole}
        << QList<QByteArray>{asked, ""};
    QTest::newRow("416: the range refused")
        << QList<QByteArray>{header("416 Range Not Satisfiable", "Content-Range: bytes */" +
                                                                     QByteArray::number(Size) +
                                                                     "\r\nContent-Length: 0\r\n"),
                             whole}
        << QList<QByteArray>{asked, ""};
    // The Content-Range covers everything up to the end, while the Content-Length is 1000 bytes
    // less.
    QTest::newRow("206 whose length disagrees")
        << QList<QByteArray>{header("206 Partial Content",
                                    range(From, Size - 1, Size) + length(Size - From - 1000)) +
                                 body.mid(From, Size - From - 1000),
                             whole}
        << QList<QByteArray>{asked, ""};
    // The camera no longer sends the part's end: not its recording any more.
    QByteArray otherEnd = rest;
    // Index Kept - From - 1 of rest is byte Kept - 1 of the recording, the last one the part
    // holds. Flipping bits with a nonzero mask always changes it. The header is the same as in the
    // first row, so only comparing the repeated bytes can tell the two apart.
    otherEnd[Kept - From - 1] = char(otherEnd.at(Kept - From - 1) ^ 0x55);
    QTest::newRow("206 whose repeated bytes differ")
        << QList<QByteArray>{header("206 Partial Content",
                                    range(From, Size - 1, Size) + restLength) +
                                 otherEnd,
                             whole}
        << QList<QByteArray>{asked, ""};
}

void tst_DownloadResume::reply()
{
    QFETCH(QList<QByteArray>, replies);
    QFETCH(QList<QByteArray>, ranges);

    QVERIFY(writeFile(dcim + Part, body.left(Kept)));
    {
        std::lock_guard<std::mutex> guard(lock);
        // Queued before the thread starts, so the first request already finds its reply.
        for (const QByteArray& bytes : replies) {
            answers.push_back(ScriptedHttpPeer::reply(bytes));
        }
    }
    const Result result = download(Size);
    QCOMPARE(result.outcome, int(DownloadOutcome::Downloaded));
    QCOMPARE(result.localName, Name);
    QVERIFY2(contentOf(dcim + Name) == body, "the stored file is not the camera's");
    // Hidden files are listed as well, so a leftover with a leading dot would show. The parts'
    // folder is a directory and not in this list; the next line looks into it.
    QCOMPARE(QDir(dcim).entryList(QDir::Files | QDir::Hidden), QStringList{Name});
    QCOMPARE(QDir(dcim + ".partial").entryList(QDir::Files | QDir::Hidden), QStringList());

    const QList<QByteArray> requests = peer.requests();
    // Also keeps the indexing below within requests.
    QCOMPARE(requests.size(), ranges.size());
    for (int i = 0; i < ranges.size(); ++i) {
        const bool hasRange = requests.at(i).contains("\r\nRange:");
        if (ranges.at(i).isEmpty()) {
            QVERIFY2(!hasRange, qPrintable("a range was asked again: " + requests.at(i)));
        } else {
            // The line ends on both sides make the field match as a whole: a range that also named
            // an end, such as "-199999", would fail here.
            QVERIFY2(requests.at(i).contains("\r\n" + ranges.at(i) + "\r\n"),
                     requests.at(i).constData());
        }
    }
}

void tst_DownloadResume::wholePartConfirmed_data()
{
    QTest::addColumn<QList<QByteArray>>("replies");
    QTest::addColumn<QList<QByteArray>>("ranges");

    const QByteArray whole =
        header("200 OK", "Content-Length: " + QByteArray::number(Size) + "\r\n") + body;
    // The last byte, and the overlap before it.
    const int first = Size - 1 - int(DownloadFileThread::ResumeOverlapBytes);
    // The part's last byte counts as not yet held, so the range starts one byte before the usual
    // overlap. It covers the overlap plus one byte, from first to 199999, which is the Size -
    // first in the row below.
    const QByteArray last = "Range:bytes=" + QByteArray::number(first) + "-";
    QTest::newRow("206 with the last byte")
        << QList<QByteArray>{header("206 Partial Content",
                                    "Content-Range: bytes " + QByteArray::number(first) + "-" +
                                        QByteArray::number(Size - 1) + "/" +
                                        QByteArray::number(Size) + "\r\nContent-Length: " +
                                        QByteArray::number(Size - first) + "\r\n") +
                             body.mid(first)}
        << QList<QByteArray>{last};
    QTest::newRow("200: the camera ignores the range")
        << QList<QByteArray>{whole} << QList<QByteArray>{last};
    // The range's end, 200999, and the total, 201000, fit each other but not the part's size, so
    // the part can't be taken for the whole recording.
    QTest::newRow("206 of another total")
        << QList<QByteArray>{header("206 Partial Content",
                                    "Content-Range: bytes " + QByteArray::number(first) + "-" +
                                        QByteArray::number(Size + 999) + "/" +
                                        QByteArray::number(Size + 1000) + "\r\n") +
                                 body.mid(first) + QByteArray(1000, 'x'),
                             whole}
        << QList<QByteArray>{last, ""};
    QTest::newRow("416: the range refused")
        << QList<QByteArray>{header("416 Range Not Satisfiable", "Content-Range: bytes */" +
                                                                     QByteArray::number(Size) +
                                                                     "\r\nContent-Length: 0\r\n"),
                             whole}
        << QList<QByteArray>{last, ""};
}

// A part that already holds the recording's whole size is not stored on its
// own word: the camera is asked for the last byte (with the overlap before
// it), and its Content-Range total confirms the size (any other reply gives
// the whole file afresh).
void tst_DownloadResume::wholePartConfirmed()
{
    QFETCH(QList<QByteArray>, replies);
    QFETCH(QList<QByteArray>, ranges);

    // Its last byte is not the recording's: the camera's replaces it.
    QVERIFY(writeFile(dcim + Part, body.left(Size - 1) + char(body.at(Size - 1) ^ 0x55)));
    {
        std::lock_guard<std::mutex> guard(lock);
        for (const QByteArray& bytes : replies) {
            answers.push_back(ScriptedHttpPeer::reply(bytes));
        }
    }
    const Result result = download(Size);
    QCOMPARE(result.outcome, int(DownloadOutcome::Downloaded));
    // In the 206 row the changed byte, at 199999, lies just past the overlap, which ends at
    // 199998. The repeated bytes therefore match, and the file comes out right only if the reply's
    // last byte takes the place of the part's.
    QVERIFY2(contentOf(dcim + Name) == body, "the stored file is not the camera's");
    const QList<QByteArray> requests = peer.requests();
    QCOMPARE(requests.size(), ranges.size());
    for (int i = 0; i < ranges.size(); ++i) {
        QVERIFY2(ranges.at(i).isEmpty() ? !requests.at(i).contains("\r\nRange:")
                                        : requests.at(i).contains("\r\n" + ranges.at(i) + "\r\n"),
                 requests.at(i).constData());
    }
}

// A part of another recording of the same name (another size) is neither
// extended nor removed; the recording is fetched whole.
void tst_DownloadResume::otherSizesPartUntouched()
{
    // Differs from the part the download would use only in the size in its name, 5000 instead of
    // 200000.
    const QString other = ".partial/A.MP4.5000.part";
    QVERIFY(writeFile(dcim + other, QByteArray(3000, 'o')));
    {
        std::lock_guard<std::mutex> guard(lock);
        answers.push_back(ScriptedHttpPeer::reply(
            header("200 OK", "Content-Length: " + QByteArray::number(Size) + "\r\n") + body));
    }
    const Result result = download(Size);
    QCOMPARE(result.outcome, int(DownloadOutcome::Downloaded));
    QVERIFY(contentOf(dcim + Name) == body);
    QCOMPARE(contentOf(dcim + other), QByteArray(3000, 'o'));
    // Checked first because the next line takes the first request, which needs a list that is not
    // empty.
    QCOMPARE(peer.requests().size(), 1);
    QVERIFY2(!peer.requests().first().contains("Range:"), "a range was asked for another's part");
}

// A part that an earlier version left beside the recordings may as well be a
// card recording of that name: it is not resumed, and it stays as it is.
void tst_DownloadResume::oldPartBesideIgnored()
{
    // These are the recording's true first bytes, so resuming from them would still give a correct
    // file. The content check alone can't notice that; the missing Range field at the end does.
    QVERIFY(writeFile(dcim + OldPart, body.left(Kept)));
    {
        std::lock_guard<std::mutex> guard(lock);
        answers.push_back(ScriptedHttpPeer::reply(
            header("200 OK", "Content-Length: " + QByteArray::number(Size) + "\r\n") + body));
    }
    const Result result = download(Size);
    QCOMPARE(result.outcome, int(DownloadOutcome::Downloaded));
    QVERIFY(contentOf(dcim + Name) == body);
    QVERIFY2(contentOf(dcim + OldPart) == body.left(Kept), "the old part was changed");
    QCOMPARE(peer.requests().size(), 1);
    QVERIFY2(!peer.requests().first().contains("Range:"), "the old part was resumed");
}

QTEST_GUILESS_MAIN(tst_DownloadResume)
#include "tst_downloadresume.moc"
