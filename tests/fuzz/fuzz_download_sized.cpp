// The download against a camera whose info reply and GET reply both come from
// the fuzzer: the input's first line is the recording's info size (decimal;
// anything else: not known), the rest is the camera's whole reply to the GET,
// after which the peer ends the stream. After every run, a file stored under
// the recording's own name holds exactly the body that a strict decoder of
// that reply gives, and the info size when that was known and above 0; no
// file anywhere in the download folder (part files, wherever they are kept)
// is larger than the recording's size. Runs only under tests/isolate.sh.
#include "DownloadFuzzCamera.h"
#include "FuzzCheck.h"
#include "Settings.h"
#include "TestEnvironment.h"

#include <QByteArray>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QList>
#include <QStandardPaths>

#include <atomic>
#include <cstdint>
#include <optional>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr int IdleLimitMs = 2000;
// How often the peer looks whether the download ended without connecting.
constexpr int AcceptPollMs = 20;
constexpr int RequestLimit = 4096;
// The info size line: at most this many digits (a 64-bit size).
constexpr int SizeDigitsMax = 18;
// Hex digits of a chunk size below 2^63, leading zeros aside.
constexpr int ChunkDigitsMax = 16;
// Decimal digits of a length, leading zeros aside.
constexpr int ContentLengthDigitsMax = 18;
const QString CardName = QStringLiteral("A.MP4");

DownloadFuzzCamera camera;

void quiet(QtMsgType, const QMessageLogContext&, const QString&) {}

// One connection, if the download makes one (it may find nothing to fetch
// and return before it connects): take the request, send the reply, end the
// stream, then wait for the client to close, so that no reset cuts the reply.
void serve(QByteArray reply, const std::atomic<bool>* finished)
{
    pollfd waiting{camera.listener, POLLIN, 0};
    while (::poll(&waiting, 1, AcceptPollMs) == 0) {
        if (finished->load()) {
            return;
        }
    }
    const int fd = ::accept4(camera.listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) {
        return;
    }
    QByteArray request;
    char buffer[RequestLimit];
    while (!request.contains("\r\n\r\n") && request.size() < RequestLimit) {
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) {
            break;
        }
        request.append(buffer, int(n));
    }
    qsizetype sent = 0;
    while (sent < reply.size()) {
        const ssize_t n =
            ::send(fd, reply.constData() + sent, size_t(reply.size() - sent), MSG_NOSIGNAL);
        if (n <= 0) {
            break;
        }
        sent += n;
    }
    ::shutdown(fd, SHUT_WR);
    while (::recv(fd, buffer, sizeof buffer, 0) > 0) {
    }
    ::close(fd);
}

bool isDigits(const QByteArray& text, int most)
{
    if (text.isEmpty() || text.size() > most) {
        return false;
    }
    for (const char c : text) {
        if (c < '0' || c > '9') {
            return false;
        }
    }
    return true;
}

QByteArray withoutLeadingZeros(const QByteArray& digits)
{
    qsizetype zeros = 0;
    while (zeros + 1 < digits.size() && digits.at(zeros) == '0') {
        ++zeros;
    }
    return digits.mid(zeros);
}

// A Content-Length value: one number or a comma list of copies of it.
std::optional<qlonglong> lengthValue(const QByteArray& value)
{
    std::optional<qlonglong> length;
    for (const QByteArray& item : value.split(',')) {
        QByteArray digits = item;
        while (!digits.isEmpty() && (digits.front() == ' ' || digits.front() == '\t')) {
            digits.remove(0, 1);
        }
        while (!digits.isEmpty() && (digits.back() == ' ' || digits.back() == '\t')) {
            digits.chop(1);
        }
        if (!isDigits(digits, int(digits.size())) ||
            !isDigits(withoutLeadingZeros(digits), ContentLengthDigitsMax) ||
            (length && *length != digits.toLongLong())) {
            return std::nullopt;
        }
        length = digits.toLongLong();
    }
    return length;
}

bool isTokenChar(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
           QByteArray("!#$%&'*+-.^_`|~").contains(c);
}

// "Name: value" with a token name and a value without control bytes (tabs
// aside); the value without the blanks around it.
std::optional<std::pair<QByteArray, QByteArray>> headerField(const QByteArray& line)
{
    const int colon = line.indexOf(':');
    if (colon <= 0) {
        return std::nullopt;
    }
    const QByteArray name = line.left(colon);
    for (const char c : name) {
        if (!isTokenChar(c)) {
            return std::nullopt;
        }
    }
    QByteArray value = line.mid(colon + 1);
    for (const char c : value) {
        if ((static_cast<unsigned char>(c) < 0x20 && c != '\t') || c == 0x7F) {
            return std::nullopt;
        }
    }
    while (!value.isEmpty() && (value.front() == ' ' || value.front() == '\t')) {
        value.remove(0, 1);
    }
    while (!value.isEmpty() && (value.back() == ' ' || value.back() == '\t')) {
        value.chop(1);
    }
    return std::make_pair(name.toLower(), value);
}

// The chunked body from `at` on: lines end with LF, a CR before it dropped
// (as the header's lines may); a size line is hex digits, blanks around them,
// an extension after ";"; every chunk's data is followed by an empty line;
// the chunk of size 0 ends the body (what follows it is not read).
std::optional<QByteArray> dechunk(const QByteArray& reply, qsizetype at)
{
    const auto nextLine = [&reply, &at]() -> std::optional<QByteArray> {
        const qsizetype end = reply.indexOf('\n', at);
        if (end < 0) {
            return std::nullopt;
        }
        QByteArray line = reply.mid(at, end - at);
        at = end + 1;
        if (line.endsWith('\r')) {
            line.chop(1);
        }
        return line;
    };
    QByteArray body;
    for (;;) {
        const std::optional<QByteArray> line = nextLine();
        if (!line) {
            return std::nullopt;
        }
        const qsizetype semicolon = line->indexOf(';');
        const QByteArray digits = (semicolon < 0 ? *line : line->left(semicolon)).trimmed();
        bool ok = !digits.isEmpty() && withoutLeadingZeros(digits).size() <= ChunkDigitsMax;
        for (const char c : digits) {
            ok = ok && ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'));
        }
        const qulonglong size = ok ? digits.toULongLong(&ok, 16) : 0;
        if (!ok || size > qulonglong(reply.size())) {
            return std::nullopt;
        }
        if (size == 0) {
            return body;
        }
        if (reply.size() - at < qsizetype(size)) {
            return std::nullopt;
        }
        body += reply.mid(at, qsizetype(size));
        at += qsizetype(size);
        const std::optional<QByteArray> end = nextLine();
        if (!end || !end->isEmpty()) {
            return std::nullopt;
        }
    }
}

// The one body a strict reader finds in the camera's whole reply to a GET
// without a range. The header is lines ended by CR LF or a bare LF (names in
// any case, as the download takes them) up to the first empty one; its first
// line gives a 2xx status other than 206 after its "HTTP/" word. The body
// is framed by Content-Length (one number or copies of it; its first bytes:
// what follows them is not part of it), by the coding "chunked" alone
// ("identity" beside it counts for nothing), or by the end of the stream. A
// line that is no field is passed over. Nothing when the reply is anything
// else (framing that contradicts itself, a length the stream does not hold,
// a coding other than chunked, a coding field or item that names none, a
// coding field of "identity" alone beside a length, broken chunks): then no
// file may be stored.
std::optional<QByteArray> strictBody(const QByteArray& reply)
{
    QList<QByteArray> lines;
    qsizetype at = 0;
    for (;;) {
        const qsizetype end = reply.indexOf('\n', at);
        if (end < 0) {
            return std::nullopt;
        }
        QByteArray line = reply.mid(at, end - at);
        at = end + 1;
        if (line.endsWith('\r')) {
            line.chop(1);
        }
        if (line.isEmpty()) {
            break;
        }
        lines << line;
    }
    if (lines.isEmpty()) {
        return std::nullopt;
    }
    // The status line is the first line: "HTTP/", the version, blanks, three
    // digits and no fourth.
    const QByteArray first = lines.takeFirst();
    if (!first.startsWith("HTTP/")) {
        return std::nullopt;
    }
    qsizetype blank = 0;
    while (blank < first.size() && first.at(blank) != ' ' && first.at(blank) != '\t') {
        ++blank;
    }
    while (blank < first.size() && (first.at(blank) == ' ' || first.at(blank) == '\t')) {
        ++blank;
    }
    const QByteArray code = first.mid(blank, 3);
    if (!isDigits(code, 3) || code.size() != 3 || code.at(0) != '2' || code == "206" ||
        (first.size() > blank + 3 && first.at(blank + 3) >= '0' && first.at(blank + 3) <= '9')) {
        return std::nullopt;
    }
    std::optional<qlonglong> length;
    bool lengthSeen = false;
    bool lengthBroken = false;
    bool codingSeen = false;
    int codings = 0;
    for (const QByteArray& line : lines) {
        const auto field = headerField(line);
        // A line that is no field says nothing about the framing.
        if (!field) {
            continue;
        }
        if (field->first == "content-length") {
            lengthSeen = true;
            const std::optional<qlonglong> value = lengthValue(field->second);
            if (!value || (length && *length != *value)) {
                lengthBroken = true;
            } else {
                length = value;
            }
        } else if (field->first == "transfer-encoding") {
            codingSeen = true;
            for (QByteArray item : field->second.toLower().split(',')) {
                item = item.trimmed();
                if (item == "chunked") {
                    ++codings;
                } else if (item != "identity") {
                    return std::nullopt;
                }
            }
        }
    }
    // Chunks say where the body ends, whatever a length says; a coding field
    // without them beside a length leaves it open which one frames it.
    if (codings > 1 || (codingSeen && codings == 0 && lengthSeen)) {
        return std::nullopt;
    }
    if (codings == 1) {
        return dechunk(reply, at);
    }
    if (lengthBroken) {
        return std::nullopt;
    }
    if (length) {
        if (reply.size() - at < *length) {
            return std::nullopt;
        }
        return reply.mid(at, qsizetype(*length));
    }
    return reply.mid(at);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    qInstallMessageHandler(quiet);
    camera.setUp("fuzz_download_sized", IdleLimitMs);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray input(reinterpret_cast<const char*>(data), int(size));
    const qsizetype lineEnd = input.indexOf('\n');
    if (lineEnd < 0) {
        return 0;
    }
    const QByteArray sizeLine = input.left(lineEnd);
    const qint64 infoSize = isDigits(sizeLine, SizeDigitsMax) ? sizeLine.toLongLong() : -1;
    const QByteArray reply = input.mid(lineEnd + 1);

    QDir(camera.dcim).removeRecursively();
    QDir().mkpath(camera.dcim);
    camera.thread->cameraSize = infoSize;
    std::atomic<bool> finished{false};
    std::thread peer(serve, reply, &finished);
    camera.thread->DownloadFile(CardName);
    finished.store(true);
    peer.join();

    const std::optional<QByteArray> body = strictBody(reply);
    QFile stored(camera.dcim + CardName);
    if (stored.exists()) {
        // Stored from a reply that has no one true body.
        FUZZ_CHECK(body.has_value());
        FUZZ_CHECK(stored.open(QIODevice::ReadOnly));
        // Stored with other bytes than the camera sent.
        FUZZ_CHECK(stored.readAll() == *body);
        // Stored with another size than the camera's info gave.
        FUZZ_CHECK(infoSize <= 0 || stored.size() == infoSize);
    }
    // No file anywhere (a part kept for a resume too) outgrows the recording.
    const qint64 recordingSize =
        infoSize > 0 ? infoSize : (body ? qint64(body->size()) : qint64(reply.size()));
    QDirIterator files(camera.dcim, QDir::Files | QDir::Hidden | QDir::System,
                       QDirIterator::Subdirectories);
    while (files.hasNext()) {
        files.next();
        FUZZ_CHECK(files.fileInfo().size() <= recordingSize);
    }
    return 0;
}
