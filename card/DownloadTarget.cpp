#include "DownloadTarget.h"

#include <QFile>

#include <sys/stat.h>

DownloadTarget DownloadTarget::choose(const QString& folder, const QString& cardName,
                                      qint64 cameraSize, SizeSource source,
                                      const Recorded& recorded, const QStringList& passed)
{
    DownloadTarget target;
    const bool sized = source == Reply ? cameraSize >= 0 : cameraSize > 0;
    for (int n = 0; n <= MaxSuffix; ++n) {
        const QString name = numbered(cardName, n);
        // A suffix that makes the name too long for the folder frees nothing.
        if (QFile::encodeName(name).size() > MaxNameBytes) {
            return target;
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
            target.kind = !recorded || recorded(name, cameraSize, qint64(st.st_mtim.tv_sec))
                              ? AlreadyDownloaded
                              : Compare;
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
