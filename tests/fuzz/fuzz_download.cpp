// The download's whole reply handling: DownloadFileThread::DownloadFile runs
// on the fuzzer's thread against a loopback peer that answers its request
// with the fuzzer's bytes and ends the stream. This covers the reply reader
// with the download's rules (the header byte by byte, the body's framing:
// length, chunks, to the end), the header's record and the part file. Runs
// only under tests/isolate.sh (its own HOME).
#include "DownloadFuzzCamera.h"
#include "FuzzCheck.h"
#include "Settings.h"
#include "TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <cstdint>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr int IdleLimitMs = 2000;
constexpr int RequestLimit = 4096;
const QString CardName = QStringLiteral("A.MP4");
const QByteArray OldContent = "an older copy";

DownloadFuzzCamera camera;

void quiet(QtMsgType, const QMessageLogContext&, const QString&) {}

// One connection: take the request, send the reply, end the stream, then wait
// for the client to close, so that no reset cuts the reply.
void serve(const std::uint8_t* data, std::size_t size)
{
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
    std::size_t sent = 0;
    while (sent < size) {
        const ssize_t n = ::send(fd, data + sent, size - sent, MSG_NOSIGNAL);
        if (n <= 0) {
            break;
        }
        sent += std::size_t(n);
    }
    ::shutdown(fd, SHUT_WR);
    while (::recv(fd, buffer, sizeof buffer, 0) > 0) {
    }
    ::close(fd);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    qInstallMessageHandler(quiet);
    camera.setUp("fuzz_download", IdleLimitMs);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    QDir(camera.dcim).removeRecursively();
    QDir().mkpath(camera.dcim);
    {
        QFile old(camera.dcim + CardName);
        FUZZ_CHECK(old.open(QIODevice::WriteOnly) && old.write(OldContent) == OldContent.size());
    }
    std::thread peer(serve, data, size);
    camera.thread->DownloadFile(CardName);
    peer.join();

    // The older copy is never touched. A body that came whole is stored
    // beside it, never with more bytes than the reply had; what a cut body of
    // known length got may stay in its part in .partial, never past that
    // length.
    const QString beside = QStringLiteral("A-1.MP4");
    const QStringList entries =
        QDir(camera.dcim).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    QFile old(camera.dcim + CardName);
    FUZZ_CHECK(old.open(QIODevice::ReadOnly) && old.readAll() == OldContent);
    const bool sized = camera.thread->header.length_state == resp_header::LengthValid &&
                       camera.thread->header.coding == resp_header::CodingIdentity;
    const QString partsFolder = camera.dcim + ".partial/";
    for (const QString& entry : entries) {
        if (entry == CardName || entry == ".partial") {
            continue;
        }
        QFile file(camera.dcim + entry);
        FUZZ_CHECK(file.open(QIODevice::ReadOnly));
        FUZZ_CHECK(entry == beside);
        FUZZ_CHECK(std::size_t(file.size()) < size);
        FUZZ_CHECK(camera.thread->header.status_code >= 200 &&
                   camera.thread->header.status_code <= 299);
        FUZZ_CHECK(!sized || file.size() == camera.thread->header.content_length);
    }
    for (const QString& entry :
         QDir(partsFolder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)) {
        QFile file(partsFolder + entry);
        FUZZ_CHECK(file.open(QIODevice::ReadOnly));
        FUZZ_CHECK(std::size_t(file.size()) < size);
        FUZZ_CHECK(sized && entry == CardName + "." +
                                         QString::number(camera.thread->header.content_length) +
                                         ".part");
        FUZZ_CHECK(file.size() < camera.thread->header.content_length);
    }
    return 0;
}
