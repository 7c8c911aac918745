// Loaded into the packaged window with LD_PRELOAD: once the main window is
// shown, it prints what the window shows (title, whether the icon loaded, the
// text of each visible button and menu entry, one a line) and closes the
// window as its close button does, so the program ends by itself.

#include <QAction>
#include <QApplication>
#include <QMainWindow>
#include <QMenuBar>
#include <QMetaObject>
#include <QPushButton>
#include <QTimer>

#include <cstdio>

namespace {

const char* const WindowTitle = "KELPY-DownLoad";
// How often to look for the window, and when to give up.
constexpr int LookEveryMs = 20;
constexpr int GiveUpMs = 30000;
// The status that says the window never appeared.
constexpr int NoWindowStatus = 3;

void say(const char* key, const QString& value)
{
    std::printf("%s=%s\n", key, value.toUtf8().constData());
}

QString plain(QString text)
{
    return text.remove(QLatin1Char('&'));
}

QMainWindow* shownWindow()
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* window = qobject_cast<QMainWindow*>(widget);
        if (window && window->isVisible() && window->windowTitle() == QLatin1String(WindowTitle)) {
            return window;
        }
    }
    return nullptr;
}

void report(QMainWindow* window)
{
    say("title", window->windowTitle());
    say("icon", window->windowIcon().isNull() ? QStringLiteral("none") : QStringLiteral("loaded"));
    int unnamed = 0;
    for (QPushButton* button : window->findChildren<QPushButton*>()) {
        if (button->isVisible()) {
            const QString name = button->objectName().isEmpty()
                                     ? QStringLiteral("#%1").arg(++unnamed)
                                     : button->objectName();
            say("button", name + QLatin1Char('\t') + plain(button->text()));
        }
    }
    for (QAction* action : window->menuBar()->actions()) {
        if (action->isVisible()) {
            say("action", plain(action->text()));
        }
    }
    std::fflush(stdout);
}

void lookFor(int waitedMs)
{
    if (QMainWindow* window = shownWindow()) {
        report(window);
        window->close();
        return;
    }
    if (waitedMs >= GiveUpMs) {
        std::fprintf(stderr, "WindowCloser: no window titled %s\n", WindowTitle);
        QCoreApplication::exit(NoWindowStatus);
        return;
    }
    QTimer::singleShot(LookEveryMs, [waitedMs] { lookFor(waitedMs + LookEveryMs); });
}

// Called from the application's constructor: the event loop runs the first
// look once main() has shown the window.
void start()
{
    QMetaObject::invokeMethod(
        qApp, [] { lookFor(0); }, Qt::QueuedConnection);
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(start)
