#pragma once

#include <QString>

class QSettings;

// The three network peers of the program and the download folder, read once
// from the user's INI file ($XDG_CONFIG_HOME/KELPY/KELPY-DownLoad.ini). A
// missing or malformed value falls back to the built-in default.
struct Settings
{
    // Built-in defaults: the addresses and ports of the vehicle network.
    static constexpr const char* DefaultCameraAddress = "192.168.1.88";
    static constexpr const char* DefaultControlAddress = "192.168.1.100";
    static constexpr const char* DefaultGroundAddress = "192.168.1.101";
    static constexpr int DefaultCameraPort = 80;
    static constexpr int DefaultControlPort = 5000;
    static constexpr int DefaultGroundPort = 5000;

    QString cameraAddress = DefaultCameraAddress;
    int cameraPort = DefaultCameraPort;
    QString controlAddress = DefaultControlAddress;
    int controlPort = DefaultControlPort;
    QString groundAddress = DefaultGroundAddress;
    int groundPort = DefaultGroundPort;
    // Where downloads are stored, without a trailing "/": the key
    // download/folder (an absolute path, or one that starts with "~/"), by
    // default the desktop's DCIM folder; empty when there is no desktop.
    QString downloadFolder;
    // The download/folder value as written when it was ignored (not an
    // absolute path, nor one that starts with "~/"), else empty: the window
    // says so.
    QString refusedDownloadFolder;
    bool downloadFolderRefused = false;

    // Reads the INI file now; every call reads it anew.
    static Settings read();
    // Reads the INI file at path instead (the same keys and rules).
    static Settings readFile(const QString& path);
    // From now on read() and the first current() read the file at path
    // instead of the user's (a program's --config option); empty: the user's.
    static void useFile(const QString& path);

    // The values in force for this process: read at the first call, then kept.
    static const Settings& current();

private:
    static Settings readFrom(const QSettings& file);
};
