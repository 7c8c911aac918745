#pragma once

#include "StoppableThread.h"

#include <QByteArray>
#include <QString>

// One look at whether the camera answers, for a batch that waits for it:
// the card's file count asked on a connection of its own, and answered once
// any reply line comes back within the limit. A TCP connect alone says too
// little: a host whose web server hangs, or a cable cut behind something that
// still takes connections, completes the handshake and serves nothing. The
// count is the camera's cheapest request and touches no recording. The
// connection is closed as soon as the reply's header is in.
class CameraProbe : public StoppableThread
{
    Q_OBJECT

public:
    CameraProbe(const QString& cameraAddress, int cameraPort, int limitMs,
                QObject* parent = nullptr);
    ~CameraProbe() override;

    // The request the probe sends.
    static QByteArray requestText(const QString& cameraAddress, int cameraPort);

signals:
    // The one report of the probe (not after a stop).
    void probed(bool answered);

protected:
    void work() override;

private:
    bool answers();

    const QByteArray address;
    const int port;
    const QByteArray request;
    const int limitMs;
};
