#pragma once

#include "ManifestHistory.h"
#include "ManifestRecord.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>

// A download folder's manifest as a batch uses it: the history read when the
// batch starts, the entries of the files it stores or checks, and one new
// generation with them at its end. Earlier generations are never rewritten;
// a history that cannot be read is left alone (nothing is recorded).
class ManifestFolder
{
public:
    using Action = ManifestRecord::Action;

    // A file of the program's own written beside the generation, in the
    // history's folder, at a commit and recorded in that generation (as
    // "ascmhl/" name: a path the ignore patterns leave out, so that no tool
    // counts it as new or missing).
    struct Attachment
    {
        QString name;
        QByteArray bytes;
    };
    // Given the generation's file name without ".mhl", the files to go with it.
    using Attach = std::function<QVector<Attachment>(const QString& generationBase)>;

    // folder: the download folder, with or without a trailing "/".
    static ManifestFolder open(const QString& folder);

    const ManifestHistory& history() const { return past; }
    // False when the history cannot be read: record() and commit() refuse.
    bool usable() const { return past.state() != ManifestHistory::State::Unreadable; }

    // The latest entry for a name: this batch's, else the history's last;
    // nullptr when there is none.
    const ManifestRecord* recordOf(const QString& name) const;

    // An entry for the next generation; a second one for a name replaces the
    // first. False (nothing recorded) when the history cannot be read, or for
    // a name outside the folder or one XML cannot hold, or a hash that is
    // not 16 hexadecimal digits.
    bool record(const QString& name, qint64 size, const QDateTime& lastModified,
                const QString& xxh64, Action action, const QDateTime& hashDate);
    int pending() const { return entries.size(); }

    // Writes this batch's generation and its line in the chain; with nothing
    // recorded it writes nothing. False when it could not: writeError() (an
    // errno; for a history found unreadable by then, the nearest one:
    // ENOTDIR for a file in a folder's place, EBADMSG for a file that does
    // not read as a manifest, ...) and writeFile() say why, and the folder's
    // files are as they were.
    bool commit(const QDateTime& now = QDateTime::currentDateTime());
    // The same, with attach's files written first and recorded in the
    // generation; one that cannot be written is left out (attachError()),
    // and the generation goes on without it. When the generation fails
    // they are removed again.
    bool commit(const QDateTime& now, const Attach& attach);
    // The paths (relative to the folder) the last commit wrote and recorded
    // of its attachments.
    const QStringList& attached() const { return attachedNames; }
    int attachError() const { return lastAttachError; }
    // The creator's author and comment of the next generations (text XML
    // cannot hold is left out of them).
    void setCreatorNotes(const QString& author, const QString& comment);
    int writeError() const { return lastError; }
    // Relative to the folder.
    QString writeFile() const { return lastFile; }
    // The name the last commit gave its generation file.
    QString lastGeneration() const { return written; }

    // The generation file's name for a number, folder and moment.
    static QString generationName(int number, const QString& folder, const QDateTime& moment);

private:
    QString folder;
    ManifestHistory past;
    QVector<ManifestRecord> entries;
    int lastError = 0;
    QString lastFile;
    QString written;
    QString author;
    QString comment;
    QStringList attachedNames;
    int lastAttachError = 0;
};
