/*
 * Asks rclone for a JSON listing and turns it into a table of entries by path. Both ways in, a
 * whole folder or a single file, end in the same parser, which either marks the listing as read or
 * leaves a problem text.
 */
#include "RemoteListing.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

// No hashes are asked for here, so that md5 is empty in entries from a plain folder listing.
RemoteListing RemoteListing::of(const Rclone& rclone, const QString& folder)
{
    return parse(rclone.run(QStringLiteral("lsjson"),
                            {QStringLiteral("--recursive"), QStringLiteral("--files-only")},
                            {folder}));
}

RemoteListing RemoteListing::file(const Rclone& rclone, const QString& path)
{
    return parse(rclone.run(QStringLiteral("lsjson"),
                            {QStringLiteral("--files-only"), QStringLiteral("--hash"),
                             QStringLiteral("--hash-type=MD5")},
                            {path}));
}

// The pointer leads into this listing's own table, so it must not outlive the listing; null means
// the path was not listed.
const RemoteListing::Entry* RemoteListing::find(const QString& path) const
{
    const auto found = entries.constFind(path);
    return found == entries.constEnd() ? nullptr : &found.value();
}

RemoteListing RemoteListing::parse(const Rclone::Result& result)
{
    RemoteListing listing;
    if (result.notFound()) {
        // Absence is an answer, not a failure: ok() holds and find() gives null, so a caller can
        // tell "not there" from "could not look".
        listing.read = true;
        return listing;
    }
    if (!result.ok()) {
        listing.problem = result.why();
        return listing;
    }
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(result.out, &error);
    if (error.error != QJsonParseError::NoError || !document.isArray()) {
        listing.problem =
            QStringLiteral("rclone's listing is not JSON: %1").arg(error.errorString());
        return listing;
    }
    for (const QJsonValue& value : document.array()) {
        const QJsonObject object = value.toObject();
        if (object.value(QLatin1String("IsDir")).toBool()) {
            continue;
        }
        Entry entry;
        // A missing size becomes -1, which equals no real file's size.
        entry.size = qint64(object.value(QLatin1String("Size")).toDouble(-1));
        entry.md5 = object.value(QLatin1String("Hashes"))
                        .toObject()
                        .value(QLatin1String("md5"))
                        .toString()
                        .toLower();
        listing.entries.insert(object.value(QLatin1String("Path")).toString(), entry);
    }
    listing.read = true;
    return listing;
}
