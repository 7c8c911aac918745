/*
 * Intercepts the window's close event and holds it back while a download runs, until the question
 * in a modal box is answered.
 */
#include "QuitQuestion.h"

#include "WindowWords.h"

#include <QCloseEvent>
#include <QMessageBox>
#include <QWidget>

#include <utility>

QuitQuestion::QuitQuestion(QWidget* closing, std::function<bool()> isRunning,
                           std::function<void()> stopIt, QObject* parent)
    : QObject(parent), window(closing), running(std::move(isRunning)), stop(std::move(stopIt))
{
    window->installEventFilter(this);
}

bool QuitQuestion::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != window || event->type() != QEvent::Close || !running()) {
        return false;
    }
    // One literal, as the translation table finds it.
    // clang-format off
    const QString question = WindowWords::tr("A download is running. Stop it and quit? What is downloaded stays, and the rest resumes next time.");
    // clang-format on
    QMessageBox box(QMessageBox::Question, WindowWords::tr("Quit"), question,
                    QMessageBox::Yes | QMessageBox::No, window);
    box.setDefaultButton(QMessageBox::No);
    box.setEscapeButton(QMessageBox::No);
    if (box.exec() != QMessageBox::Yes) {
        // A close event starts out accepted, so returning true alone would still let the window
        // close; ignoring it is what refuses.
        event->ignore();
        return true;
    }
    // The download is stopped before the window's own close handling, which false lets go ahead.
    stop();
    return false;
}
