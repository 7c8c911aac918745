#pragma once

#include "LinkTestHost.h"

#include <QByteArray>
#include <QString>

// Frames and bounds that the link tests share: the smallest frames each host
// sends, the answer a heartbeat gets, and how long loopback may take.

// Generous bounds for things that happen at once on loopback.
constexpr int ConnectWaitMs = 5000; // a refused attempt is retried about once a second
constexpr int FrameWaitMs = 3000;
// Stopping must not wait out the one-second receive or pacing bound.
constexpr qint64 StopBoundMs = 500;

const QByteArray ControlHeartbeat = hexBytes("AA 00 04 01 01 B0");
const QByteArray GroundHeartbeat = hexBytes("BB 00 04 01 01 C1");
const QByteArray HeartbeatReply = hexBytes("AA AF 04 01 01 5F");
const QByteArray VersionFrame = hexBytes("AA 00 00 09 02 01 2C 00 64 00 C8 01 F4");

// The control thread's reports as ReportRelay writes them.
const QString VersionText = QStringLiteral("version 2 300 100 200 500"); // of VersionFrame
const QString LinkedTrue = QStringLiteral("linked true");
const QString LinkedFalse = QStringLiteral("linked false");
