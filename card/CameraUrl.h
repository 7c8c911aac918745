#pragma once

#include <QByteArray>
#include <QString>

// How the camera is named in URLs, in the Host field and in the download's
// request text. Plain functions of the address and port, so that the window's
// CGI URLs and the download thread compose them the same way.
namespace CameraUrl {

// Port that URLs and the Host field leave unnamed.
constexpr int DefaultHttpPort = 80;
// Room for the download's request text; a longer request is not sent.
constexpr int RequestBufferBytes = 2048;

// The value of a request's Host field: the address, ":port" when the port is
// not 80.
QByteArray hostValue(const QString& address, int port);

// "http://", the camera address, ":port" when the port is not 80, and the
// card's recording folder.
QString urlPrefix(const QString& address, int port);

// The whole download request text for one absolute URL.
QByteArray requestText(const QByteArray& url, const QByteArray& host);

} // namespace CameraUrl
