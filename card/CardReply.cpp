#include "CardReply.h"

#include <QDebug>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace CardReply {

namespace {

constexpr qint64 BytesPerKB = 1024;
constexpr qint64 BytesPerMB = 1048576;
constexpr int DecimalRadix = 10;
// The Date text: 4+2+2 digits, two spaces, 2+2+2 digits and the separators.
constexpr int DateTextBytes = 32;
// Offsets of year, month, day, hour, minute and second in a "create" value.
constexpr int DatePartCount = 6;
constexpr int DateOffsets[DatePartCount] = {0, 4, 6, 8, 10, 12};
// Digits of a complete "create" value.
constexpr int CreateDigits = 14;

const char CountLeft[] = "=\"";
const char CountRight[] = "\";";
const char NameLeft[] = "PELAG/";
const char NameRight[] = ";";
const char CreateLeft[] = "create=\"";
const char SizeLeft[] = "size=\"";
const char TimeLeft[] = "time=\"";
const char ValueRight[] = "\";";

// The value of key in an info reply; empty when missing or too long.
QByteArray infoValue(const char* fileinfo, const char* key)
{
    char value[ValueBufferBytes] = {};
    const int length = findSubString(fileinfo, value, key, ValueRight);
    if (length > MaxValueLength) {
        qDebug() << "camera file information value too long:" << key << length;
    }
    return QByteArray(value);
}

} // namespace

int findSubString(const char* string, char* strBuf, const char* leftSplit, const char* rightSplit)
{
    const char* left = std::strstr(string, leftSplit);
    if (left == nullptr) {
        return 0;
    }
    const char* begin = left + std::strlen(leftSplit);
    const char* end = std::strstr(begin, rightSplit);
    if (end == nullptr) {
        return 0;
    }
    const int length = int(end - begin);
    if (length > MaxValueLength) {
        strBuf[0] = '\0';
    } else {
        std::memcpy(strBuf, begin, size_t(length));
        strBuf[length] = '\0';
    }
    return length;
}

Count count(const char* reply)
{
    char text[ValueBufferBytes] = {};
    if (findSubString(reply, text, CountLeft, CountRight) > MaxValueLength) {
        qDebug() << "camera file count too long";
    }
    Count parsed;
    parsed.text = QByteArray(text);
    // Read as atoi reads it, but without overflow.
    parsed.value =
        int(qBound(long(INT_MIN), std::strtol(text, nullptr, DecimalRadix), long(INT_MAX)));
    return parsed;
}

QList<ListEntry> listEntries(const char* reply)
{
    QList<ListEntry> entries;
    const char* scan = reply;
    while (*scan != '\r' && *scan != '\0') {
        ListEntry entry;
        const char* left = std::strstr(scan, NameLeft);
        const char* begin = left != nullptr ? left + std::strlen(NameLeft) : nullptr;
        const char* end = begin != nullptr ? std::strstr(begin, NameRight) : nullptr;
        if (end != nullptr) {
            entry.name = QByteArray(begin, int(end - begin));
            entry.length = entry.name.size();
        }
        entries.append(entry);
        const char* semicolon = std::strchr(scan, ';');
        if (semicolon == nullptr) {
            break;
        }
        scan = semicolon + 1;
    }
    return entries;
}

namespace {

// A "create" value YYYYMMDDhhmmss read as the computer's local time.
QDateTime recordedAt(const QByteArray& create)
{
    if (create.size() != CreateDigits) {
        return QDateTime();
    }
    for (const char c : create) {
        if (c < '0' || c > '9') {
            return QDateTime();
        }
    }
    return QDateTime::fromString(QString::fromLatin1(create), QStringLiteral("yyyyMMddHHmmss"));
}

// A "size" value of plain digits that fits 64 bits, or -1.
qint64 exactSize(const QByteArray& text)
{
    if (text.isEmpty()) {
        return -1;
    }
    qint64 value = 0;
    for (const char c : text) {
        const int digit = c - '0';
        if (digit < 0 || digit > 9 || value > (std::numeric_limits<qint64>::max() - digit) / 10) {
            return -1;
        }
        value = value * 10 + digit;
    }
    return value;
}

} // namespace

FileInfoCells fileInfoCells(const char* fileinfo)
{
    FileInfoCells cells;

    // Date: YYYYMMDDhhmmss becomes "YYYY-MM-DD  hh:mm:ss"; a shorter value
    // shows the digits it has and nothing from past its end.
    const QByteArray create = infoValue(fileinfo, CreateLeft);
    const char* part[DatePartCount];
    for (int i = 0; i < DatePartCount; ++i) {
        part[i] = create.constData() + qMin(DateOffsets[i], create.size());
    }
    char date[DateTextBytes];
    std::snprintf(date, sizeof date, "%.4s-%.2s-%.2s  %.2s:%.2s:%.2s", part[0], part[1], part[2],
                  part[3], part[4], part[5]);
    cells.date = QString::fromUtf8(date);
    cells.recorded = recordedAt(create);

    // Size: 64-bit, so recordings of 2 GiB and more read right.
    const QByteArray sizeText = infoValue(fileinfo, SizeLeft);
    const qint64 size = std::strtoll(sizeText.constData(), nullptr, DecimalRadix);
    cells.bytes = exactSize(sizeText);
    if (size >= BytesPerMB) {
        cells.size = QString("%1%2").arg(QString::number(size / BytesPerMB), QStringLiteral("MB"));
    } else {
        // Zero kilobytes (and a negative size) give no digits: "KB" alone.
        const qint64 kilobytes = size / BytesPerKB;
        cells.size = QString("%1%2").arg(kilobytes > 0 ? QString::number(kilobytes) : QString(),
                                         QStringLiteral("KB"));
    }

    // Duration: the value as received, in seconds.
    cells.duration =
        QString("%1%2").arg(QString::fromUtf8(infoValue(fileinfo, TimeLeft)), QStringLiteral("s"));
    return cells;
}

} // namespace CardReply
