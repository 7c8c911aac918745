#pragma once

#include "ManifestRecord.h"

#include <QString>

// A further place a safe copy must be checked in: the team's storage. Asked
// about the verified local copy of a recording, by the dive folder that holds
// it (relative to the download folder, "" for the folder itself) and its
// entry there. Made by a front end, which knows how to reach the storage.
class ArchiveCheck
{
public:
    virtual ~ArchiveCheck() = default;

    // The storage holds this copy as checked.
    virtual bool holds(const QString& folder, const ManifestRecord& entry) const = 0;
    // Why the storage could not be asked, once it could not (empty: it
    // could, so far); nothing there counts then.
    virtual QString problem() const = 0;
};
