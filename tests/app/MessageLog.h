#pragma once

#include <QGuiApplication>
#include <QStringList>
#include <QtGlobal>

// Collects every Qt message (debug, warning, ...) while it exists, so a test
// can check that an action printed nothing.
class MessageLog
{
public:
    MessageLog() : previous(qInstallMessageHandler(handler)) { lines().clear(); }
    ~MessageLog() { qInstallMessageHandler(previous); }
    MessageLog(const MessageLog&) = delete;
    MessageLog& operator=(const MessageLog&) = delete;

    static QStringList& lines()
    {
        static QStringList collected;
        return collected;
    }

private:
    static void handler(QtMsgType, const QMessageLogContext&, const QString& text)
    {
        // The offscreen test platform says this whenever a main window is
        // shown; the program never sees it on a real display.
        if (QGuiApplication::platformName() == QLatin1String("offscreen") &&
            text == QLatin1String("This plugin does not support propagateSizeHints()")) {
            return;
        }
        lines() << text;
    }

    QtMessageHandler previous;
};
