#pragma once

#include "ManifestHash.h"

#include <QDateTime>
#include <QString>
#include <QVector>

// One file's entry in one generation of a folder's manifest.
struct ManifestRecord
{
    enum class Action
    {
        Original, // hashed as it was stored
        Verified, // found again and matching
        Failed,   // found again and not matching
    };
    // A hash of the file in one format, as the entry holds it.
    struct Hash
    {
        ManifestHash::Format format = ManifestHash::Format::Xxh64;
        // As ManifestHash::normalized() gives it.
        QString value;
        Action action = Action::Original;
        QDateTime hashDate;
    };

    // Relative to the folder, "/" between the names.
    QString path;
    // -1 when the entry gives no size.
    qint64 size = -1;
    // Invalid when the entry gives none.
    QDateTime lastModified;
    // 16 lower-case hexadecimal digits; empty when the entry holds no XXH64.
    QString xxh64;
    Action action = Action::Original;
    QDateTime hashDate;
    // The hashes in the other formats (another tool's), in the order the
    // entry lists them.
    QVector<Hash> others;
    // The number of the generation that holds the entry.
    int generation = 0;

    // The hash a file is checked against: one that did not fail (a failed
    // hash is the changed file's, not the recording's), in the first format
    // of ManifestHash::checkOrder() the entry holds. False when there is none.
    bool checkable(Hash* chosen = nullptr) const;

    static QString actionText(Action action);
    // False for a text that is none of the actions.
    static bool actionOf(const QString& text, Action& action);
};
