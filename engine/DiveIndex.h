#pragma once

#include "ManifestHistory.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVector>

#include <memory>

// The recordings verified under a folder of copies: the histories of the
// folder itself and of every folder beneath it that holds one (a dive each),
// as ManifestSafety asks about a single folder. Nothing of its own is kept on
// the disk: the histories are the index. Each look walks the tree without
// following a link (a link may lead anywhere, or round in a circle) and reads
// again only the histories whose generation files changed since any earlier
// look of the process; the rest come from memory. A history that cannot be
// read holds nothing safe and is told (unreadable()). Blocks as long as the
// disk does: for a worker thread.
class DiveIndex
{
public:
    // How deep below the folder a history is looked for, and how many
    // folders are looked at in all: far past any crew's dives, and a tree
    // that is no offload's (a whole disk named by mistake) costs little.
    static constexpr int MaxDepth = 4;
    static constexpr int MaxFolders = 2000;

    // A folder beneath the root whose history could not be read.
    struct Unreadable
    {
        // Relative to the root, "" for the root itself.
        QString folder;
        ManifestHistory history;
    };

    DiveIndex() = default;
    // The tree under root as it is now (root may be a link; nothing below it
    // is followed).
    static DiveIndex of(const QString& root);

    // The folder that holds a verified copy of the recording, by
    // ManifestSafety's rule, the nearest to the root first: relative to the
    // root, or the root as given (with its "/") for the root itself; empty
    // when none does. except: a folder (its path) not to count.
    QString safeIn(const QString& name, qint64 size, const QDateTime& recorded,
                   const QString& except = QString()) const;
    // The entry of that copy (valid while this index is), or nullptr.
    const ManifestRecord* entryOf(const QString& name, qint64 size, const QDateTime& recorded,
                                  const QString& except = QString()) const;
    const QVector<Unreadable>& unreadable() const { return bad; }
    // The walk stopped at MaxFolders: a folder past it was not looked at.
    bool incomplete() const { return cut; }
    const QString& root() const { return top; }

    // The history of a folder (relative, "" for the root) as this look has
    // it, or nullptr when it holds none.
    const ManifestHistory* historyAt(const QString& relative) const;
    // Every folder with a readable history, relative ("" for the root), the
    // nearest to the root first.
    QStringList folders() const;

    // Histories read from the disk by every look so far, in the process:
    // an unchanged tree costs none.
    static qint64 historiesRead();
    // Forgets every history kept (tests).
    static void forget();

private:
    struct Folder
    {
        QString relative;
        std::shared_ptr<const ManifestHistory> history;
    };
    // The folder that holds the copy, and its entry; nullptr for none.
    const Folder* find(const QString& name, qint64 size, const QDateTime& recorded,
                       const QString& except, const ManifestRecord** entry) const;

    QString top;
    QVector<Folder> held;
    QVector<Unreadable> bad;
    bool cut = false;
};
