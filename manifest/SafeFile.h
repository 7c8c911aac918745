#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

// Writes a whole file so that a crash leaves either the old content or the
// new, never a part: a temporary file beside it, flushed, renamed over the
// name, and the folder flushed. The folder is a descriptor, so that a link
// put in its place since it was opened (without following links) leads
// nowhere, and the temporary file is made new, never opened through a link.
class SafeFile
{
public:
    enum class Mode
    {
        Replace,   // the new content takes the name's place
        NoReplace, // a name that exists already fails with EEXIST
    };

    // 0, or the errno of what failed (the name is then as it was).
    static int write(int folder, const QString& name, const QByteArray& bytes, Mode mode);

    // The name write() gives its temporary file: "." name ".tmp" pid "." try.
    static QString temporaryName(const QString& name, qint64 pid, int attempt);
    // False unless fileName is such a temporary name (the name it was for
    // and the writer's process in name and pid).
    static bool isTemporary(const QString& fileName, QString& name, qint64& pid);
    // Removes from folder the temporary files of writers that are gone (a
    // process killed while writing) for the names ours() accepts; a running
    // writer's are left alone. The number removed.
    static int removeLeftovers(int folder, const std::function<bool(const QString& name)>& ours);
};
