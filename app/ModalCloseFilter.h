#pragma once

#include <QAbstractNativeEventFilter>
#include <QPointer>
#include <QWidget>
#include <QtGlobal>

#include <cstdint>

// The type of the filter's result argument: long in Qt 5, qintptr in Qt 6.
#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
using NativeEventResult = qintptr;
#else
using NativeEventResult = long;
#endif

// Lets a window manager close the window while a modal dialog (a message box)
// is open over it. Qt drops a close request for a window that a modal dialog
// blocks, so the program could not be ended until the dialog was answered;
// this filter sees the request on its way in, dismisses the open dialogs as
// their Escape key would, and then closes the window as usual. X11 only: on
// other window systems it lets everything through.
class ModalCloseFilter : public QAbstractNativeEventFilter
{
public:
    explicit ModalCloseFilter(QWidget* window);

    bool nativeEventFilter(const QByteArray& eventType, void* message,
                           NativeEventResult* result) override;

private:
    // Dismisses every open modal dialog, then closes the window.
    static void closeOver(QPointer<QWidget> window);

    QPointer<QWidget> window;
    // The X atoms of a close request; zero when they could not be had.
    std::uint32_t protocolsAtom = 0;
    std::uint32_t deleteWindowAtom = 0;
};
