#include "ManifestFixture.h"

#include "ManifestFolder.h"
#include "Xxh64.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace ManifestFixture {

bool record(const QString& folder, const QStringList& names)
{
    const QDir dir(folder);
    const QStringList files =
        names.isEmpty() ? dir.entryList(QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDir::Name)
                        : names;
    ManifestFolder manifest = ManifestFolder::open(folder);
    for (const QString& name : files) {
        QFile file(dir.filePath(name));
        if (!file.open(QIODevice::ReadOnly)) {
            return false;
        }
        const QByteArray bytes = file.readAll();
        const QFileInfo info(file);
        const QString hash = QString::fromStdString(
            Xxh64::hex(Xxh64::of(bytes.constData(), std::size_t(bytes.size()))));
        if (!manifest.record(name, bytes.size(), info.lastModified(), hash,
                             ManifestRecord::Action::Original, QDateTime::currentDateTime())) {
            return false;
        }
    }
    return manifest.commit();
}

} // namespace ManifestFixture
