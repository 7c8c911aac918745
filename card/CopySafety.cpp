/*
 * Filters recordings down to the unsafe names, asking isSafe() about each one; repeated names stay
 * repeated.
 */
#include "CopySafety.h"

QStringList CopySafety::notSafe(const QList<Recording>& recordings) const
{
    QStringList names;
    for (const Recording& recording : recordings) {
        if (!isSafe(recording.name, recording.size, recording.recorded)) {
            names << recording.name;
        }
    }
    return names;
}
