/*
 * Sends one small HTTP request and turns what comes back into a yes or no. work() runs on the
 * probe's thread, takes the verdict from answers() and emits it as probed(). The address and
 * request are const and built before the thread starts, so it reads them without a lock.
 */
#include "CameraProbe.h"

#include "CameraConnection.h"
#include "CameraUrl.h"
#include "HttpReader.h"
#include "ReplyHead.h"
#include "ReplyRules.h"
#include "SocketIo.h"

namespace {
// The card's file count, which every camera answers with a few bytes.
constexpr char CountPath[] = "/cgi-bin/hi3510/getfilecount.cgi?";
} // namespace

CameraProbe::CameraProbe(const QString& cameraAddress, int cameraPort, int limit, QObject* parent)
    : StoppableThread(parent), address(cameraAddress.toLatin1()), port(cameraPort),
      request(requestText(cameraAddress, cameraPort)), limitMs(limit)
{
}

CameraProbe::~CameraProbe()
{
    // The thread uses this class's members, so it has to end before they are destroyed; the base
    // class's destructor would be too late.
    stopAndWait();
}

QByteArray CameraProbe::requestText(const QString& cameraAddress, int cameraPort)
{
    const QByteArray host = CameraUrl::hostValue(cameraAddress, cameraPort);
    return CameraUrl::requestText("http://" + host + CountPath, host);
}

void CameraProbe::work()
{
    const bool answered = answers();
    if (!stopRequested()) {
        emit probed(answered);
    }
}

bool CameraProbe::answers()
{
    // The limit bounds the connect and each later wait separately, so with 1500 ms a slow probe
    // may last longer than that in all.
    CameraConnection connection(
        wakeFd(), [this] { return stopRequested(); }, limitMs, nullptr);
    sockaddr_in peer{};
    if (connection.open() < 0 || !SocketIo::peerAddress(address.constData(), port, peer)) {
        return false;
    }
    if (connection.connectTo(peer, limitMs) != IoResult::Ready ||
        connection.sendAll(request) != IoResult::Ready) {
        return false;
    }
    HttpReader reader(connection, ReplyRules::download());
    ReplyHead head;
    const ReadResult read = reader.readHead(head);
    // Any reply counts, an error status too: the camera is there to ask.
    return read == ReadResult::Complete || read == ReadResult::NoStatusLine;
}
