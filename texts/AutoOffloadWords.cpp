#include "AutoOffloadWords.h"

#include <QCoreApplication>

namespace {
// The window's translation context, which both front ends load.
QString tr(const char* text)
{
    return QCoreApplication::translate("MainWindow", text);
}
} // namespace

namespace AutoOffloadWords {

QString offloading(int count)
{
    if (count == 1) {
        return tr("Offloading 1 recording that is not safe yet");
    }
    return tr("Offloading %1 recordings that are not safe yet").arg(count);
}

QString nothingToOffload()
{
    return tr("Every recording on the card is safe: nothing to offload.");
}

QString finished(bool cancelled)
{
    return cancelled ? tr("Offload cancelled") : tr("Offload finished");
}

QString waitingForCamera(const QString& host)
{
    return tr("Waiting for the camera at %1…").arg(host);
}

QString waitingForNextCard()
{
    // One literal, as the translation table finds it.
    // clang-format off
    return tr("Waiting for the next card: the camera going away and coming back.");
    // clang-format on
}

} // namespace AutoOffloadWords
