#pragma once

#include "BodySink.h"

class PartFile;
class ProgressThrottle;

// A download's body as the reply reader hands it over: each block written to
// the part file and counted by the progress throttle. A block the part
// refuses (past the recording's size, near a full disk, a failed write) ends
// the body; the part's refusal says why.
class PartSink : public BodySink
{
public:
    PartSink(PartFile& part, ProgressThrottle& progress) : part(part), progress(progress) {}

    bool take(const char* data, std::size_t count) override;
    std::uint64_t room() const override;

private:
    PartFile& part;
    ProgressThrottle& progress;
};
