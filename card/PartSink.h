#pragma once

#include "BodySink.h"

#include <QByteArray>

#include <vector>

class Destination;
class PartFile;
class ProgressThrottle;
class Xxh64;

// A download's body as the reply reader hands it over: each block hashed,
// counted by the progress throttle and written to the part of every
// destination that takes the body, the first of them the lead. A block the
// lead's part refuses (past the recording's size, near a full disk, a failed
// write) ends the body; the part's refusal says why. Any other destination
// whose part refuses a block is left out from then on, and the body goes on.
// A body that starts before the parts' end (a resume proving that the part
// still is the camera's) first gives the bytes the part ends with: they are
// compared, not written, counted or hashed again, and any that differ end
// the body.
class PartSink : public BodySink
{
public:
    PartSink(const std::vector<Destination*>& destinations, ProgressThrottle& progress,
             Xxh64* hash = nullptr);

    // The body's first bytes are to be these (the part's last ones).
    void expect(const QByteArray& overlap);
    // The body's first bytes were not the expected ones.
    bool overlapDiffers() const { return differs; }
    // After the body: every block taken is written where it could be.
    void finish() {}
    // Whether destination's part refused a block.
    bool failed(const Destination& destination) const;

    bool take(const char* data, std::size_t count) override;
    std::uint64_t room() const override;

private:
    // One destination's part and whether it refused a block.
    struct Target
    {
        const Destination* destination;
        PartFile* part;
        bool failed = false;
    };

    std::vector<Target> targets;
    ProgressThrottle& progress;
    Xxh64* hash;
    QByteArray expected;
    // Bytes of expected compared so far.
    int matched = 0;
    bool differs = false;
};
