#pragma once

#include <QObject>

#include <functional>

class QEvent;
class QWidget;

// Closing the window while a download runs asks first. Yes stops it as Cancel
// does and lets the window close: what is stored stays, and the cut file's
// part is there for the next batch. No, the default, keeps the window and the
// batch.
class QuitQuestion : public QObject
{
    Q_OBJECT

public:
    // running: whether a download runs now; stop: ends it, as Cancel does.
    QuitQuestion(QWidget* window, std::function<bool()> running, std::function<void()> stop,
                 QObject* parent);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* window;
    std::function<bool()> running;
    std::function<void()> stop;
};
