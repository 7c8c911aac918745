/*
 * Checks that a test process runs in its temporary HOME, and gives tests a settings file, a few
 * settings in force, and folders on other devices to work in. Settings are reached by two routes:
 * the loopback file is written directly with QSettings, while the language and the getters go
 * through the program's Settings class. The device helpers compare st_dev numbers and return an
 * empty string when nothing fits, which a caller has to check first.
 */
#include "TestEnvironment.h"

#include "Settings.h"

#include <QDir>
#include <QFile>
#include <QSettings>

#include <sys/stat.h>
#include <unistd.h>

namespace TestEnvironment {

bool isIsolated()
{
    const QString home = qEnvironmentVariable("HOME");
    // QSettings takes its user folder from XDG_CONFIG_HOME, so HOME alone proves too little:
    // /tmp/kelpy-test.a with XDG_CONFIG_HOME unset or pointing elsewhere gives false.
    return QDir(home).dirName().startsWith(QLatin1String("kelpy-test.")) &&
           qEnvironmentVariable("XDG_CONFIG_HOME") == home + QLatin1String("/.config");
}

QString settingsPath()
{
    return qEnvironmentVariable("XDG_CONFIG_HOME") + QLatin1String("/KELPY/KELPY-DownLoad.ini");
}

void writeLoopbackSettings(const Peers& peers)
{
    QSettings file(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("KELPY"),
                   QStringLiteral("KELPY-DownLoad"));
    // Drops keys left by an earlier call, so the file holds the six below and no others.
    file.clear();
    const QString loopback = QStringLiteral("127.0.0.1");
    file.setValue(QStringLiteral("camera/address"), loopback);
    file.setValue(QStringLiteral("camera/port"), peers.cameraPort);
    file.setValue(QStringLiteral("control/address"), loopback);
    file.setValue(QStringLiteral("control/port"), peers.controlPort);
    file.setValue(QStringLiteral("ground/address"), loopback);
    file.setValue(QStringLiteral("ground/port"), peers.groundPort);
    file.sync();
}

QString otherDevice(const QString& folder)
{
    const QString shm = QStringLiteral("/dev/shm");
    struct stat there;
    struct stat here;
    // Both stat calls come first: st_dev may be read only once they have filled the structures.
    if (::stat(QFile::encodeName(shm).constData(), &there) != 0 ||
        ::stat(QFile::encodeName(folder).constData(), &here) != 0 || there.st_dev == here.st_dev ||
        ::access(QFile::encodeName(shm).constData(), W_OK) != 0) {
        return QString();
    }
    return shm;
}

QString thirdDevice(const QString& folder, const QString& other)
{
    struct stat one;
    struct stat two;
    if (::stat(QFile::encodeName(folder).constData(), &one) != 0 ||
        ::stat(QFile::encodeName(other).constData(), &two) != 0) {
        return QString();
    }
    const QStringList candidates{qEnvironmentVariable("TMPDIR"), QStringLiteral("/tmp"),
                                 QStringLiteral("/var/tmp"),
                                 QStringLiteral("/run/user/%1").arg(::getuid())};
    for (const QString& candidate : candidates) {
        struct stat st;
        // An unset TMPDIR gives an empty candidate, skipped here; the first folder that passes
        // wins.
        if (!candidate.isEmpty() && ::stat(QFile::encodeName(candidate).constData(), &st) == 0 &&
            S_ISDIR(st.st_mode) && st.st_dev != one.st_dev && st.st_dev != two.st_dev &&
            ::access(QFile::encodeName(candidate).constData(), W_OK) == 0) {
            return candidate;
        }
    }
    return QString();
}

bool writeFile(const QString& path, const QByteArray& content)
{
    QFile file(path);
    // The size comparison catches a short write, and flush() brings out an error that buffering
    // would hide until the destructor.
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size() && file.flush();
}

void startInEnglish()
{
    Settings settings = Settings::current();
    settings.language = QLatin1String(Settings::English);
    Settings::apply(settings);
    Settings::write({{QLatin1String(Settings::LanguageKey), settings.language}});
}

QString cameraAddress()
{
    return Settings::current().cameraAddress;
}

int cameraPort()
{
    return Settings::current().cameraPort;
}

QString downloadFolder()
{
    const QString folder = Settings::current().downloadFolder;
    // Empty stays empty: a slash added to it would name the file system's root.
    return folder.isEmpty() ? QString() : folder + QLatin1Char('/');
}

} // namespace TestEnvironment
