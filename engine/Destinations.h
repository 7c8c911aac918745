#pragma once

#include "Destination.h"
#include "TransferResult.h"

#include <QStringList>
#include <QVector>

#include <memory>
#include <vector>

struct CopyReport;

// The destinations of one transfer, the main folder's first, and the one
// whose part the transfer's logic follows (the lead: the first that takes
// the body). A step on every part that takes the body drops a backup's part
// that fails it; the lead's failure fails the step.
class Destinations
{
public:
    // One destination per folder; recorded gives what each folder's manifest
    // records (none past its end). A backup folder that is not there is
    // dropped at once: it is never made, since a drive not plugged in would
    // have its copy on the computer's own disk.
    void open(const QStringList& folders, const QVector<RecordedCopies>& recorded,
              const TransferOptions& options);
    // Every part not stored is kept for a resume or removed.
    void clear();
    // Chooses each folder's local name for the recording (of size -1: not
    // known) and opens the parts of those that need it, the lead's first; a
    // recorded copy counts once it reads back as recorded. The parts go on
    // from the shortest of them. Complete, AlreadyThere when no folder needs
    // the body, or why the main folder cannot take it.
    TransferResult prepare(const RecordingFacts& recording);

    std::size_t size() const { return list.size(); }
    // How each copy stands at the file's end (bit i of verifiedFolders: copy
    // i read back equal now).
    QVector<CopyReport> reports(int verifiedFolders) const;
    Destination& at(std::size_t index) { return *list[index]; }
    const Destination& at(std::size_t index) const { return *list[index]; }
    Destination& main() { return *list.front(); }

    // The lead's part, or one never opened while there is no lead.
    PartFile& lead();
    int leadIndex() const { return leadAt; }
    void setLead(int index) { leadAt = index; }
    // The destinations that take the body, the lead first.
    std::vector<Destination*> fetching();

    bool restart() { return truncate(0); }
    bool truncate(qint64 length);
    void limitTo(qint64 size);
    void keepReserve();
    void discard();
    // The shortest of the parts that take the body.
    qint64 shortest();
    // Some folder past the main one cannot take its copy.
    bool backupDropped() const;

private:
    std::vector<std::unique_ptr<Destination>> list;
    int leadAt = -1;
    // Stands for the lead while there is none.
    PartFile noPart;
};
