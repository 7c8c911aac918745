#pragma once

#include <QByteArray>
#include <QString>

// Every test process runs under tests/isolate.sh with a temporary HOME. These
// helpers check that and write the settings file before any window exists.
namespace TestEnvironment {

// True when HOME is a temporary folder made by isolate.sh; tests refuse to
// run otherwise, so that they never touch a real user's files.
bool isIsolated();

// Path of the settings file that the program reads.
QString settingsPath();

struct Peers
{
    int cameraPort = 9;
    int controlPort = 9;
    int groundPort = 9;
};

// Points all three peers at 127.0.0.1 with the given ports.
void writeLoopbackSettings(const Peers& peers);

// The settings in force (Settings::current()) as a download thread or batch
// is given them: the camera's address and port, and the download folder with
// its trailing "/" (empty when there is none).
QString cameraAddress();
int cameraPort();
QString downloadFolder();

// The window remembers the last language chosen; a test whose windows
// switch it calls this before each new window, which then starts in English.
void startInEnglish();

// Where temporary folders on another device than folder's can go: the
// memory file system at /dev/shm, on most machines; empty when it is not
// there, not writable, or on folder's device.
QString otherDevice(const QString& folder);
// A writable folder on a device that is neither folder's nor other's (the
// run's temporary folder or the user's runtime folder, when they are), or
// empty when the machine has none.
QString thirdDevice(const QString& folder, const QString& other);

// Writes content to path whole (a card's recording, say), replacing any file there.
bool writeFile(const QString& path, const QByteArray& content);

} // namespace TestEnvironment
