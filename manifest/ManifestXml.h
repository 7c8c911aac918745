#pragma once

#include "ManifestRecord.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVector>

class ManifestHistory;

// The manifest's files as bytes: a generation, and the chain with one more
// generation in it.
namespace ManifestXml {

struct Creator
{
    QDateTime created;
    QString hostname;
    QString toolVersion;
    // Who made the generation (none: no author element).
    QString author;
    // A line for people reading it (none: no comment element).
    QString comment;
};

// ignore: the patterns the generation carries (none: no ignore element).
QByteArray generation(const Creator& creator, const QVector<ManifestRecord>& records,
                      const QStringList& ignore = QStringList());
// The chain of history with the generation added: a new chain when history
// has none, else its text as it was with one entry more before the root's
// end tag, so that whatever another tool wrote there stays.
QByteArray chain(const ManifestHistory& history, int number, const QString& fileName,
                 const QString& c4);
// False for text that XML 1.0 cannot hold (control characters, lone
// surrogates, U+FFFE and U+FFFF).
bool representable(const QString& text);

} // namespace ManifestXml
