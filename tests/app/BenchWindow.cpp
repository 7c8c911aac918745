/*
 * Runs a bench camera over a card folder and drives one main window at a time against it.
 * startCamera() has to succeed before a window is opened, because it puts the camera's port into
 * the settings. The camera's request log then shows what a window fetched: browseAndSelect()
 * empties it, and fetchedNames() reads what came in since.
 */
#include "BenchWindow.h"

#include "CardWindow.h"
#include "MainWindow.h"
#include "PlentyOfRoom.h"
#include "Settings.h"
#include "TestEnvironment.h"

#include <QDir>
#include <QTableWidget>
#include <QTest>

namespace {
// Where the camera keeps its recordings, in its file requests.
const QByteArray RecordingPath = "/sd/DCIM/100PELAG/";
} // namespace

bool BenchWindow::startCamera()
{
    if (!TestEnvironment::isIsolated()) {
        why = QStringLiteral("tests must run under tests/isolate.sh");
        return false;
    }
    cardDir = qEnvironmentVariable("HOME") + "/card";
    if (!QDir().mkpath(cardDir)) {
        why = QStringLiteral("cannot make ") + cardDir;
        return false;
    }
    if (!camera.start(cardDir)) {
        why = camera.error();
        return false;
    }
    TestEnvironment::writeLoopbackSettings({camera.port(), 9, 9});
    // Settings::current() keeps its first reading, so a call made before the write above would
    // leave another port in force.
    if (Settings::current().cameraPort != camera.port()) {
        why = QStringLiteral("the settings were read before the camera's port was written");
        return false;
    }
    return true;
}

void BenchWindow::openWindow()
{
    closeWindow();
    window = new MainWindow;
    PlentyOfRoom::give(window);
}

bool BenchWindow::openLinked()
{
    openWindow();
    return CardWindow::showLinked(window);
}

bool BenchWindow::openLinkedWith(const Settings& settings)
{
    // A copy, so apply() cannot change it. The window stays open after the old settings are back.
    const Settings before = Settings::current();
    Settings::apply(settings);
    const bool linked = openLinked();
    Settings::apply(before);
    return linked;
}

void BenchWindow::closeWindow()
{
    delete window;
    window = nullptr;
}

bool BenchWindow::emptyCard()
{
    QDir dir(cardDir);
    // Hidden files go too, but subfolders stay; the first file that cannot be removed ends the
    // loop.
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden)) {
        if (!dir.remove(name)) {
            return false;
        }
    }
    return true;
}

void BenchWindow::browseAndSelect(const QList<int>& rows)
{
    // A failed check returns from this function only; the calling test runs on unless it looks for
    // the failure itself.
    QVERIFY2(CardWindow::browse(window), "the browse did not end");
    QCOMPARE(CardWindow::table(window)->rowCount(), QDir(cardDir).entryList(QDir::Files).size());
    CardWindow::table(window)->clearSelection();
    for (const int row : rows) {
        CardWindow::clickRow(window, row, Qt::ControlModifier);
    }
    camera.clear();
}

QStringList BenchWindow::fetchedNames()
{
    const QByteArray prefix =
        "http://127.0.0.1:" + QByteArray::number(camera.port()) + RecordingPath;
    QStringList names;
    for (const QByteArray& target : camera.gets()) {
        // Other requests are skipped, and a recording asked for twice is listed twice.
        if (target.startsWith(prefix)) {
            names << QString::fromLatin1(target.mid(prefix.size()));
        }
    }
    names.sort();
    return names;
}
