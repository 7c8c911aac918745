#pragma once

#include "BodySink.h"

#include <vector>

class PartFile;
class ProgressThrottle;
class Xxh64;

// A download's body as the reply reader hands it over: each block written to
// the part file, hashed and counted by the progress throttle. A block the
// part refuses (past the recording's size, near a full disk, a failed write)
// ends the body; the part's refusal says why. Mirrors are the parts of the
// other copies of the same recording, written from the same block: one that
// refuses a block is left out from then on, and the body goes on.
class PartSink : public BodySink
{
public:
    PartSink(PartFile& part, ProgressThrottle& progress, Xxh64* hash = nullptr)
        : part(part), progress(progress), hash(hash)
    {
    }

    void addMirror(PartFile& mirror);
    // Whether the mirror added as the index-th refused a block.
    bool mirrorFailed(std::size_t index) const { return failed.at(index); }

    bool take(const char* data, std::size_t count) override;
    std::uint64_t room() const override;

private:
    PartFile& part;
    ProgressThrottle& progress;
    Xxh64* hash;
    std::vector<PartFile*> mirrors;
    std::vector<bool> failed;
};
