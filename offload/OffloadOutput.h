#pragma once

#include "ProgressLine.h"

#include <QJsonObject>
#include <QString>

#include <cstdio>

// What kelpy-offload writes: lines on the standard output and error, the
// progress line on a terminal, and with --json the one document on the
// standard output in place of the lines (the README's "JSON for scripts").
class OffloadOutput
{
public:
    explicit OffloadOutput(bool json);

    // text on stream, ending with a newline, at once.
    static void writeLine(FILE* stream, const QString& text);

    bool json() const { return asJson; }
    // Each text a line of its own; the progress line is emptied first.
    // --json: out() writes nothing, the document alone is on the standard output.
    void out(const QString& text);
    void err(const QString& text);
    void progress(const QString& text);
    void clearProgress();
    void document(const QJsonObject& document);

private:
    const bool asJson;
    ProgressLine line;
};
