#include "Settings.h"

#include <QDebug>
#include <QDir>
#include <QSettings>
#include <QStandardPaths>

namespace {

constexpr int MinPort = 1;
constexpr int MaxPort = 65535;

// Only dotted IPv4 text is accepted: the link and download code hand the
// text straight to inet_addr().
bool isDottedIPv4(const QString& text)
{
    const QStringList parts = text.split(QLatin1Char('.'));
    if (parts.size() != 4) {
        return false;
    }
    for (const QString& part : parts) {
        if (part.isEmpty() || part.size() > 3) {
            return false;
        }
        for (QChar c : part) {
            if (c < QLatin1Char('0') || c > QLatin1Char('9')) {
                return false;
            }
        }
        if (part.toInt() > 255) {
            return false;
        }
    }
    return true;
}

void readAddress(const QSettings& file, const char* key, QString& value)
{
    if (!file.contains(QLatin1String(key))) {
        return;
    }
    const QString text = file.value(QLatin1String(key)).toString().trimmed();
    if (isDottedIPv4(text)) {
        value = text;
    } else {
        qDebug() << "ignoring setting" << key << "(not a dotted IPv4 address)";
    }
}

void readPort(const QSettings& file, const char* key, int& value)
{
    if (!file.contains(QLatin1String(key))) {
        return;
    }
    bool ok = false;
    const int port = file.value(QLatin1String(key)).toString().trimmed().toInt(&ok);
    if (ok && port >= MinPort && port <= MaxPort) {
        value = port;
    } else {
        qDebug() << "ignoring setting" << key << "(not a port in 1..65535)";
    }
}

// An absolute folder, or one under the home folder written "~/...";
// anything else is ignored, so a download never lands relative to wherever
// the program was started.
void readFolder(const QSettings& file, const char* key, QString& value, QString& refused,
                bool& wasRefused)
{
    if (!file.contains(QLatin1String(key))) {
        return;
    }
    QString text = file.value(QLatin1String(key)).toString().trimmed();
    if (text.startsWith(QLatin1String("~/"))) {
        text = QDir::homePath() + text.mid(1);
    }
    if (!text.isEmpty() && QDir::isAbsolutePath(text)) {
        value = QDir::cleanPath(text);
    } else {
        qDebug() << "ignoring setting" << key << "(not an absolute folder)";
        refused = file.value(QLatin1String(key)).toString();
        wasRefused = true;
    }
}

} // namespace

namespace {
// The file current() reads instead of the user's, or empty.
QString& chosenFile()
{
    static QString path;
    return path;
}
} // namespace

void Settings::useFile(const QString& path)
{
    chosenFile() = path;
}

Settings Settings::read()
{
    if (!chosenFile().isEmpty()) {
        return readFile(chosenFile());
    }
    const QSettings file(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("KELPY"),
                         QStringLiteral("KELPY-DownLoad"));
    return readFrom(file);
}

Settings Settings::readFile(const QString& path)
{
    const QSettings file(path, QSettings::IniFormat);
    return readFrom(file);
}

Settings Settings::readFrom(const QSettings& file)
{
    Settings s;
    readAddress(file, "camera/address", s.cameraAddress);
    readPort(file, "camera/port", s.cameraPort);
    readAddress(file, "control/address", s.controlAddress);
    readPort(file, "control/port", s.controlPort);
    readAddress(file, "ground/address", s.groundAddress);
    readPort(file, "ground/port", s.groundPort);
    const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    if (!desktop.isEmpty()) {
        s.downloadFolder = desktop + QStringLiteral("/DCIM");
    }
    readFolder(file, "download/folder", s.downloadFolder, s.refusedDownloadFolder,
               s.downloadFolderRefused);
    return s;
}

const Settings& Settings::current()
{
    static const Settings settings = read();
    return settings;
}
