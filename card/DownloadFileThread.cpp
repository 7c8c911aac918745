#include "DownloadFileThread.h"

#include "CardFileName.h"
#include "DownloadFolder.h"
#include "Settings.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>

#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <memory>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr int TempNameTries = 16;
constexpr int TempSuffixLength = 6;
// Longest name of a file in a folder (NAME_MAX on Linux file systems).
constexpr int FolderEntryBytes = 255;
// What the temporary name adds: a dot before the name, one before the
// suffix, the suffix and ".part".
constexpr int TempNameExtraBytes = 1 + 1 + TempSuffixLength + 5;
constexpr qint64 MaxContentLength = std::numeric_limits<qint64>::max();
constexpr int StatusOkFirst = 200;
constexpr int StatusOkLast = 299;

// Closes a descriptor when the transfer leaves its scope.
class Descriptor
{
public:
    explicit Descriptor(int fd) : fd(fd) {}
    ~Descriptor()
    {
        if (fd >= 0) {
            ::close(fd);
        }
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd; }
    // Closes now and reports whether the close succeeded.
    bool close()
    {
        const int r = ::close(fd);
        fd = -1;
        return r == 0;
    }

private:
    int fd;
};

// The hidden file the body is written to. Removed when the transfer fails;
// renamed over the target when it is complete.
class PartFile
{
public:
    ~PartFile()
    {
        if (fd >= 0) {
            ::close(fd);
        }
        if (!path.isEmpty()) {
            ::unlink(path.constData());
        }
    }

    // Creates a new file next to target, never opening one that exists.
    bool create(const QString& folder, const QString& name)
    {
        static const char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
        // A long card name leaves no room for the additions: such a file is
        // named by its suffix alone.
        const QString stem = QFile::encodeName(name).size() <= FolderEntryBytes - TempNameExtraBytes
                                 ? name
                                 : QString();
        for (int attempt = 0; attempt < TempNameTries; ++attempt) {
            QString suffix;
            for (int i = 0; i < TempSuffixLength; ++i) {
                suffix += QLatin1Char(
                    letters[QRandomGenerator::global()->bounded(int(sizeof(letters) - 1))]);
            }
            const QByteArray candidate = QFile::encodeName(folder + QLatin1Char('.') + stem +
                                                           QLatin1Char('.') + suffix + ".part");
            fd = ::open(candidate.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0777);
            if (fd >= 0) {
                path = candidate;
                return true;
            }
            if (errno != EEXIST) {
                return false;
            }
        }
        return false;
    }

    bool write(const char* data, qint64 size)
    {
        while (size > 0) {
            const ssize_t n = ::write(fd, data, size_t(size));
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n <= 0) {
                return false;
            }
            data += n;
            size -= n;
        }
        return true;
    }

    // Moves the complete file over target in one step. The file stays open
    // for the flush to disk, which comes after the window has been told.
    bool commit(const QByteArray& target)
    {
        if (::rename(path.constData(), target.constData()) != 0) {
            return false;
        }
        path.clear();
        return true;
    }

    // The open descriptor of a committed file, now the caller's.
    int release()
    {
        const int released = fd;
        fd = -1;
        return released;
    }

private:
    int fd = -1;
    QByteArray path;
};

struct HeaderBufferFree
{
    void operator()(char* p) const { std::free(p); }
};

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

QByteArray trimmedBlanks(const QByteArray& text)
{
    int begin = 0;
    int end = text.size();
    while (begin < end && isBlank(text.at(begin))) {
        ++begin;
    }
    while (end > begin && isBlank(text.at(end - 1))) {
        --end;
    }
    return text.mid(begin, end - begin);
}

// A plain decimal number that fits a 64-bit signed count, or -1.
qint64 parseLength(const QByteArray& text)
{
    if (text.isEmpty()) {
        return -1;
    }
    qint64 value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') {
            return -1;
        }
        const int digit = c - '0';
        if (value > (MaxContentLength - digit) / 10) {
            return -1;
        }
        value = value * 10 + digit;
    }
    return value;
}

// Chunk size of a chunked body's size line (extensions after ";" ignored), or -1.
qint64 parseChunkSize(const QByteArray& line)
{
    int end = line.indexOf(';');
    const QByteArray digits = trimmedBlanks(end < 0 ? line : line.left(end));
    if (digits.isEmpty()) {
        return -1;
    }
    qint64 value = 0;
    for (const char c : digits) {
        int digit;
        if (c >= '0' && c <= '9') {
            digit = c - '0';
        } else if (c >= 'a' && c <= 'f') {
            digit = c - 'a' + 10;
        } else if (c >= 'A' && c <= 'F') {
            digit = c - 'A' + 10;
        } else {
            return -1;
        }
        if (value > (MaxContentLength - digit) / 16) {
            return -1;
        }
        value = value * 16 + digit;
    }
    return value;
}

// The header is over at an empty line: CR LF CR LF, LF LF, or a mix of both.
bool headerComplete(const char* text, int length)
{
    if (length >= 2 && text[length - 1] == '\n' && text[length - 2] == '\n') {
        return true;
    }
    return length >= 3 && text[length - 1] == '\n' && text[length - 2] == '\r' &&
           text[length - 3] == '\n';
}

void printLine(const char* text)
{
    std::fputs(text, stdout);
    std::fflush(stdout);
}

} // namespace

DownloadFileThread::DownloadFileThread(QObject* parent) : QThread(parent)
{
    const Settings& settings = Settings::current();
    hostAddress = settings.cameraAddress.toLatin1();
    hostPort = settings.cameraPort;
    fileUrlPrefix = urlPrefix(settings.cameraAddress, settings.cameraPort);
    if (::pipe(wakeFds) == 0) {
        for (const int fd : wakeFds) {
            ::fcntl(fd, F_SETFD, FD_CLOEXEC);
            ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
        }
    } else {
        wakeFds[0] = wakeFds[1] = -1;
    }
    qDebug() << "DownloadFileThread build";
}

DownloadFileThread::~DownloadFileThread()
{
    requestInterruption();
    wakeWorker();
    wait();
    (void)runEnded.load(std::memory_order_acquire);
    for (const int fd : wakeFds) {
        if (fd >= 0) {
            ::close(fd);
        }
    }
    qDebug() << "DownloadFileThread ~";
}

QString DownloadFileThread::urlPrefix(const QString& address, int port)
{
    return QStringLiteral("http://") + QString::fromLatin1(hostValue(address, port)) +
           QStringLiteral("/sd/DCIM/100PELAG/");
}

QByteArray DownloadFileThread::hostValue(const QString& address, int port)
{
    QByteArray host = address.toLatin1();
    if (port != DefaultHttpPort) {
        host += ':' + QByteArray::number(port);
    }
    return host;
}

QByteArray DownloadFileThread::requestText(const QByteArray& url, const QByteArray& host)
{
    QByteArray text;
    text.reserve(RequestBufferBytes);
    text += "GET " + url + " HTTP/1.1\r\n";
    text += "Accept:text/html,application/xhtml+xml,application/xml;q=0.9,image/webp,*/*;q=0.8\r\n";
    text += "User-Agent:Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/537(KHTML, like Gecko) "
            "Chrome/47.0.2526Safari/537.36\r\n";
    text += "Host:" + host + "\r\n";
    text += "Connection:close\r\n";
    text += "\r\n";
    return text;
}

void DownloadFileThread::run()
{
    DownloadFile(fileName);
    // The thread's last signal: run() returns right after it.
    if (!isInterruptionRequested()) {
        emit downloadFileFlushed();
    }
    runEnded.store(true, std::memory_order_release);
}

void DownloadFileThread::DownloadFile(QString fileName)
{
    const QByteArray cardName = fileName.toUtf8();
    if (!CardFileName::isSafe(cardName)) {
        qDebug() << "DownloadFileThread refused file name" << fileName;
    } else if (!transfer(cardName, fileName) && !isInterruptionRequested()) {
        qDebug() << "DownloadFileThread failed" << fileName;
    }
    // A transfer stopped by the destructor has nobody left to tell.
    if (!isInterruptionRequested()) {
        emit downloadFileFinished();
    }
    flushStored();
}

// The window goes on with the next file meanwhile: waiting for the disk
// before telling it would make every download as slow as the disk, while a
// file left to the system's own write-back may sit in memory for half a
// minute. A stop does not skip this: the data is complete and wanted.
void DownloadFileThread::flushStored()
{
    if (storedFd < 0) {
        return;
    }
    if (::fsync(storedFd) != 0) {
        qDebug() << "DownloadFileThread could not flush" << fileName << "to disk";
    }
    ::close(storedFd);
    storedFd = -1;
    // The folder too, so that the file's new name is on disk as well.
    const int folder = ::open(storedFolder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
}

resp_header DownloadFileThread::get_resp_header(char* response)
{
    resp_header parsed;
    if (response == nullptr) {
        return parsed;
    }
    const QByteArray text(response);

    const int http = text.indexOf("HTTP/");
    if (http >= 0) {
        int i = http;
        while (i < text.size() && !isBlank(text.at(i)) && text.at(i) != '\r' &&
               text.at(i) != '\n') {
            ++i;
        }
        while (i < text.size() && isBlank(text.at(i))) {
            ++i;
        }
        int code = 0;
        int digits = 0;
        while (i < text.size() && digits < 3 && text.at(i) >= '0' && text.at(i) <= '9') {
            code = code * 10 + (text.at(i) - '0');
            ++i;
            ++digits;
        }
        if (digits == 3 && (i == text.size() || text.at(i) < '0' || text.at(i) > '9')) {
            parsed.status_code = code;
        }
    }

    QList<QByteArray> lengths;
    QByteArray codings;
    bool typeSeen = false;
    const QList<QByteArray> lines = text.split('\n');
    for (QByteArray line : lines) {
        if (line.endsWith('\r')) {
            line.chop(1);
        }
        const int colon = line.indexOf(':');
        if (colon <= 0 || isBlank(line.at(0))) {
            continue; // the status line, a folded line, or no field at all
        }
        const QByteArray name = line.left(colon).toLower();
        const QByteArray value = trimmedBlanks(line.mid(colon + 1));
        if (name == "content-length") {
            for (const QByteArray& item : value.split(',')) {
                lengths.append(trimmedBlanks(item));
            }
        } else if (name == "transfer-encoding") {
            if (!codings.isEmpty()) {
                codings += ',';
            }
            codings += value;
        } else if (name == "content-type" && !typeSeen) {
            typeSeen = true;
            int end = 0;
            while (end < value.size() && !isBlank(value.at(end))) {
                ++end;
            }
            const int size = qMin(end, resp_header::ContentTypeBytes - 1);
            std::memcpy(parsed.content_type, value.constData(), size_t(size));
            parsed.content_type[size] = '\0';
        }
    }

    if (!lengths.isEmpty()) {
        const qint64 first = parseLength(lengths.first());
        bool allSame = first >= 0;
        for (const QByteArray& item : lengths) {
            allSame = allSame && parseLength(item) == first;
        }
        if (allSame) {
            parsed.length_state = resp_header::LengthValid;
            parsed.content_length = first;
        } else {
            parsed.length_state =
                lengths.size() == 1 ? resp_header::LengthUnusable : resp_header::LengthConflict;
        }
    }

    if (!codings.isEmpty()) {
        QList<QByteArray> list;
        for (const QByteArray& item : codings.toLower().split(',')) {
            const QByteArray coding = trimmedBlanks(item);
            if (!coding.isEmpty() && coding != "identity") {
                list.append(coding);
            }
        }
        if (list.size() == 1 && list.first() == "chunked") {
            parsed.coding = resp_header::CodingChunked;
        } else if (!list.isEmpty()) {
            parsed.coding = resp_header::CodingUnsupported;
        }
    }
    return parsed;
}

void DownloadFileThread::wakeWorker()
{
    if (wakeFds[1] >= 0) {
        const char byte = 1;
        // A full pipe already wakes the worker; nothing to do then.
        [[maybe_unused]] const ssize_t n = ::write(wakeFds[1], &byte, 1);
    }
}

DownloadFileThread::Io DownloadFileThread::waitFor(int fd, short events, int timeoutMs)
{
    for (;;) {
        if (isInterruptionRequested()) {
            return Io::Stopped;
        }
        pollfd fds[2] = {{fd, events, 0}, {wakeFds[0], POLLIN, 0}};
        const int r = ::poll(fds, wakeFds[0] >= 0 ? 2 : 1, timeoutMs);
        if (r < 0 && errno == EINTR) {
            continue;
        }
        if (r < 0) {
            return Io::Failed;
        }
        if (isInterruptionRequested() || (fds[1].revents & POLLIN)) {
            return Io::Stopped;
        }
        if (r == 0) {
            return Io::TimedOut;
        }
        return Io::Ready;
    }
}

DownloadFileThread::Io DownloadFileThread::connectTo(int fd)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(quint16(hostPort));
    if (::inet_pton(AF_INET, hostAddress.constData(), &address.sin_addr) != 1) {
        printLine("Get IP failed\n");
        return Io::Failed;
    }
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
        return Io::Ready;
    }
    if (errno != EINPROGRESS && errno != EINTR) {
        return Io::Failed;
    }
    const Io io = waitFor(fd, POLLOUT, ConnectTimeoutMs);
    if (io != Io::Ready) {
        return io;
    }
    int error = 0;
    socklen_t size = sizeof error;
    if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) != 0 || error != 0) {
        return Io::Failed;
    }
    return Io::Ready;
}

DownloadFileThread::Io DownloadFileThread::sendAll(int fd, const QByteArray& bytes)
{
    const char* data = bytes.constData();
    qint64 left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::send(fd, data, size_t(left), MSG_NOSIGNAL);
        if (n > 0) {
            data += n;
            left -= n;
            continue;
        }
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            const Io io = waitFor(fd, POLLOUT, idleTimeoutMs);
            if (io != Io::Ready) {
                return io;
            }
            continue;
        }
        return Io::Failed;
    }
    return Io::Ready;
}

DownloadFileThread::Io DownloadFileThread::receive(int fd, char* buffer, qint64 size, qint64& count)
{
    count = 0;
    for (;;) {
        if (isInterruptionRequested()) {
            return Io::Stopped;
        }
        const ssize_t n = ::recv(fd, buffer, size_t(size), 0);
        if (n > 0) {
            count = n;
            return Io::Ready;
        }
        if (n == 0) {
            return Io::End;
        }
        if (errno == EINTR) {
            continue;
        }
        if (errno != EAGAIN && errno != EWOULDBLOCK) {
            return Io::Failed;
        }
        const Io io = waitReadable(fd);
        if (io != Io::Ready) {
            return io;
        }
    }
}

DownloadFileThread::Io DownloadFileThread::waitReadable(int fd)
{
    QElapsedTimer idle;
    idle.start();
    for (;;) {
        const qint64 left = idleTimeoutMs - idle.elapsed();
        if (left <= 0) {
            return Io::TimedOut;
        }
        // A pause in the body must not leave the bar behind the bytes.
        const bool pending = progressPending();
        const int wait = pending ? int(qMin<qint64>(left, msUntilReportDue())) : int(left);
        const Io io = waitFor(fd, POLLIN, wait);
        if (io != Io::TimedOut) {
            return io;
        }
        if (pending) {
            reportProgress();
        }
    }
}

void DownloadFileThread::noteReceived(qint64 count)
{
    bodyReceived += count;
    const bool stepDone =
        bodyTotal > 0 && bodyReceived - bodyReported >= bodyTotal / ProgressStepDivisor;
    if (!reportedOnce || stepDone || sinceReport.elapsed() >= ProgressIntervalMs) {
        reportProgress();
    }
}

void DownloadFileThread::reportProgress()
{
    if (!progressPending() || isInterruptionRequested()) {
        return;
    }
    bodyReported = bodyReceived;
    reportedOnce = true;
    sinceReport.start();
    emit updateDownloadFileProgress(bodyReceived, bodyTotal);
}

int DownloadFileThread::msUntilReportDue() const
{
    if (!reportedOnce) {
        return 0;
    }
    return int(qMax<qint64>(0, ProgressIntervalMs - sinceReport.elapsed()));
}

DownloadFileThread::Io DownloadFileThread::readHeader(int fd)
{
    int capacity = HeaderBufferBytes;
    std::unique_ptr<char, HeaderBufferFree> buffer(
        static_cast<char*>(std::malloc(size_t(capacity))));
    if (!buffer) {
        printLine("realloc failed\n");
        return Io::Failed;
    }
    int length = 0;
    for (;;) {
        // One byte at a time, so that no byte of the body is taken with the header.
        char byte = 0;
        qint64 count = 0;
        const Io io = receive(fd, &byte, 1, count);
        if (io != Io::Ready) {
            return io == Io::End ? Io::Failed : io;
        }
        if (byte == '\0') {
            return Io::Failed; // no header holds a zero byte
        }
        if (length + 2 > capacity) {
            if (capacity >= MaxHeaderBytes) {
                qDebug() << "DownloadFileThread header longer than" << MaxHeaderBytes << "bytes";
                return Io::Failed;
            }
            const int grown = qMin(capacity * 2, MaxHeaderBytes);
            char* bigger = static_cast<char*>(std::realloc(buffer.get(), size_t(grown)));
            if (bigger == nullptr) {
                printLine("realloc failed\n");
                return Io::Failed;
            }
            buffer.release();
            buffer.reset(bigger);
            capacity = grown;
        }
        buffer.get()[length++] = byte;
        buffer.get()[length] = '\0';
        if (headerComplete(buffer.get(), length)) {
            header = get_resp_header(buffer.get());
            return Io::Ready;
        }
    }
}

DownloadFileThread::Io DownloadFileThread::readLine(int fd, QByteArray& line)
{
    line.clear();
    for (;;) {
        char byte = 0;
        qint64 count = 0;
        const Io io = receive(fd, &byte, 1, count);
        if (io != Io::Ready) {
            return io;
        }
        if (byte == '\n') {
            if (line.endsWith('\r')) {
                line.chop(1);
            }
            return Io::Ready;
        }
        if (line.size() >= MaxChunkLineBytes) {
            return Io::Failed;
        }
        line += byte;
    }
}

bool DownloadFileThread::transfer(const QByteArray& cardName, const QString& localName)
{
    const QByteArray url = fileUrlPrefix.toLatin1() + CardFileName::toUrl(cardName);
    const QString folder = DownloadFolder::path();
    if (folder.isEmpty()) {
        return false; // never a DCIM folder at the file system's root
    }
    QDir().mkpath(folder);
    const QByteArray target = QFile::encodeName(folder + localName);
    const QByteArray request =
        requestText(url, hostValue(QString::fromLatin1(hostAddress), hostPort));
    if (request.size() >= RequestBufferBytes) {
        return false;
    }

    Descriptor socket(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (socket.get() < 0) {
        std::printf("invalid socket descriptor: %d\n", socket.get());
        std::fflush(stdout);
        return false;
    }
    Io io = connectTo(socket.get());
    if (io == Io::Failed || io == Io::TimedOut) {
        std::printf("connect failed, return: %d\n", -1);
        std::fflush(stdout);
    }
    if (io != Io::Ready) {
        return false;
    }
    if (sendAll(socket.get(), request) != Io::Ready) {
        return false;
    }

    if (readHeader(socket.get()) != Io::Ready) {
        return false;
    }
    if (header.status_code < StatusOkFirst || header.status_code > StatusOkLast) {
        qDebug() << "DownloadFileThread reply status" << header.status_code;
        return false;
    }
    // A length that cannot be read ("-6", "crap", past 64 bits) or two that
    // disagree leave the body's end unknown: such a reply could be stored cut
    // short as if it were whole, so none of it is kept.
    const bool lengthBroken = header.length_state == resp_header::LengthConflict ||
                              header.length_state == resp_header::LengthUnusable;
    if (header.coding == resp_header::CodingUnsupported ||
        (header.coding == resp_header::CodingIdentity && lengthBroken)) {
        qDebug() << "DownloadFileThread reply framing not usable";
        return false;
    }

    PartFile part;
    if (!part.create(folder, localName)) {
        printLine("Create file failed\n");
        return false;
    }

    const bool chunked = header.coding == resp_header::CodingChunked;
    const bool sized = !chunked && header.length_state == resp_header::LengthValid;
    const qint64 total = sized ? header.content_length : 0;
    bodyReceived = 0;
    bodyReported = 0;
    bodyTotal = total;
    reportedOnce = false;
    // One buffer per transfer, of a fixed size: memory does not grow with the file.
    const std::unique_ptr<char[]> block(new char[BlockBytes]);

    // Moves up to wanted bytes (all of them when exact) from the socket to the file.
    auto copy = [&](qint64 wanted, bool exact) -> Io {
        while (wanted > 0) {
            qint64 count = 0;
            const Io got =
                receive(socket.get(), block.get(), qMin<qint64>(wanted, BlockBytes), count);
            if (got != Io::Ready) {
                return (got == Io::End && exact) ? Io::Failed : got;
            }
            if (!part.write(block.get(), count)) {
                qDebug() << "DownloadFileThread write to disk failed";
                return Io::Failed;
            }
            wanted -= count;
            noteReceived(count);
        }
        return Io::Ready;
    };

    if (sized) {
        io = copy(total, true);
    } else if (!chunked) {
        io = copy(MaxContentLength, false);
        io = io == Io::End ? Io::Ready : io;
    } else {
        for (;;) {
            QByteArray line;
            io = readLine(socket.get(), line);
            const qint64 size = io == Io::Ready ? parseChunkSize(line) : -1;
            if (size < 0) {
                io = io == Io::Stopped ? io : Io::Failed;
                break;
            }
            if (size == 0) {
                break; // the last chunk; trailer fields are of no use here
            }
            io = copy(size, true);
            if (io != Io::Ready) {
                break;
            }
            io = readLine(socket.get(), line);
            if (io != Io::Ready || !line.isEmpty()) {
                io = io == Io::Stopped ? io : Io::Failed;
                break;
            }
        }
    }
    // The bar ends at the exact count, however the reports were spaced.
    reportProgress();
    if (io != Io::Ready) {
        if (io == Io::TimedOut) {
            qDebug() << "DownloadFileThread peer idle for" << idleTimeoutMs << "ms";
        } else if (io == Io::Failed) {
            qDebug() << "DownloadFileThread body incomplete after" << bodyReceived << "bytes";
        }
        return false;
    }
    if (!part.commit(target)) {
        qDebug() << "DownloadFileThread could not store" << localName;
        return false;
    }
    storedFd = part.release();
    storedFolder = QFile::encodeName(folder);
    return true;
}
