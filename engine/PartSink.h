#pragma once

#include "BodySink.h"
#include "PartFile.h"
#include "PartWriter.h"
#include "TransferOptions.h"

#include <QByteArray>

#include <atomic>
#include <chrono>
#include <memory>
#include <vector>

class Destination;
class ProgressThrottle;
class Xxh64;

// A download's body as the reply reader hands it over: hashed once and
// counted by the progress throttle here, then gathered into blocks that
// every destination taking the body writes to its part on a writer of its
// own (PartWriter), the first destination the lead. A block past the
// recording's size (the lead's limit) ends the body; so does a block the
// lead's part refuses (near a full disk, a failed write), seen at the next
// block or at the end; refusal() says why. Any other destination whose part
// refuses a block is left out from then on, and the body goes on. A body
// that starts before the parts' end (a resume proving that the part still is
// the camera's) first gives the bytes the part ends with: they are compared,
// not written, counted or hashed again, and any that differ end the body.
class PartSink : public BodySink
{
public:
    // A block not full after this long goes to the writers as it is: on a
    // slow link what came in is on the disk soon all the same.
    static constexpr std::chrono::milliseconds SendAfter{50};

    PartSink(const std::vector<Destination*>& destinations, ProgressThrottle& progress, Xxh64& hash,
             const TransferOptions& options);
    // Stops the writers and waits for them (what they did not write yet
    // stays unwritten).
    ~PartSink() override;

    // The body's first bytes are to be these (the part's last ones).
    void expect(const QByteArray& overlap);
    // The body's first bytes were not the expected ones.
    bool overlapDiffers() const { return differs; }
    // After the body: every block taken is written where it could be (what
    // came in stays for a resume, however the body ended). The writers end,
    // and the parts are the caller's again.
    void finish();
    // The transfer stops: the reader no longer waits for a full queue, and
    // the body ends at the next block; callable from any thread.
    void wake();
    bool woken() const { return stopped.load(); }
    // Whether destination's part refused a block (after finish()).
    bool failed(const Destination& destination) const;
    bool leadFailed() const;
    // Why the lead refused the body (after finish()).
    PartFile::Refusal refusal() const;

    bool take(const char* data, std::size_t count) override;
    std::uint64_t room() const override;

private:
    // One destination's part, its writer and whether it refused a block.
    struct Target
    {
        const Destination* destination = nullptr;
        PartFile* part = nullptr;
        std::unique_ptr<PartWriter> writer;
        bool failed = false;
    };

    // Hands the block gathered so far to every writer still writing.
    bool send();

    std::vector<Target> targets;
    ProgressThrottle& progress;
    Xxh64& hash;
    std::shared_ptr<std::vector<char>> filling;
    std::chrono::steady_clock::time_point fillingSince;
    // Bytes the lead may still take, by its size limit.
    qint64 roomLeft = 0;
    bool pastSize = false;
    std::atomic<bool> stopped{false};
    QByteArray expected;
    // Bytes of expected compared so far.
    int matched = 0;
    bool differs = false;
};
