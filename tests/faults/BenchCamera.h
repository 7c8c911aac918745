#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>

// The bench simulator's camera (tools/benchsim/camera.py) as a child process
// on a free loopback port, serving a card folder under the test's HOME.
class BenchCamera
{
public:
    ~BenchCamera();
    // Starts it; false (with the reason in error()) when it did not come up.
    bool start(const QString& cardFolder);
    int port() const { return boundPort; }
    // Switches the fault mode and waits for the simulator to confirm it.
    bool setFault(const QByteArray& fault);
    QString error() const { return reason; }

private:
    QProcess process;
    int boundPort = 0;
    QString reason;
};
