#include "DownloadTarget.h"

#include "ManifestHistory.h"
#include "PartFile.h"

#include <QFile>

#include <sys/stat.h>

namespace {
constexpr qint64 MsPerSecond = 1000;
} // namespace

bool DownloadTarget::isReserved(const QString& name)
{
    return name.compare(QLatin1String(PartFile::FolderName), Qt::CaseInsensitive) == 0 ||
           name.compare(QLatin1String(ManifestHistory::FolderName), Qt::CaseInsensitive) == 0;
}

qint64 DownloadTarget::secondsOf(const QDateTime& moment)
{
    const qint64 ms = moment.toMSecsSinceEpoch();
    return ms >= 0 ? ms / MsPerSecond : -((-ms + MsPerSecond - 1) / MsPerSecond);
}

DownloadTarget DownloadTarget::choose(const QString& folder, const QString& cardName,
                                      qint64 cameraSize, SizeSource source,
                                      const Recorded& recorded, const QStringList& passed,
                                      const QDateTime& cameraDate)
{
    DownloadTarget target;
    const bool sized = source == Reply ? cameraSize >= 0 : cameraSize > 0;
    for (int n = 0; n <= MaxSuffix; ++n) {
        const QString name = numbered(cardName, n);
        // A suffix that makes the name too long for the folder frees nothing.
        if (QFile::encodeName(name).size() > MaxNameBytes) {
            return target;
        }
        // Taken even before the program made it there.
        if (isReserved(name)) {
            continue;
        }
        struct stat st;
        // lstat: a link or a folder under the name is taken, never followed.
        if (::lstat(QFile::encodeName(folder + name).constData(), &st) != 0) {
            target.kind = Fetch;
            target.localName = name;
            return target;
        }
        if (passed.contains(name)) {
            continue;
        }
        if (sized && S_ISREG(st.st_mode) && qint64(st.st_size) == cameraSize) {
            const qint64 modified = qint64(st.st_mtim.tv_sec);
            if (!recorded) {
                target.kind = AlreadyDownloaded;
            } else if (!recorded(name, cameraSize, modified)) {
                target.kind = Compare;
            } else if (!cameraDate.isValid()) {
                // Name and size alone never say which recording it is.
                target.kind = Compare;
            } else if (modified == secondsOf(cameraDate)) {
                target.kind = AlreadyDownloaded;
            } else {
                // The copy of another recording of this name and size.
                continue;
            }
            target.localName = name;
            return target;
        }
    }
    return target;
}

QString DownloadTarget::numbered(const QString& cardName, int n)
{
    if (n == 0) {
        return cardName;
    }
    // A dot at the start names a hidden file, not an extension.
    const int dot = cardName.lastIndexOf(QLatin1Char('.'));
    const QString suffix = QStringLiteral("-%1").arg(n);
    if (dot <= 0) {
        return cardName + suffix;
    }
    return cardName.left(dot) + suffix + cardName.mid(dot);
}
