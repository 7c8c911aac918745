#pragma once

#include "Destinations.h"
#include "DownloadTarget.h"
#include "FileOutcome.h"
#include "FileReport.h"
#include "PartFile.h"
#include "ProgressThrottle.h"
#include "ReadResult.h"
#include "RecordedCopies.h"
#include "ReplyFault.h"
#include "ReplyHead.h"
#include "StoppableThread.h"
#include "TransferOptions.h"
#include "TransferResult.h"
#include "Xxh64.h"
#include "resp_header.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVector>

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

class CameraConnection;
class HttpReader;
class PartSink;

// Fetches one recording from the camera's card with a hand-written HTTP GET on
// its own socket and stores it in the download folder (DownloadTarget names
// the local file). A recording already there, recorded with the camera's size
// and date, is not fetched again. The body goes to the recording's part file
// (PartFile, in the folder's private subfolder, named by the recording's
// identity), which a transfer that ends early keeps: the next download of the
// recording asks for the rest from ResumeOverlapBytes before the part's end,
// and goes on from the part only when those bytes come as the part holds
// them; else the part goes and the whole recording is fetched. No body is
// written past the recording's size (the information's, else the reply's
// length); one of no known size stops short of filling the disk. After the
// finished signal, so that the next file's transfer can run meanwhile, each
// complete part is flushed, read back from the disk and compared with the
// hash of what came in, and only then takes its local name; the outcome says
// how the file ended. With backup folders, every folder gets its own copy
// from the one transfer: the camera is read once.
class DownloadFileThread : public StoppableThread
{
    Q_OBJECT

public:
    // A resume asks again for this many of the part's last bytes (all of a
    // shorter part) and goes on only when the camera sends them unchanged.
    static constexpr qint64 ResumeOverlapBytes = 64 * 1024;
    // A peer that sends nothing for this long has stalled: the transfer fails.
    static constexpr int DefaultIdleTimeoutMs = TransferOptions::DefaultIdleTimeoutMs;
    // Connecting to the camera gives up after this long.
    static constexpr int ConnectTimeoutMs = 10000;

    // Fetches from the camera at cameraAddress:cameraPort into folder (ending
    // in "/"; empty: there is none, and the file fails).
    DownloadFileThread(const QString& cameraAddress, int cameraPort, const QString& folder,
                       QObject* parent = nullptr);
    // The same into folders: the main folder first, then the backups.
    DownloadFileThread(const QString& cameraAddress, int cameraPort, const QStringList& folders,
                       QObject* parent = nullptr);
    // Stops a running transfer (its part file stays for a resume) and waits
    // for the thread to end.
    ~DownloadFileThread() override;

    // Stops the transfer as the user asked: it reports Cancelled, and what
    // came in stays for a resume. Returns at once; callable from any thread.
    void cancel();

    // Whether the transfer that just ended did so because the camera went
    // silent, broke the connection or could not be reached, rather than for
    // something the camera said or the disk did. Set before
    // downloadFileFinished().
    bool lostCamera() const { return lost.load(); }

    QString fileName;
    // The camera's size of the recording from its information reply, or -1;
    // 0 counts as not known.
    qint64 cameraSize = -1;
    // The recording's date from its information reply (local time), or invalid.
    QDateTime recordedAt;
    QString fileUrlPrefix;
    // The folder the file is stored in, and the folders that get a copy
    // beside it.
    QString downloadFolder;
    QStringList backupFolders;
    // What each folder's manifest records (main first); a folder without an
    // entry here records nothing. A file of the recording's size counts as
    // its copy only when recorded, and is then read back and compared with
    // the record; one that is not recorded is compared once fetched.
    QVector<RecordedCopies> recorded;
    // The last reply's header; a legacy name, kept: fuzz_download reads it.
    resp_header header;
    // The socket's idle limit and the disk as the parts see it.
    TransferOptions options;

    // The file's report, once downloadFileOutcome() has come. It is handed
    // over under a lock rather than as the signal's argument: a thread
    // checker sees that ordering, not the one of the event queue.
    FileReport takeReport();

signals:
    // Once the camera's part is over, complete or not (not after a transfer
    // the destructor stopped): the window may start the next file.
    void downloadFileFinished();
    // How the file ended (its outcome: the result, the reason and its
    // numbers, the HTTP status or errno, or the two sizes that disagree), the
    // local name it has in the main folder, and how each folder's copy
    // stands. Downloaded comes only once the file and its folder entry are
    // flushed to disk and the file, read back from the disk, equals what
    // came in. The report waits in takeReport(). The thread's last signal:
    // the object may go once the report is taken.
    void downloadFileOutcome();
    // While the body comes in, spaced by ProgressThrottle and never later
    // than ProgressThrottle::ProgressIntervalMs after the bytes arrived; the
    // last report of a body carries its exact count. The counts are of the
    // whole file: a resumed transfer's first report gives the bytes kept from
    // before. totalBytes is 0 when the size is not known in advance.
    void updateDownloadFileProgress(qint64 bytesRead, qint64 totalBytes);
public slots:
    void DownloadFile(QString fileName);
    // A legacy name, kept: the thread has always offered it (fuzz_respheader
    // checks what it gives, ResponseHeader::parse).
    resp_header get_resp_header(char* response);

protected:
    void work() override;
    // A stop also wakes the reader where a destination's full queue holds
    // it.
    void wakeWork() override;

private:
    TransferResult transfer(const QByteArray& cardName, QString& localName);
    // Chooses each folder's local name for a recording of size bytes (-1:
    // not known) and opens the parts of those that need it; the parts go on
    // from the shortest of them.
    TransferResult prepare(qint64 size, DownloadTarget::SizeSource source, QString& localName);
    // Opens the connection, connects to the camera and sends the request.
    TransferResult sendRequest(CameraConnection& connection, const QByteArray& request);
    // Reads the header into head and tells whether its body can be stored.
    TransferResult receiveHeader(HttpReader& reader, ReplyHead& head);
    // The body into the parts after what they hold, in the framing head
    // gives; the last progress report follows it.
    TransferResult receiveBody(HttpReader& reader, const ReplyHead& head);
    // The sink a stop wakes, or none.
    void watch(PartSink* sink);
    // The outcome once the transfer has ended so, every copy stored and
    // read back where it came complete.
    FileOutcome finish(TransferResult transferred, QString& localName, int& verifiedFolders);

    ProgressThrottle progress;
    QByteArray hostAddress;
    int hostPort = 0;
    // The recording of the transfer in progress as far as it is known.
    RecordingFacts recording;
    std::atomic<bool> cancelled{false};
    std::atomic<bool> lost{false};
    Destinations destinations;
    std::mutex sinkLock;
    std::mutex reportLock;
    FileReport lastReport;
    PartSink* activeSink = nullptr;
    // What came in, from the recording's first byte on.
    Xxh64 receivedHash;
    // A resume's body first repeats these bytes of the part's end.
    QByteArray expectedTail;
    // A part kept from before was dropped: the camera no longer sent its
    // bytes.
    bool partChanged = false;
    // The rule the camera's reply broke, when it came but could not be read.
    ReplyFault unreadable = ReplyFault::None;
};
