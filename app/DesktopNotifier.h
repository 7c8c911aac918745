#pragma once

#include <QString>

// A notification on the desktop through the session's notification service
// (org.freedesktop.Notifications over D-Bus). The only class of the window
// that speaks D-Bus: the rest asks it, and says everything in the status bar
// as well, so a session without a bus loses nothing else.
class DesktopNotifier
{
public:
    // The service's well-known name, object path and interface.
    static constexpr const char* Service = "org.freedesktop.Notifications";
    static constexpr const char* Path = "/org/freedesktop/Notifications";
    static constexpr const char* Interface = "org.freedesktop.Notifications";
    // The name the service shows the notification under.
    static constexpr const char* AppName = "KELPY-DownLoad";
    // The service's own choice of how long a notification stays.
    static constexpr int ServiceTimeout = -1;

    // Sends it without waiting for the answer; false when the session has
    // no bus to send it on.
    static bool notify(const QString& title, const QString& body);
};
