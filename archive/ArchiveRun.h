#pragma once

#include "ArchiveOutcome.h"
#include "Rclone.h"

#include <QString>

#include <functional>

class ManifestHistory;

// One archive run: every dive folder under a local folder (the folder itself
// and each one beneath it with a history of its own), pushed to the same
// relative path under a remote. What is left to send is derived each time
// from the local histories and the remote itself (its listing and its own
// history), never from a record of the program's: only files the local
// history holds as verified are sent, none that the remote's history records
// as checked and that is there with its size. Nothing on the remote is
// replaced or deleted, except a copy this run itself sent that did not check
// (sent again once); a different file under the name is refused. Each file
// sent is checked there by MD5 when the remote serves it, otherwise by
// reading it back into XXH64; the checked files go into a new generation of
// the remote folder's own history. Blocks: for a worker thread or a
// command-line program.
class ArchiveRun
{
public:
    // Each file's outcome, as soon as it is known.
    using Said = std::function<void(const ArchiveFile& file)>;
    // The bytes of the files to send that are done (sent, found there, or
    // given up) and their total so far (it grows as each folder is listed),
    // and the file being sent, relative to the archived folder.
    struct Progress
    {
        qint64 done = 0;
        qint64 total = 0;
        QString file;
    };
    using Progressed = std::function<void(const Progress& progress)>;

    ArchiveRun(const QString& root, const QString& remote, const Rclone& rclone);

    // Asked between the steps and while rclone runs (from the running
    // thread): true ends the run at the next step, rclone's child with it;
    // what was not recorded there by then is left for the next run.
    void setStopped(const Rclone::Stopped& stopped);
    void setProgressed(const Progressed& progressed) { report = progressed; }

    ArchiveOutcome run(const Said& said = Said());

private:
    struct Local;
    // One dive folder: its files' outcomes, or its problem, into outcome.
    void archiveFolder(const QString& relative, const ManifestHistory& history,
                       ArchiveOutcome& outcome, const Said& said);
    // Sends one file and checks it; the outcome in file.
    void send(const QString& localPath, const QString& target, const Local& local,
              ArchiveFile& file);
    // The file's bytes count as done.
    void fileOver(const ArchiveFile& file);
    // The remote's copy at target against the local hashes.
    enum class Match
    {
        Same,
        Differs,
        Unknown,
    };
    Match check(const QString& target, qint64 size, const Local& local, ArchiveFile& file) const;

    QString root;
    QString remote;
    Rclone rclone;
    bool remoteMd5 = false;
    Progressed report;
    Progress progress;
};
