#pragma once

#include "BenchCamera.h"

#include <QList>
#include <QString>
#include <QStringList>

class MainWindow;
struct Settings;

// The window tests' fixture against the bench camera: the camera serves a
// card folder in the test's HOME and the settings name it before any window
// exists; each test function gets a window of its own. A test class derives
// from it beside QObject and calls it from its own initTestCase, init and
// cleanup, so that camera, cardDir and window read as the test's own.
class BenchWindow
{
public:
    BenchWindow() = default;
    BenchWindow(const BenchWindow&) = delete;
    BenchWindow& operator=(const BenchWindow&) = delete;

protected:
    // Checks that the test runs isolated, starts the camera on cardDir and
    // points the settings at it; false with failure() saying why.
    bool startCamera();
    const QString& failure() const { return why; }

    // A new window, in place of any window left over.
    void openWindow();
    // A new window, shown and told the link is up, as the card operations
    // that need the link want it; false when it shows or takes the report not.
    bool openLinked();
    // The same, made while the settings are those given; the settings in
    // force before are back afterwards however it went.
    bool openLinkedWith(const Settings& settings);
    void closeWindow();

    // Removes every file from the card folder.
    bool emptyCard();
    // Browses, then ctrl-clicks the rows given, the table's selection cleared
    // first; forgets the requests so far.
    void browseAndSelect(const QList<int>& rows);
    // Names of the recordings the camera was asked for, sorted: the simulator
    // logs a request once its reply is out, so the lines of two requests that
    // follow each other closely can swap. The order itself is checked against
    // the scripted camera (tst_downloadorder).
    QStringList fetchedNames();

    BenchCamera camera;
    QString cardDir;
    MainWindow* window = nullptr;

private:
    QString why;
};
