/*
 * Maps an action to its word in the manifest and back. The way back compares against the forward
 * one, so the two agree on the words.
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

bool ManifestRecord::actionOf(const QString& text, Action& action)
{
    // An action missing from this list would still be written but not recognised again.
    for (const Action each : {Action::Original, Action::Verified, Action::Failed}) {
        if (text == actionText(each)) {
            action = each;
            return true;
        }
    }
    return false;
}
