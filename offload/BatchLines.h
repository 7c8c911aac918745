#pragma once

#include "BatchRefusal.h"

#include <QString>

class BatchEngine;
class OffloadOutput;
class QObject;

// What a batch says on the terminal, alike for every command that runs one:
// the progress line, a line per file with its warnings, and a refusal's
// reason and words.
namespace BatchLines {

// The progress and each file's line from engine, on output, for as long as
// context lives.
void follow(BatchEngine* engine, OffloadOutput& output, QObject* context);

struct Refused
{
    QString reason; // as --json names it
    QString text;
};
Refused refused(const BatchRefusal& why);

} // namespace BatchLines
