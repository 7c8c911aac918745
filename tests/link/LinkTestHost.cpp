/*
 * Gives the link tests a searchable log and a TCP server that acts just as they direct. LogCapture
 * takes over Qt's message handler and gathers text from whichever thread logs, under one mutex.
 * ScriptedHost listens on loopback and keeps the sockets it hands out in accepted until dropAll
 * deletes them. The waits run the event loop, so socket and log activity goes on while a test
 * waits.
 */
#include "LinkTestHost.h"

#include "LinkFrame.h"

#include <QHostAddress>
#include <QtTest>
#include <mutex>
#include <sys/socket.h>

QByteArray hexBytes(const char* hex)
{
    // fromHex skips the spaces, so "AA 00" becomes two bytes; hexText turns them back into the
    // same text.
    return QByteArray::fromHex(QByteArray(hex));
}

QString hexText(const QByteArray& bytes)
{
    return QString::fromLatin1(bytes.toHex(' ').toUpper());
}

std::mutex LogCapture::mutex;
QStringList LogCapture::captured;
QtMessageHandler LogCapture::previous = nullptr;

void LogCapture::install()
{
    // Call this once: a second call would store handler as its own predecessor, and the next
    // warning would recurse without end.
    previous = qInstallMessageHandler(handler);
}

void LogCapture::handler(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    {
        // The lock is released before the previous handler runs, so a message logged from there
        // cannot deadlock on it.
        std::lock_guard<std::mutex> lock(mutex);
        captured << text;
    }
    // Debug lines are the subject of the tests; anything louder is shown.
    if (type != QtDebugMsg && previous) {
        previous(type, context, text);
    }
}

void LogCapture::clear()
{
    std::lock_guard<std::mutex> lock(mutex);
    captured.clear();
}

QStringList LogCapture::lines()
{
    std::lock_guard<std::mutex> lock(mutex);
    return captured;
}

int LogCapture::indexOf(const QString& text, int from)
{
    return lines().indexOf(text, from);
}

int LogCapture::indexOfPrefix(const QString& prefix, int from)
{
    // One copy serves the whole search, so its size and items agree while other threads go on
    // logging.
    const QStringList all = lines();
    for (int i = qMax(0, from); i < all.size(); ++i) {
        if (all.at(i).startsWith(prefix)) {
            return i;
        }
    }
    return -1;
}

bool LogCapture::waitFor(const QString& text, int timeoutMs)
{
    return QTest::qWaitFor([&] { return indexOf(text) >= 0; }, timeoutMs);
}

bool ScriptedHost::listen()
{
    if (server.isListening()) {
        return true;
    }
    // After refuse, this asks for the port saved by the first listen, so a client set to that port
    // finds the host again.
    if (!server.listen(QHostAddress::LocalHost, boundPort)) {
        return false;
    }
    boundPort = server.serverPort();
    return true;
}

void ScriptedHost::refuse()
{
    // Stops new connections only; those already accepted stay open.
    server.close();
}

QTcpSocket* ScriptedHost::waitForConnection(int timeoutMs)
{
    if (!QTest::qWaitFor([&] { return server.hasPendingConnections(); }, timeoutMs)) {
        return nullptr;
    }
    QTcpSocket* socket = server.nextPendingConnection();
    if (socket) {
        // dropAll deletes this socket, so the caller must not, and must not use it afterwards.
        accepted << socket;
    }
    return socket;
}

void ScriptedHost::dropAll()
{
    // Connections the kernel completed but the server has not taken yet.
    if (server.isListening()) {
        // A zero timeout polls without waiting, so the loop ends once the kernel's queue is empty.
        while (server.waitForNewConnection(0) || server.hasPendingConnections()) {
            while (QTcpSocket* socket = server.nextPendingConnection()) {
                accepted << socket;
            }
        }
    }
    for (QTcpSocket* socket : qAsConst(accepted)) {
        socket->abort();
        delete socket;
    }
    accepted.clear();
}

void ScriptedHost::sendFrame(QTcpSocket* socket, const QByteArray& frame)
{
    QByteArray padded = frame;
    // A 6-byte heartbeat gets ReceiveBufferSize - 6 zeros; a frame of that size or more goes out
    // unpadded.
    padded.append(QByteArray(int(LinkFrame::ReceiveBufferSize) - frame.size(), '\0'));
    socket->write(padded);
    socket->flush();
}

void ScriptedHost::reset(QTcpSocket* socket)
{
    // With a zero linger time, the abort below sends a reset instead of an orderly end.
    const linger immediate = {1, 0};
    ::setsockopt(int(socket->socketDescriptor()), SOL_SOCKET, SO_LINGER, &immediate,
                 sizeof immediate);
    socket->abort();
}

bool ScriptedHost::waitForBytes(QTcpSocket* socket, int count, int timeoutMs)
{
    return QTest::qWaitFor([&] { return socket->bytesAvailable() >= count; }, timeoutMs);
}

void ScriptedHost::finishSending(QTcpSocket* socket)
{
    // The shutdown bypasses Qt's write buffer, so pending bytes must leave first. The receiving
    // direction stays open.
    socket->flush();
    ::shutdown(int(socket->socketDescriptor()), SHUT_WR);
}

bool ScriptedHost::waitForClose(QTcpSocket* socket, int timeoutMs)
{
    return QTest::qWaitFor([&] { return socket->state() == QAbstractSocket::UnconnectedState; },
                           timeoutMs);
}
