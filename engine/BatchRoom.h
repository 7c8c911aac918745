#pragma once

#include "BatchFile.h"
#include "FolderSpace.h"

#include <QMetaType>
#include <QString>
#include <QStringList>
#include <QVector>

// What a batch of files still has to store against a folder's free space:
// the known sizes of the files not downloaded yet, less what their parts
// hold already. A file of unknown size counts nothing. Reads the folder's
// history, its files and its parts: never on a window's thread.
struct BatchRoom
{
    qint64 needed = 0;
    // -1: not known.
    qint64 available = -1;
    // The folder it is about, with its "/".
    QString folder;
    bool enough() const { return available < 0 || needed <= available; }

    // The room in folder (empty: none is needed), its free bytes as free
    // tells them.
    static BatchRoom in(const QString& folder, const QVector<BatchFile>& files,
                        const FolderSpace::Look& free);
    // With backups: the first folder that lacks the room, else the first
    // (the download folder).
    static BatchRoom of(const QStringList& folders, const QVector<BatchFile>& files,
                        const FolderSpace::Look& free);
};

Q_DECLARE_METATYPE(BatchRoom)
