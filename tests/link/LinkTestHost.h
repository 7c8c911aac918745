#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>
#include <mutex>

// Bytes from spaced hex text: "AA 05 04".
QByteArray hexBytes(const char* hex);
// Spaced upper-case hex text of bytes, for messages.
QString hexText(const QByteArray& bytes);

// Captures every Qt debug message of the process, from any thread.
class LogCapture
{
public:
    static void install();
    static void clear();
    static QStringList lines();
    // Index of the first line equal to text at or after from, or -1.
    static int indexOf(const QString& text, int from = 0);
    // Index of the first line starting with prefix, or -1.
    static int indexOfPrefix(const QString& prefix, int from = 0);
    // Waits (running the event loop) until a line equal to text exists.
    static bool waitFor(const QString& text, int timeoutMs);

private:
    static void handler(QtMsgType type, const QMessageLogContext& context, const QString& text);
    static std::mutex mutex;
    static QStringList captured;
    static QtMessageHandler previous;
};

// A scripted vehicle host on 127.0.0.1: one listening port for the whole test
// process (the settings are read once), closed and reopened on the same port
// to refuse connections.
class ScriptedHost : public QObject
{
public:
    bool listen();
    quint16 port() const { return boundPort; }
    // Stops listening: connection attempts are refused.
    void refuse();

    // The next connection a link thread makes, or nullptr after timeoutMs.
    QTcpSocket* waitForConnection(int timeoutMs);
    // Closes every connection, accepted or still queued.
    void dropAll();

    // Writes one frame padded with zeros to the receive buffer size, so that
    // one receive of the link thread reads exactly this frame, however the
    // writes are timed.
    static void sendFrame(QTcpSocket* socket, const QByteArray& frame);
    // Ends the connection with a reset instead of an orderly close.
    static void reset(QTcpSocket* socket);
    // Waits until socket holds at least count unread bytes.
    static bool waitForBytes(QTcpSocket* socket, int count, int timeoutMs);
    // Half-closes the connection: the link thread reads every frame sent so
    // far, then the end of the stream, and closes. What it sent before that
    // stays readable here.
    static void finishSending(QTcpSocket* socket);
    // Waits until the link thread has closed the connection.
    static bool waitForClose(QTcpSocket* socket, int timeoutMs);

private:
    QTcpServer server;
    quint16 boundPort = 0;
    QList<QTcpSocket*> accepted;
};
