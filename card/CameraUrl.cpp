/*
 * Builds the request strings from the address and port, with hostValue() supplying the host part
 * to urlPrefix() so that both treat the port alike.
 */
#include "CameraUrl.h"

namespace CameraUrl {

QByteArray hostValue(const QString& address, int port)
{
    QByteArray host = address.toLatin1();
    // Port 8080 is appended as ":8080"; port 80 leaves the address bare.
    if (port != DefaultHttpPort) {
        host += ':' + QByteArray::number(port);
    }
    return host;
}

QString urlPrefix(const QString& address, int port)
{
    return QStringLiteral("http://") + QString::fromLatin1(hostValue(address, port)) +
           QStringLiteral("/sd/DCIM/100PELAG/");
}

// Both arguments go in unescaped, so names in the URL must already be percent-encoded.
QByteArray requestText(const QByteArray& url, const QByteArray& host)
{
    QByteArray text;
    text.reserve(RequestBufferBytes);
    text += "GET " + url + " HTTP/1.1\r\n";
    text += "Accept:text/html,application/xhtml+xml,application/xml;q=0.9,image/webp,*/*;q=0.8\r\n";
    text += "User-Agent:Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/537(KHTML, like Gecko) "
            "Chrome/47.0.2526Safari/537.36\r\n";
    text += "Host:" + host + "\r\n";
    text += "Connection:close\r\n";
    text += "\r\n";
    return text;
}

} // namespace CameraUrl
