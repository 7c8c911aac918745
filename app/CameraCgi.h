#pragma once

#include "CameraUrl.h"
#include "CardFileName.h"
#include "Settings.h"

#include <QByteArray>
#include <QString>

// The camera's CGI requests as the window makes them: every URL names the
// camera from the settings, and every text the camera sent back enters a URL
// only through CardFileName::toUrl.
namespace CameraCgi {

// "http://", the camera address, ":port" when the port is not 80, then the
// script's fixed path and query.
inline QString url(const char* pathAndQuery)
{
    const Settings& settings = Settings::current();
    return QStringLiteral("http://") +
           QString::fromLatin1(CameraUrl::hostValue(settings.cameraAddress, settings.cameraPort)) +
           QString::fromLatin1(pathAndQuery);
}

// A URL completed with a file name or a count text from the camera. Letters,
// digits, "_", "-" and "." pass byte for byte; anything else is encoded, so
// no reply can add a parameter or break the request line.
inline QString complete(const QString& url, const QByteArray& text)
{
    return QString("%1%2").arg(url, QString::fromLatin1(CardFileName::toUrl(text)));
}

} // namespace CameraCgi
