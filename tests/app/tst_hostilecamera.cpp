#include "BatchEngine.h"
#include "CardWindow.h"
#include "MainWindow.h"
#include "ManifestFixture.h"
#include "PartFile.h"
#include "PlentyOfRoom.h"
#include "ScriptedHttpPeer.h"
#include "Settings.h"
#include "TestDisk.h"
#include "TestEnvironment.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QStatusBar>
#include <QtTest>

using namespace CardWindow;
using Peer = ScriptedHttpPeer;

namespace {
constexpr int BatchWaitMs = 30000;
// An endless body, as far as any transfer here gets: far past every size
// and free space reserve below.
constexpr int EndlessBytes = 16 * 1024 * 1024;
// The file system the free space hook plays: 64 MiB, so its reserve is 5 %.
constexpr qint64 SmallDiskBytes = 64LL * 1024 * 1024;
// A camera at one byte per this many milliseconds.
constexpr int TrickleMs = 700;
const QByteArray FilePath = "/sd/DCIM/100PELAG/";
const char Dot[] = " \u00b7 ";

// How the camera answers the GET of a recording.
enum class Answer
{
    Whole,        // 200 with the true Content-Length; a Range asked for gets its 206
    WrongLength,  // 200 saying Content-Length 3000, then sending the whole recording
    ToEnd,        // 200 without a length, the recording, then the end of the stream
    EndlessToEnd, // 200 without a length, then bytes that never end
    EndlessChunk, // a chunk of size 7FFFFFFFFFFFFFFF, then bytes that never end
    Trickle       // 200 with its length, then one byte at a time, slowly
};

// The camera's date of every recording ("create" below).
const QDateTime CameraDate(QDate(2026, 12, 18), QTime(10, 15, 30));

// A recording on the scripted camera's card.
struct Recording
{
    QString name;
    QByteArray bytes;
    // The size its information reply gives ("" for none).
    QByteArray infoSize;
    Answer answer = Answer::Whole;
};

// Bytes of size, different for every name, so a file holding another
// recording's bytes shows.
QByteArray bytesOf(const QString& name, int size)
{
    const uint seed = uint(qHash(name));
    QByteArray bytes(size, '\0');
    for (int i = 0; i < size; ++i) {
        bytes[i] = char((uint(i) * 131u + seed + uint(i) / 997u) & 0xFF);
    }
    return bytes;
}

// A recording whose information gives its true size.
Recording recording(const QString& name, int size, Answer answer = Answer::Whole)
{
    return {name, bytesOf(name, size), QByteArray::number(size), answer};
}

// One whose information gives infoSize instead.
Recording unsized(const QString& name, int size, Answer answer, const QByteArray& infoSize)
{
    return {name, bytesOf(name, size), infoSize, answer};
}

QByteArray header(const QByteArray& status, const QByteArray& fields)
{
    return "HTTP/1.1 " + status + "\r\n" + fields + "Connection: close\r\n\r\n";
}

// The first byte of the request's "Range: bytes=N-", or -1.
qint64 rangeOf(const QByteArray& request)
{
    const QRegularExpression range("\\r\\nRange: ?bytes=(\\d+)-\\r\\n");
    const QRegularExpressionMatch match = range.match(QString::fromLatin1(request));
    return match.hasMatch() ? match.captured(1).toLongLong() : -1;
}

Peer::Script answerOf(const Recording& card, const QByteArray& request)
{
    const QByteArray& bytes = card.bytes;
    const QByteArray length = QByteArray::number(bytes.size());
    switch (card.answer) {
    case Answer::Whole: {
        const qint64 from = rangeOf(request);
        if (from > 0 && from < bytes.size()) {
            const QByteArray rest = bytes.mid(int(from));
            return Peer::reply(header("206 Partial Content",
                                      "Content-Range: bytes " + QByteArray::number(from) + "-" +
                                          QByteArray::number(bytes.size() - 1) + "/" + length +
                                          "\r\nContent-Length: " + QByteArray::number(rest.size()) +
                                          "\r\n") +
                               rest);
        }
        return Peer::reply(header("200 OK", "Content-Length: " + length + "\r\n") + bytes);
    }
    case Answer::WrongLength:
        return Peer::reply(header("200 OK", "Content-Length: 3000\r\n") + bytes);
    case Answer::ToEnd:
        return Peer::reply(header("200 OK", QByteArray()) + bytes);
    case Answer::EndlessToEnd:
        return {Peer::send(header("200 OK", QByteArray()) + QByteArray(EndlessBytes, 'e')),
                Peer::silent()};
    case Answer::EndlessChunk:
        return {Peer::send(header("200 OK", "Transfer-Encoding: chunked\r\n") +
                           "7FFFFFFFFFFFFFFF\r\n" + QByteArray(EndlessBytes, 'c')),
                Peer::silent()};
    case Answer::Trickle: {
        Peer::Script script{Peer::send(header("200 OK", "Content-Length: " + length + "\r\n"))};
        for (const char byte : bytes) {
            script.push_back(Peer::pause(TrickleMs));
            script.push_back(Peer::send(QByteArray(1, byte)));
        }
        script.push_back(Peer::close());
        return script;
    }
    }
    return Peer::dropped();
}
} // namespace

Q_DECLARE_METATYPE(Recording)

// A hostile camera through the real window's download batch: card names
// that look like part files, sizes of 0 or that disagree, bodies that never
// end, a crawl. Whatever it does, no file is stored that is not byte for
// byte the camera's recording of that name, no part outgrows its recording,
// and the disk is not filled.
class tst_HostileCamera : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void batch_data();
    void batch();

private:
    void plant(const QString& setup, const QList<Recording>& card);
    // Every file and link under DCIM (the parts' folder aside) and outside,
    // with its content or the link's target.
    QMap<QString, QByteArray> snapshot() const;
    QStringList gets() const;

    Peer camera;
    QList<Recording> card;
    QString outside;
    MainWindow* window = nullptr;
};

void tst_HostileCamera::initTestCase()
{
    QVERIFY2(TestEnvironment::isIsolated(), "tests must run under tests/isolate.sh");
    QVERIFY2(camera.listening(), "the scripted camera could not listen");
    TestEnvironment::writeLoopbackSettings({camera.port(), 9, 9});
    QCOMPARE(Settings::current().cameraPort, camera.port());
    outside = qEnvironmentVariable("HOME") + "/outside/";
    const QByteArray prefix = "http://127.0.0.1:" + QByteArray::number(camera.port()) + FilePath;
    camera.setRequestResponder([this, prefix](const QByteArray& target, const QByteArray& request) {
        if (target == CountTarget) {
            return Peer::ok("var count=\"" + QByteArray::number(card.size()) + "\";\r\n");
        }
        if (target.startsWith(ListTarget)) {
            QByteArray list;
            for (const Recording& file : card) {
                list += "sd/DCIM/100PELAG/" + file.name.toLatin1() + ";";
            }
            return Peer::ok(list + "\r\n");
        }
        for (const Recording& file : card) {
            if (target == InfoTarget + file.name.toLatin1()) {
                return Peer::ok("var create=\"20261218101530\";var size=\"" + file.infoSize +
                                "\";var time=\"1\";\r\n");
            }
            if (target == prefix + file.name.toLatin1()) {
                return answerOf(file, request);
            }
        }
        return Peer::reply(header("404 Not Found", "Content-Length: 0\r\n"));
    });
}

void tst_HostileCamera::init()
{
    QDir(dcimFolder()).removeRecursively();
    QDir(outside).removeRecursively();
    QVERIFY(QDir().mkpath(dcimFolder()));
    QVERIFY(QDir().mkpath(outside));
    camera.clear();
    window = new MainWindow;
    PlentyOfRoom::give(window);
    // Bodies of no known size come near no reserve of the machine's disk.
    window->findChild<BatchEngine*>()->setTransferOptions(TestDisk::ample());
    QVERIFY2(showLinked(window), "the window must show and take the link report");
}

void tst_HostileCamera::cleanup()
{
    delete window;
    window = nullptr;
}

void tst_HostileCamera::plant(const QString& setup, const QList<Recording>& files)
{
    const auto write = [](const QString& path, const QByteArray& bytes) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(bytes), qint64(bytes.size()));
    };
    const Recording& a = files.first();
    if (setup == "old parts beside") {
        // What an earlier version left: a cut part of A, a whole one of B
        // that holds other bytes.
        write(dcimFolder() + ".A.MP4.1000.part", a.bytes.left(400));
        write(dcimFolder() + ".B.MP4.1000.part", bytesOf("another", 1000));
    } else if (setup == "link at the part") {
        write(outside + "target", "not a recording");
        QVERIFY(QDir().mkpath(partsFolder()));
        QVERIFY(QFile::link(outside + "target",
                            partsFolder() + PartFile::resumableName("A.MP4", 1000, CameraDate)));
    } else if (setup == ".partial a file") {
        write(dcimFolder() + ".partial", "a file of the user's");
        write(dcimFolder() + "B.MP4", files.at(1).bytes);
        QFile stored(dcimFolder() + "B.MP4");
        QVERIFY(stored.open(QIODevice::ReadWrite) &&
                stored.setFileTime(CameraDate, QFileDevice::FileModificationTime));
        // Downloaded before: recorded as the download records it.
        QVERIFY(ManifestFixture::record(dcimFolder(), {"B.MP4"}));
    } else if (setup == ".partial a link") {
        QVERIFY(QFile::link(outside, dcimFolder() + ".partial"));
    } else if (setup == "empty namesake") {
        write(dcimFolder() + "A.MP4", QByteArray());
    } else if (setup == "whole part") {
        // Its last byte is not the recording's: only the camera can say.
        QByteArray kept = a.bytes;
        kept[kept.size() - 1] = char(kept.at(kept.size() - 1) ^ 0x5A);
        QVERIFY(QDir().mkpath(partsFolder()));
        write(partsFolder() + PartFile::resumableName("A.MP4", a.bytes.size(), CameraDate), kept);
    }
}

QMap<QString, QByteArray> tst_HostileCamera::snapshot() const
{
    QMap<QString, QByteArray> entries;
    for (const QString& root : {dcimFolder(), outside}) {
        for (const QString& name : treeOf(root)) {
            const QString path = root + name;
            const QFileInfo info(path);
            if (name == ".partial" && info.isSymLink()) {
                entries.insert(path, "link to " + info.symLinkTarget().toUtf8());
            } else if (name.startsWith(".partial/") || info.isDir() ||
                       (root == dcimFolder() && name.startsWith("ascmhl/"))) {
                // The parts come and go; the manifest has tests of its own.
                continue;
            } else if (info.isSymLink()) {
                entries.insert(path, "link to " + info.symLinkTarget().toUtf8());
            } else {
                entries.insert(path, contentOf(path));
            }
        }
    }
    return entries;
}

QStringList tst_HostileCamera::gets() const
{
    const QByteArray prefix = "http://127.0.0.1:" + QByteArray::number(camera.port()) + FilePath;
    QStringList fetched;
    const QList<QByteArray> requests = camera.requests();
    const QList<QByteArray> targets = camera.targets();
    for (int i = 0; i < targets.size() && i < requests.size(); ++i) {
        if (!targets.at(i).startsWith(prefix)) {
            continue;
        }
        QString get = QString::fromLatin1(targets.at(i).mid(prefix.size()));
        const qint64 from = rangeOf(requests.at(i));
        if (from >= 0) {
            get += QString(" bytes=%1-").arg(from);
        }
        fetched << get;
    }
    return fetched;
}

void tst_HostileCamera::batch_data()
{
    QTest::addColumn<QList<Recording>>("files"); // the card, in the list's order
    QTest::addColumn<QString>("setup");          // what is on disk before (plant())
    QTest::addColumn<qint64>("freeSpace");       // bytes free on a 64 MiB disk, -1: the real one
    QTest::addColumn<QStringList>("fetched");    // the GETs, in order, with their ranges
    QTest::addColumn<QString>("summary");
    QTest::addColumn<QStringList>("failed");  // "name: reason" of each failed row
    QTest::addColumn<QStringList>("renamed"); // "name: local name" of each stored beside
    const QStringList none;
    const QString dot(Dot);
    const auto failedOne = [&](int of, const QString& name, const QString& reason) {
        return QString("Downloaded %1 of %2").arg(of - 1).arg(of) + dot + "1 failed: " + name +
               " (" + reason + ")";
    };

    // A card recording named as another's part is a recording: fetched and
    // stored as it is, and never taken for that other's part.
    QTest::newRow("card names of part files")
        << QList<Recording>{recording("A.MP4", 1000), recording(".A.MP4.1000.part", 1000),
                            recording("B.MP4", 1000), recording(".B.MP4.1000.part", 400)}
        << "" << qint64(-1) << QStringList{".B.MP4.1000.part", "B.MP4", ".A.MP4.1000.part", "A.MP4"}
        << "Downloaded 4 of 4" << none << none;
    // Parts an earlier version left beside the recordings may be recordings:
    // neither resumed nor removed.
    QTest::newRow("old parts beside the recordings")
        << QList<Recording>{recording("A.MP4", 1000), recording("B.MP4", 1000)}
        << "old parts beside" << qint64(-1) << QStringList{"B.MP4", "A.MP4"} << "Downloaded 2 of 2"
        << none << none;
    QTest::newRow("a recording named .partial")
        << QList<Recording>{recording("A.MP4", 1000), recording(".partial", 1000)} << ""
        << qint64(-1) << QStringList{".partial", "A.MP4"}
        << "Downloaded 2 of 2" + dot + "1 stored under a new name: .partial-1" << none
        << QStringList{".partial: .partial-1"};
    QTest::newRow("a link at the part's name")
        << QList<Recording>{recording("A.MP4", 1000)} << "link at the part" << qint64(-1)
        << QStringList{"A.MP4"} << "Downloaded 1 of 1" << none << none;
    const QString isFile =
        "a file named .partial in the download folder stands where the part files go";
    QTest::newRow(".partial is a file")
        << QList<Recording>{recording("A.MP4", 1000), recording("B.MP4", 2000)} << ".partial a file"
        << qint64(-1) << QStringList()
        << "Downloaded 0 of 2" + dot + "1 already downloaded" + dot + "1 failed: A.MP4 (" + isFile +
               ")"
        << QStringList{"A.MP4: " + isFile} << none;
    const QString isLink =
        "a link named .partial in the download folder stands where the part files go";
    QTest::newRow(".partial is a link")
        << QList<Recording>{recording("A.MP4", 1000)} << ".partial a link" << qint64(-1)
        << QStringList() << failedOne(1, "A.MP4", isLink) << QStringList{"A.MP4: " + isLink}
        << none;

    // An information size of 0 is no size: the reply decides, and nothing
    // counts as downloaded for it.
    QTest::newRow("information size 0")
        << QList<Recording>{unsized("A.MP4", 5000, Answer::Whole, "0")} << "" << qint64(-1)
        << QStringList{"A.MP4"} << "Downloaded 1 of 1" << none << none;
    QTest::newRow("information size 0, an empty file of the name")
        << QList<Recording>{unsized("A.MP4", 5000, Answer::Whole, "0")} << "empty namesake"
        << qint64(-1) << QStringList{"A.MP4"}
        << "Downloaded 1 of 1" + dot + "1 stored under a new name: A-1.MP4" << none
        << QStringList{"A.MP4: A-1.MP4"};
    QTest::newRow("information size 0, a reply without length")
        << QList<Recording>{unsized("A.MP4", 5000, Answer::ToEnd, "0")} << "" << qint64(-1)
        << QStringList{"A.MP4"} << "Downloaded 1 of 1" << none << none;
    // A part that holds the whole size asks for the last byte.
    QTest::newRow("a part holding the whole size")
        << QList<Recording>{recording("A.MP4", 1000)} << "whole part" << qint64(-1)
        << QStringList{"A.MP4 bytes=0-"} << "Downloaded 1 of 1" << none << none;

    // Sizes that disagree fail that recording; the batch goes on.
    const QString disagree = "the camera's sizes for this recording disagree: 5000 and 3000";
    QTest::newRow("sizes disagree")
        << QList<Recording>{recording("B.MP4", 1000), recording("A.MP4", 5000, Answer::WrongLength)}
        << "" << qint64(-1) << QStringList{"A.MP4", "B.MP4"} << failedOne(2, "A.MP4", disagree)
        << QStringList{"A.MP4: " + disagree} << none;

    // No body goes past the recording's size.
    const QString past = "the camera sent more than the recording's size";
    QTest::newRow("endless body") << QList<Recording>{recording("B.MP4", 1000),
                                                      recording("A.MP4", 5000,
                                                                Answer::EndlessToEnd)}
                                  << "" << qint64(-1) << QStringList{"A.MP4", "B.MP4"}
                                  << failedOne(2, "A.MP4", past) << QStringList{"A.MP4: " + past}
                                  << none;
    QTest::newRow("endless chunk")
        << QList<Recording>{recording("B.MP4", 1000),
                            recording("A.MP4", 5000, Answer::EndlessChunk)}
        << "" << qint64(-1) << QStringList{"A.MP4", "B.MP4"} << failedOne(2, "A.MP4", past)
        << QStringList{"A.MP4: " + past} << none;
    // With no size at all, the free space reserve: 3.2 MiB of the 64 MiB
    // disk, 8 MiB free.
    const QString fill = "the camera's reply has no size and would fill the disk";
    const qint64 free = 8LL * 1024 * 1024;
    QTest::newRow("endless body of no size")
        << QList<Recording>{recording("B.MP4", 1000),
                            unsized("A.MP4", 5000, Answer::EndlessToEnd, "0")}
        << "" << free << QStringList{"A.MP4", "B.MP4"} << failedOne(2, "A.MP4", fill)
        << QStringList{"A.MP4: " + fill} << none;
    QTest::newRow("endless chunk of no size")
        << QList<Recording>{recording("B.MP4", 1000),
                            unsized("A.MP4", 5000, Answer::EndlessChunk, "")}
        << "" << free << QStringList{"A.MP4", "B.MP4"} << failedOne(2, "A.MP4", fill)
        << QStringList{"A.MP4: " + fill} << none;

    // A crawl shows no speed and no time left.
    QTest::newRow("about one byte a second")
        << QList<Recording>{recording("A.MP4", 4, Answer::Trickle)} << "" << qint64(-1)
        << QStringList{"A.MP4"} << "Downloaded 1 of 1" << none << none;
}

// Each row: the card browsed, every row selected, one click on Download.
// Asserted: the GETs sent, the summary and each row's tooltip, that DCIM
// holds what was there before and the stored recordings and nothing else,
// each byte for byte the camera's recording of its name, and that no part
// is left.
void tst_HostileCamera::batch()
{
    QFETCH(QList<Recording>, files);
    QFETCH(QString, setup);
    QFETCH(qint64, freeSpace);
    QFETCH(QStringList, fetched);
    QFETCH(QString, summary);
    QFETCH(QStringList, failed);
    QFETCH(QStringList, renamed);

    card = files;
    plant(setup, files);
    const QMap<QString, QByteArray> before = snapshot();
    QVERIFY2(CardWindow::browse(window), "the browse did not end");
    QCOMPARE(table(window)->rowCount(), files.size());
    selectAll(window)->setChecked(true);
    camera.clear();
    if (freeSpace >= 0) {
        TransferOptions small;
        small.disk = [freeSpace] { return TransferOptions::Disk{SmallDiskBytes, freeSpace}; };
        window->findChild<BatchEngine*>()->setTransferOptions(small);
    }
    QStringList shown;
    connect(window->statusBar(), &QStatusBar::messageChanged, this,
            [&shown](const QString& text) { shown << text; });

    QPushButton* download = button(window, "pushButtonDownloadFile");
    download->click();
    QVERIFY2(!download->isEnabled(), "the batch did not start");
    QVERIFY2(QTest::qWaitFor([download] { return download->isEnabled(); }, BatchWaitMs),
             "the batch did not end");
    QVERIFY2(waitForVerdict(window), "the summary's verdict did not come");

    QCOMPARE(gets(), fetched);
    QCOMPARE(afterVerdict(window), summary);

    QMap<QString, QString> reasons;
    for (const QString& entry : failed) {
        reasons.insert(entry.section(": ", 0, 0), entry.section(": ", 1));
    }
    QMap<QString, QString> localNames;
    for (const QString& entry : renamed) {
        localNames.insert(entry.section(": ", 0, 0), entry.section(": ", 1));
    }
    // What is there afterwards: what was there before, and each recording
    // that did not fail, under its name or the one beside.
    QMap<QString, QByteArray> after = before;
    for (int row = 0; row < files.size(); ++row) {
        const Recording& file = files.at(row);
        const QString tip = table(window)->item(row, 0)->toolTip();
        // The whole name first, then the state, then a failure's reason.
        QVERIFY2(tip.startsWith(file.name + "\n"), qPrintable(tip + " does not name " + file.name));
        const QString marks = tip.mid(file.name.size());
        if (reasons.contains(file.name)) {
            QVERIFY2(marks.endsWith("\nDownload failed: " + reasons.value(file.name)),
                     qPrintable(tip));
            continue;
        }
        QVERIFY2(!marks.contains("Download failed"), qPrintable(file.name + " is marked: " + tip));
        const QString local = dcimFolder() + localNames.value(file.name, file.name);
        QVERIFY2(contentOf(local) == file.bytes,
                 qPrintable(local + " is not the camera's " + file.name));
        if (!before.contains(local)) {
            after.insert(local, file.bytes);
        }
    }
    const QMap<QString, QByteArray> now = snapshot();
    QCOMPARE(now.keys(), after.keys());
    for (auto it = after.constBegin(); it != after.constEnd(); ++it) {
        QVERIFY2(now.value(it.key()) == it.value(), qPrintable(it.key() + " changed"));
    }
    // A file under a recording's name is that recording, unless it was
    // there before.
    for (const Recording& file : files) {
        const QString path = dcimFolder() + file.name;
        QVERIFY2(before.contains(path) || !QFileInfo(path).isFile() ||
                     contentOf(path) == file.bytes,
                 qPrintable(path + " holds other bytes than the camera's " + file.name));
    }
    QVERIFY2(partEntries().isEmpty(), qPrintable("parts left: " + partEntries().join(' ')));

    // Under 1 KB/s no speed (nor the time left that goes with it); the
    // progress itself was shown.
    const QString first = files.last().name + QString(Dot) + "file 1 of ";
    QVERIFY2(!shown.filter(QRegularExpression("^" + QRegularExpression::escape(first))).isEmpty(),
             qPrintable("no progress shown: " + shown.join(" | ")));
    for (const QString& text : shown) {
        QVERIFY2(!text.contains(QRegularExpression("\\b[0-9]+ B/s")),
                 qPrintable("a speed under 1 KB/s shown: " + text));
    }
}

QTEST_MAIN(tst_HostileCamera)
#include "tst_hostilecamera.moc"
