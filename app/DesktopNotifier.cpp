#include "DesktopNotifier.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QFileInfo>
#include <QStringList>
#include <QVariantMap>

namespace {
// A connection of its own, made at the first notification: a session whose
// bus came after the program started is found then, and one that failed is
// tried again at the next.
const char ConnectionName[] = "kelpy-notifications";
// Where the session says its bus is, and where a session without the
// variable keeps it (the per-user bus).
const char AddressVariable[] = "DBUS_SESSION_BUS_ADDRESS";
const char RuntimeVariable[] = "XDG_RUNTIME_DIR";
const char UserBusSocket[] = "/bus";

// Read anew each time: the bus library keeps the first address it was given
// for the life of the process.
QString sessionAddress()
{
    const QString address = qEnvironmentVariable(AddressVariable);
    if (!address.isEmpty()) {
        return address;
    }
    const QString runtime = qEnvironmentVariable(RuntimeVariable);
    const QString socket = runtime + QLatin1String(UserBusSocket);
    if (runtime.isEmpty() || !QFileInfo(socket).exists()) {
        return QString();
    }
    return QStringLiteral("unix:path=") + socket;
}
} // namespace

bool DesktopNotifier::notify(const QString& title, const QString& body)
{
    const QString name = QLatin1String(ConnectionName);
    QDBusConnection bus(name);
    if (!bus.isConnected()) {
        QDBusConnection::disconnectFromBus(name);
        const QString address = sessionAddress();
        if (address.isEmpty()) {
            return false;
        }
        bus = QDBusConnection::connectToBus(address, name);
    }
    if (!bus.isConnected()) {
        return false;
    }
    QDBusMessage call =
        QDBusMessage::createMethodCall(QLatin1String(Service), QLatin1String(Path),
                                       QLatin1String(Interface), QStringLiteral("Notify"));
    // app_name, replaces_id, app_icon, summary, body, actions, hints,
    // expire_timeout.
    call << QString::fromLatin1(AppName) << uint(0) << QString() << title << body << QStringList()
         << QVariantMap() << ServiceTimeout;
    // Not waited for: a service that answers late holds no window.
    return bus.send(call);
}
