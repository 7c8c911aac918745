#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

// How the window takes the camera's CGI reply texts apart: plain functions of
// the reply, each read as 8-bit text that ends at its first zero byte.
namespace CardReply {

// A value taken out of a reply and its terminating zero.
constexpr int ValueBufferBytes = 32;
constexpr int MaxValueLength = ValueBufferBytes - 1;

// Copies the text between the first leftSplit in string and the next
// rightSplit after it into strBuf (ValueBufferBytes long), ended by a zero, and
// returns its length. A text longer than MaxValueLength characters is not cut
// to fit: strBuf receives the empty text, and the whole length comes back so
// the caller can tell. A missing delimiter returns 0 and leaves strBuf as it
// was.
int findSubString(const char* string, char* strBuf, const char* leftSplit, const char* rightSplit);

// The count reply: the text between `="` and `";` as received (empty when
// missing or too long), and its leading number as atoi reads it, bounded to
// int instead of overflowing.
struct Count
{
    QByteArray text;
    int value = 0;
};
Count count(const char* reply);

// One entry of a list reply: the text from "PELAG/" to the next ";", at any
// length (a name is not a value: the caller decides which lengths it takes),
// and its length; empty, 0, when either is missing.
struct ListEntry
{
    QByteArray name;
    int length = 0;
};
// The entries in order, up to a CR right after an entry's ";" or the last ";".
QList<ListEntry> listEntries(const char* reply);

// The Date, Size and Duration cells of one info reply. A missing or too long
// value shows as empty: Date "--  ::", Size "KB", Duration "s".
struct FileInfoCells
{
    QString date;     // "YYYY-MM-DD  hh:mm:ss" from the "create" value
    QString size;     // "NMB" from 1 MiB on, else "NKB", "KB" alone below 1 KiB
    QString duration; // the "time" value and "s"
    // What the download compares with and stamps on the stored file: the
    // "size" value in bytes when it is plain digits (else -1), and the
    // "create" value as local time when it is 14 digits of a real moment
    // (else invalid).
    qint64 bytes = -1;
    QDateTime recorded;
};
FileInfoCells fileInfoCells(const char* fileinfo);

} // namespace CardReply
