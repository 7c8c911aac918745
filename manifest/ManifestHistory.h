#pragma once

#include "ManifestIgnore.h"
#include "ManifestRecord.h"

#include <QByteArray>
#include <QHash>
#include <QMetaType>
#include <QString>
#include <QStringList>
#include <QVector>

class BeneathFile;

// What a folder's "ascmhl" folder holds: the chain of generations and every
// file entry in them, read whole and checked (each generation file against
// its C4 ID in the chain). A history that cannot be read is not to be written
// to: the folder then goes without a manifest.
class ManifestHistory
{
public:
    enum class State
    {
        None,       // no history yet
        Readable,   // a history to read and continue
        Unreadable, // see problem()
    };
    enum class Problem
    {
        None,
        CannotRead,  // problemFile(), problemError()
        NotValid,    // problemFile(), problemLine()
        Missing,     // problemFile()
        C4Differs,   // problemFile()
        OutsidePath, // problemFile(), problemPath()
        Link,        // problemFile() is a link: never followed
        NotRegular,  // problemFile() is not a regular file (a FIFO, a device, a folder)
        NotFolder,   // problemFile() is not a folder
        TooLarge,    // problemFile() holds more than MaxFileSize bytes
    };
    struct Generation
    {
        int number = 0;
        // The generation file's name in the "ascmhl" folder.
        QString fileName;
        QString c4;
    };

    static const char FolderName[];
    static const char ChainName[];
    static const char Namespace[];
    static const char ChainNamespace[];
    // Far beyond any real chain or generation: a larger one is not read.
    static constexpr qint64 MaxFileSize = qint64(8) << 20;

    // folder: the download folder, with or without a trailing "/" (it may
    // be a link; nothing below it is followed).
    static ManifestHistory read(const QString& folder);
    static ManifestHistory read(const BeneathFile& folder);

    State state() const { return currentState; }
    Problem problem() const { return currentProblem; }
    // Relative to the folder ("ascmhl/ascmhl_chain.xml"); empty when the
    // folder itself cannot be opened.
    QString problemFile() const { return badFile; }
    int problemError() const { return badError; }
    int problemLine() const { return badLine; }
    QString problemPath() const { return badPath; }

    const QVector<Generation>& generations() const { return chain; }
    // Every entry, oldest generation first.
    const QVector<ManifestRecord>& records() const { return entries; }
    // The last entry of a path, or nullptr.
    const ManifestRecord* last(const QString& path) const;
    // The newest entry of a path that holds a hash to check the file
    // against (ManifestRecord::checkable()), or nullptr.
    const ManifestRecord* lastCheckable(const QString& path) const;
    // Every path with an entry, sorted.
    QStringList paths() const;
    // The latest generation's ignore patterns, in its order; empty when it
    // names none.
    const QStringList& ignorePatterns() const { return latestPatterns; }
    // What the program leaves out of its checks: the patterns the next
    // generation carries (ManifestIgnore::carried()).
    ManifestIgnore ignore() const;
    // The number the next generation takes: past every number in the chain
    // and every numbered file in the folder.
    int nextNumber() const { return highestNumber + 1; }

    // The chain file's text, and where a new entry goes in it (before the
    // root's end tag), with the root's namespace prefix; empty text when
    // there is no chain yet.
    const QString& chainText() const { return chainFile; }
    int chainInsertAt() const { return insertAt; }
    const QString& chainPrefix() const { return prefix; }

    // True for a path relative to the folder that stays inside it.
    static bool insideFolder(const QString& path);

private:
    void fail(Problem problem, const QString& file, int error = 0, int line = 0,
              const QString& path = QString());
    // False (and failed) unless relative below ascmhl is a regular file of
    // at most MaxFileSize bytes, read whole into bytes.
    bool readFile(const BeneathFile& place, const QString& relative, QByteArray& bytes);
    bool readChain(const BeneathFile& place);
    bool readGeneration(const BeneathFile& place, const Generation& generation);

    State currentState = State::None;
    Problem currentProblem = Problem::None;
    QString badFile;
    int badError = 0;
    int badLine = 0;
    QString badPath;
    QVector<Generation> chain;
    QVector<ManifestRecord> entries;
    QHash<QString, int> lastEntry;
    // For each entry, the index of the same path's entry before it, or -1.
    QVector<int> earlier;
    int highestNumber = 0;
    QString chainFile;
    int insertAt = -1;
    QString prefix;
    QStringList latestPatterns;
};

Q_DECLARE_METATYPE(ManifestHistory)
