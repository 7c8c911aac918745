#pragma once

#include "BatchEngine.h"

#include <QObject>
#include <QString>

// The free space a test hands to a batch's room check: a batch it expects to
// fit fits, whatever the machine's own disk has left.
namespace PlentyOfRoom {

// Far beyond any batch of the tests.
constexpr qint64 Bytes = qint64(1) << 50;

inline FolderSpace::Look look()
{
    return [](const QString&) { return Bytes; };
}

// Each batch engine under owner (a window) asks look.
inline void handIn(QObject* owner, const FolderSpace::Look& look)
{
    for (BatchEngine* engine : owner->findChildren<BatchEngine*>()) {
        engine->setFreeSpace(look);
    }
}

// Each batch engine under owner finds bytes free in every folder.
inline void give(QObject* owner, qint64 bytes = Bytes)
{
    handIn(owner, [bytes](const QString&) { return bytes; });
}

} // namespace PlentyOfRoom
