#include "ModalCloseFilter.h"

#include <QApplication>
#include <QByteArray>
#include <QDialog>
#include <QGuiApplication>
#include <QTimer>

#include <cstdlib>
#include <cstring>
#include <xcb/xcb.h>

namespace {
// Modal dialogs can stack; more than this many open at once means one of them
// does not go away when dismissed, and closing stops trying.
constexpr int MaxModalDepth = 16;
constexpr int ClientMessageFormat = 32;
// The high bit of an X event's type marks one sent by another client, as a
// window manager sends the close request.
constexpr std::uint8_t SentEventBit = 0x80;

std::uint32_t internAtom(xcb_connection_t* connection, const char* name)
{
    const xcb_intern_atom_cookie_t cookie =
        xcb_intern_atom(connection, 0, std::uint16_t(std::strlen(name)), name);
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookie, nullptr);
    if (reply == nullptr) {
        return 0;
    }
    const std::uint32_t atom = reply->atom;
    std::free(reply);
    return atom;
}
} // namespace

ModalCloseFilter::ModalCloseFilter(QWidget* window) : window(window)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb")) {
        return;
    }
    // Atoms belong to the X server, so a short connection of our own gives
    // the same numbers that arrive on the toolkit's connection.
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection) == 0) {
        protocolsAtom = internAtom(connection, "WM_PROTOCOLS");
        deleteWindowAtom = internAtom(connection, "WM_DELETE_WINDOW");
    }
    xcb_disconnect(connection);
}

bool ModalCloseFilter::nativeEventFilter(const QByteArray& eventType, void* message,
                                         NativeEventResult* result)
{
    Q_UNUSED(result);
    if (protocolsAtom == 0 || deleteWindowAtom == 0 || eventType != "xcb_generic_event_t") {
        return false;
    }
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    if ((event->response_type & ~SentEventBit) != XCB_CLIENT_MESSAGE) {
        return false;
    }
    const auto* client = reinterpret_cast<const xcb_client_message_event_t*>(event);
    if (client->format != ClientMessageFormat || client->type != protocolsAtom ||
        client->data.data32[0] != deleteWindowAtom) {
        return false;
    }
    // Without a modal dialog the toolkit closes the window itself.
    if (window.isNull() || client->window != window->internalWinId() ||
        QApplication::activeModalWidget() == nullptr) {
        return false;
    }
    // Not from inside the toolkit's event dispatch: from the event loop.
    QPointer<QWidget> target = window;
    QTimer::singleShot(0, window, [target]() { closeOver(target); });
    return true;
}

void ModalCloseFilter::closeOver(QPointer<QWidget> window)
{
    for (int depth = 0; depth < MaxModalDepth; ++depth) {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal == nullptr) {
            break;
        }
        // A dialog's exec() returns as after Escape; any other modal widget
        // is closed.
        if (auto* dialog = qobject_cast<QDialog*>(modal)) {
            dialog->reject();
        } else {
            modal->close();
        }
    }
    if (!window.isNull()) {
        window->close();
    }
}
