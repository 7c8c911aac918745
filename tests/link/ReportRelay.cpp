/*
 * Turns the control thread's two signals into text events kept in arrival order, and notes whether
 * a slot ever ran outside the relay's own thread.
 */
#include "ReportRelay.h"

#include "ControlClientThread.h"
#include "LinkTestFrames.h"

#include <QThread>

bool ReportRelay::listenTo(ControlClientThread* thread)
{
    // By signature, as the window connects them.
    return connect(thread, SIGNAL(VersionInfo(char, int, int, int, int)), this,
                   SLOT(VersionInfo(char, int, int, int, int))) &&
           connect(thread, SIGNAL(updateLinkedFlag(bool)), this, SLOT(updateLinkedFlag(bool)));
}

void ReportRelay::VersionInfo(char hardType, int hardVer, int softVer, int ProtocolVer, int BootVer)
{
    // Or-ing makes the flag stick, so one wrongly direct call stays visible after later queued
    // ones.
    offThreadReport |= QThread::currentThread() != thread();
    events << QStringLiteral("version %1 %2 %3 %4 %5")
                  .arg(int(static_cast<signed char>(hardType)))
                  .arg(hardVer)
                  .arg(softVer)
                  .arg(ProtocolVer)
                  .arg(BootVer);
}

void ReportRelay::updateLinkedFlag(bool flag)
{
    offThreadReport |= QThread::currentThread() != thread();
    // A queued slot runs only while this thread's event loop does.
    events << (flag ? LinkedTrue : LinkedFalse);
}
