#pragma once

#include "BodySink.h"

#include <QByteArray>

#include <vector>

class PartFile;
class ProgressThrottle;
class Xxh64;

// A download's body as the reply reader hands it over: each block written to
// the part file, hashed and counted by the progress throttle. A block the
// part refuses (past the recording's size, near a full disk, a failed write)
// ends the body; the part's refusal says why. Mirrors are the parts of the
// other copies of the same recording, written from the same block: one that
// refuses a block is left out from then on, and the body goes on. A body that
// starts before the part's end (a resume proving that the part still is the
// camera's) first gives the bytes the part ends with: they are compared, not
// written, counted or hashed again, and any that differ end the body.
class PartSink : public BodySink
{
public:
    PartSink(PartFile& part, ProgressThrottle& progress, Xxh64* hash = nullptr)
        : part(part), progress(progress), hash(hash)
    {
    }

    void addMirror(PartFile& mirror);
    // The body's first bytes are to be these (the part's last ones).
    void expect(const QByteArray& overlap);
    // The body's first bytes were not the expected ones.
    bool overlapDiffers() const { return differs; }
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
    QByteArray expected;
    // Bytes of expected compared so far.
    int matched = 0;
    bool differs = false;
};
