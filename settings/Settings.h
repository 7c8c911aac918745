#pragma once

#include <QString>

// The three network peers of the program, read once from the user's INI file
// ($XDG_CONFIG_HOME/KELPY/KELPY-DownLoad.ini). A missing or malformed value
// falls back to the vehicle network's built-in default.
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

    // Reads the INI file now; every call reads it anew.
    static Settings read();

    // The values in force for this process: read at the first call, then kept.
    static const Settings& current();
};
