#pragma once

#include <QAbstractSocket>
#include <QObject>
#include <QString>

class QTcpSocket;
class QTimer;
class StatusReporter;
class Ui_MainWindow;

// The link panel: the Link Device click's reachability probe of both vehicle
// hosts, the pair of link threads it starts once, the status field ("Link
// Success!" or "Link Fail!"), the version fields, and what the status bar
// says of the link.
class LinkController : public QObject
{
    Q_OBJECT

public:
    // The link threads are the window's children and die with it.
    LinkController(Ui_MainWindow* ui, StatusReporter* status, QObject* window);
    // Ends a probe in progress without a result (the window is closing).
    ~LinkController() override;

    // Whether the link to the vehicle is considered up.
    bool linked() const;
    // The Link Device click.
    void click();
    // True when a TCP connection to ip:port is made within timeout ms; blocks.
    static bool IPLive(const QString& ip, int port, int timeout);
    // The control link's reports.
    void VersionInfo(char hardType, int hardVer, int softVer, int ProtocolVer, int BootVer);
    void updateLinkedFlag(bool flag);
    // The status field again, in the language now in force.
    void retranslate();

signals:
    // The link came up (a new link: it was down before) or went down.
    void linkChanged(bool up);

private:
    void showLinkState();
    void startLinkProbe(QTcpSocket* probe, const QString& address, int port);
    void linkProbeStateChanged(QTcpSocket* probe, QAbstractSocket::SocketState state);
    void linkProbeTimedOut();
    void finishLinkProbe(bool reachable);
    void cancelLinkProbe();

    Ui_MainWindow* ui;
    StatusReporter* status;
    QObject* threadOwner;
    // The link to the vehicle is considered up.
    bool linkedFlag = false;
    // The hosts the running thread pair talks to ("address:port" of the
    // ground host, then of the control host); empty before the first pair.
    QString pairHosts;
    // Whether the status field shows a link state yet.
    bool linkStateShown = false;
    // The click's reachability probe, on this thread: one connection attempt
    // to each host in turn, each within the time limit of probeTimer, which
    // runs exactly while a probe does. Made at the first click.
    QTcpSocket* groundProbe = nullptr;
    QTcpSocket* controlProbe = nullptr;
    QTimer* probeTimer = nullptr;
};
