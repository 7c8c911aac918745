#pragma once

#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QVector>

// A manifest's ignore patterns and what they name. The patterns are the
// wildcard patterns of git's ignore files, matched against paths relative to
// the folder: "*.tmp" names such a file at any depth, "/clips" only at the
// top, "cache/" a folder with all it holds, "**" any number of folders, and
// "!keep.tmp" takes a name back; the last pattern that names a path decides.
// Every generation carries the latest one's patterns on, so that no tool
// counts the files another tool was told to leave out.
class ManifestIgnore
{
public:
    // What a generation without patterns stands for, as other tools read it.
    static const QStringList& defaults();
    // What the program never records: the history itself and the parts of
    // transfers under way.
    static const QStringList& own();
    // True for a path that own() names: never a recording's copy, whatever
    // a history records there.
    static bool isOwn(const QString& path);
    // The patterns the next generation carries: the latest generation's (the
    // defaults when it names none), then the program's own, each once.
    static QStringList carried(const QStringList& latest);

    ManifestIgnore() = default;
    explicit ManifestIgnore(const QStringList& patterns);

    // path: relative to the folder, "/" between the names; a folder's path
    // ends in "/".
    bool ignores(const QString& path) const;
    // True when a pattern takes a name back: a folder that is ignored may
    // still hold a file that is not.
    bool takesBack() const { return negated; }
    const QStringList& patterns() const { return list; }

private:
    struct Rule
    {
        QRegularExpression names;
        bool ignored = true;
    };

    QStringList list;
    QVector<Rule> rules;
    bool negated = false;
};
