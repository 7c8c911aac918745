#pragma once

#include <QByteArray>

// The request targets the camera sees, written out here rather than taken
// from the program, so a change to what the program sends fails the tests.
namespace CameraTargets {
const QByteArray CountTarget = "/cgi-bin/hi3510/getfilecount.cgi?";
const QByteArray ListTarget = "/cgi-bin/hi3510/getfilelist.cgi?&-start=1&-end=";
const QByteArray InfoTarget = "/cgi-bin/hi3510/getfileinfo.cgi?&-name=sd/DCIM/100PELAG/";
const QByteArray DeleteTarget = "/cgi-bin/hi3510/deletefile.cgi?&-name=sd/DCIM/100PELAG/";
const QByteArray DeleteAllTarget = "/cgi-bin/hi3510/deleteallfiles.cgi?";
const QByteArray FormatTarget = "/cgi-bin/hi3510/sdcommand.cgi?-format&-partition=1";
} // namespace CameraTargets
