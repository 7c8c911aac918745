#pragma once

#include <QByteArray>

// Bodies the download tests serve: recognisable bytes, and their chunked form.
namespace ScriptedBody {
// size bytes of a fixed pattern that no shift or truncation reproduces.
QByteArray pattern(int size);
// body in chunks of at most piece bytes, ended by the last chunk.
QByteArray chunked(const QByteArray& body, int piece);
} // namespace ScriptedBody
