/*
 * Turns a record's action into the manifest's word and back, and picks the hash a file can be
 * checked against. actionOf() compares with what actionText() gives, so both directions share one
 * set of words.
 */
#include "ManifestRecord.h"

namespace {
const char OriginalText[] = "original";
const char VerifiedText[] = "verified";
const char FailedText[] = "failed";
} // namespace

QString ManifestRecord::actionText(Action action)
{
    switch (action) {
    case Action::Verified:
        return QLatin1String(VerifiedText);
    case Action::Failed:
        return QLatin1String(FailedText);
    case Action::Original:
        break;
    }
    return QLatin1String(OriginalText);
}

// action is written only on a match, so a caller's default outlives an unknown text.
bool ManifestRecord::actionOf(const QString& text, Action& action)
{
    for (const Action each : {Action::Original, Action::Verified, Action::Failed}) {
        if (text == actionText(each)) {
            action = each;
            return true;
        }
    }
    return false;
}

bool ManifestRecord::checkable(Hash* chosen) const
{
    // The check order decides, not the entry's. XXH64 has a branch of its own because it sits in
    // the record's own fields; when it failed, a later format in others can still be chosen.
    for (const ManifestHash::Format format : ManifestHash::checkOrder()) {
        if (format == ManifestHash::Format::Xxh64) {
            if (!xxh64.isEmpty() && action != Action::Failed) {
                if (chosen != nullptr) {
                    *chosen = Hash{format, xxh64, action, hashDate};
                }
                return true;
            }
            continue;
        }
        for (const Hash& hash : others) {
            if (hash.format == format && hash.action != Action::Failed) {
                if (chosen != nullptr) {
                    *chosen = hash;
                }
                return true;
            }
        }
    }
    return false;
}
