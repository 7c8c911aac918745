#pragma once

#include "Rclone.h"

#include <QHash>
#include <QString>

// The files under a remote folder as rclone lists them (lsjson), each by its
// path relative to the folder, with its size and, when asked, its MD5.
class RemoteListing
{
public:
    struct Entry
    {
        qint64 size = -1;
        // Lower case; empty when the remote gave none.
        QString md5;
    };

    // Every file below folder; a folder that is not there lists nothing.
    // False (why() says why) when the listing could not be read.
    static RemoteListing of(const Rclone& rclone, const QString& folder);
    // The one file at path, with its MD5.
    static RemoteListing file(const Rclone& rclone, const QString& path);

    bool ok() const { return read; }
    const QString& why() const { return problem; }
    const QHash<QString, Entry>& files() const { return entries; }
    const Entry* find(const QString& path) const;

private:
    static RemoteListing parse(const Rclone::Result& result);

    bool read = false;
    QString problem;
    QHash<QString, Entry> entries;
};
