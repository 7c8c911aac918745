#pragma once

#include <QByteArray>
#include <QString>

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
};
