#pragma once

#include "BatchRoom.h"

#include <QMetaType>
#include <QString>

// Why a download batch fetched nothing: its preparation found that it
// cannot go. Each folder is a copy of its own: one given twice would be
// locked against itself and counted as two copies.
struct BatchRefusal
{
    enum Reason
    {
        NoRoom,     // room: the first folder that lacks it
        FolderBusy, // another running program holds a folder's lock (FolderLock)
        SameFolder, // folder is among the batch's folders twice
    };
    Reason reason = NoRoom;
    BatchRoom room;
    // FolderBusy: the folder held; SameFolder: the one given twice, as it
    // was given first. With its "/".
    QString folder;
};

Q_DECLARE_METATYPE(BatchRefusal)
