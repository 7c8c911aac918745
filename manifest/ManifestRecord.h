#pragma once

#include <QDateTime>
#include <QString>

// One file's entry in one generation of a folder's manifest.
struct ManifestRecord
{
    enum class Action
    {
        Original, // hashed as it was stored
        Verified, // found again and matching
        Failed,   // found again and not matching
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
    // The number of the generation that holds the entry.
    int generation = 0;

    static QString actionText(Action action);
    // False for a text that is none of the actions.
    static bool actionOf(const QString& text, Action& action);
};
