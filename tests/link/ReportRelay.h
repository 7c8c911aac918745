#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

class ControlClientThread;

// Stands in for the window: receives the control thread's reports queued, on
// its own thread, and keeps them as text in the order they arrive.
class ReportRelay : public QObject
{
    Q_OBJECT

public:
    // Connects the thread's two reports to this relay, as the window does.
    bool listenTo(ControlClientThread* thread);

    // "version H V S P B", LinkedTrue and LinkedFalse (LinkTestFrames.h).
    QStringList events;
    // Whether a report ever arrived on another thread than this relay's.
    bool offThreadReport = false;

public slots:
    void VersionInfo(char hardType, int hardVer, int softVer, int ProtocolVer, int BootVer);
    void updateLinkedFlag(bool flag);
};
