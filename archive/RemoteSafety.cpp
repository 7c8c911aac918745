/*
 * Answers whether a remote folder holds a checked copy of a file, from two sources that must
 * agree: the folder's listing and its own history. The first question about a folder reads both
 * and keeps the result, and later questions are answered from that. Reads share one deadline, and
 * a failed read leaves its reason in why, where a later failure replaces it.
 */
#include "RemoteSafety.h"

#include "ManifestFolder.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

namespace {
// Fail fast: a storage that does not answer holds nothing checked now.
QStringList boundFlags()
{
    // One try in all, at both of rclone's retry levels. With the constants of 5 and 10 the waits
    // are --contimeout=5s and --timeout=10s.
    return {QStringLiteral("--contimeout=%1s").arg(RemoteSafety::ConnectSeconds),
            QStringLiteral("--timeout=%1s").arg(RemoteSafety::IdleSeconds),
            QStringLiteral("--retries=1"), QStringLiteral("--low-level-retries=1")};
}
} // namespace

RemoteSafety::RemoteSafety(const QString& remote, const Rclone& rclone, int limitMs)
    : remote(remote), rclone(rclone), deadline(limitMs)
{
    // The deadline is already running from here, not from the first question, so an object kept
    // for long would read no more folders.
    if (remote.isEmpty()) {
        why = QStringLiteral("archive/remote is empty");
    } else if (Rclone::program().isEmpty()) {
        why = QStringLiteral("rclone is not installed");
    }
}

bool RemoteSafety::holds(const QString& folder, const ManifestRecord& entry) const
{
    if (remote.isEmpty() || Rclone::program().isEmpty()) {
        return false;
    }
    auto found = folders.constFind(folder);
    if (found == folders.constEnd()) {
        // A failed read is kept as well: the folder is not tried again by this object and goes on
        // holding nothing.
        found = folders.insert(folder, std::make_shared<const Remote>(readFolder(folder)));
    }
    const Remote& there = **found;
    if (!there.read) {
        return false;
    }
    const ManifestRecord* recorded = there.history.last(entry.path);
    // The empty check matters because two missing hashes would compare equal. A file recorded but
    // no longer listed gets size -1 and so fails the last test.
    return recorded != nullptr && recorded->action == ManifestRecord::Action::Verified &&
           !entry.xxh64.isEmpty() && recorded->xxh64 == entry.xxh64 &&
           recorded->size == entry.size && there.sizes.value(entry.path, -1) == entry.size;
}

RemoteSafety::Remote RemoteSafety::readFolder(const QString& folder) const
{
    Remote there;
    const QString target = Rclone::join(remote, folder);
    // Asked only before a read begins; one already under way is bounded by rclone's own timeouts
    // instead.
    if (deadline.hasExpired()) {
        why = QStringLiteral("%1: not read, the time allowed is over").arg(target);
        return there;
    }
    const Rclone::Result listed = rclone.run(
        QStringLiteral("lsjson"),
        QStringList{QStringLiteral("--recursive"), QStringLiteral("--files-only")} << boundFlags(),
        {target});
    if (listed.notFound()) {
        // Not archived yet: read, holding nothing.
        there.read = true;
        return there;
    }
    if (!listed.ok()) {
        why = QStringLiteral("%1: %2").arg(target, listed.why());
        return there;
    }
    const QString historyPrefix = QLatin1String(ManifestHistory::FolderName) + QLatin1Char('/');
    bool hasHistory = false;
    for (const QJsonValue& value : QJsonDocument::fromJson(listed.out).array()) {
        const QJsonObject file = value.toObject();
        const QString path = file.value(QLatin1String("Path")).toString();
        there.sizes.insert(path, qint64(file.value(QLatin1String("Size")).toDouble(-1)));
        // The prefix ends in a slash, so that only files inside the history folder count, not a
        // file whose name merely starts the same way.
        hasHistory = hasHistory || path.startsWith(historyPrefix);
    }
    // Without a history nothing is recorded as verified, however many files are listed, so there
    // is no need for a second rclone run.
    if (!hasHistory) {
        there.read = true;
        return there;
    }
    // Removes its folder when this function returns, on the failure paths too, so the history has
    // to be taken over into the result before then.
    QTemporaryDir scratch;
    // Named as the remote folder, which each generation's name carries.
    QString base =
        QFileInfo(folder.isEmpty() ? remote.section(QLatin1Char(':'), -1) : folder).fileName();
    if (base.isEmpty()) {
        base = QStringLiteral("archive");
    }
    const QString place = scratch.filePath(base);
    if (!scratch.isValid() || !QDir().mkpath(place)) {
        why = QStringLiteral("%1: no temporary folder to read its history in").arg(target);
        return there;
    }
    const QString historyName = QLatin1String(ManifestHistory::FolderName);
    // Fetches the history folder alone, not the dive's files, into a folder of the same name below
    // place, where opening place then finds it.
    const Rclone::Result fetched =
        rclone.run(QStringLiteral("copy"), boundFlags(),
                   {Rclone::join(target, historyName), place + QLatin1Char('/') + historyName});
    if (!fetched.ok()) {
        why = QStringLiteral("%1: %2").arg(target, fetched.why());
        return there;
    }
    const ManifestFolder history = ManifestFolder::open(place);
    if (history.history().state() == ManifestHistory::State::Unreadable) {
        why = QStringLiteral("%1: its history cannot be read (%2)")
                  .arg(target, history.history().problemFile());
        return there;
    }
    there.history = history.history();
    // Set last, so that each failure above returns with read false and holds() answers no.
    there.read = true;
    return there;
}
