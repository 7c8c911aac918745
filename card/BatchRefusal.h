#pragma once

#include "BatchRoom.h"

#include <QMetaType>
#include <QString>

// Why a download batch fetched nothing: its preparation found that it
// cannot go.
struct BatchRefusal
{
    enum Reason
    {
        NoRoom,     // room: the first folder that lacks it
        FolderBusy, // another running program holds a folder's lock (FolderLock)
    };
    Reason reason = NoRoom;
    BatchRoom room;
    // FolderBusy: the folder held, with its "/".
    QString folder;
};

Q_DECLARE_METATYPE(BatchRefusal)
