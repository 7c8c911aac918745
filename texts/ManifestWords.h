#pragma once

#include "ManifestCheck.h"
#include "ManifestHistory.h"
#include "ManifestVerify.h"

#include <QString>
#include <QVector>

// What is said about a folder's manifest, by the window and kelpy-offload
// alike, in the language of the translator in force (context "MainWindow").
namespace ManifestWords {

// "F0006.MP4: ok", "F0006.MP4: differs: XXH64 ... where the manifest
// records ...", "F0006.MP4: missing", ...
QString checkLine(const ManifestCheck& check);
// The same line's words after the name: "ok", "missing", ...
QString checkWord(const ManifestCheck& check);
// "2 of 3 recorded files match · 1 different", with unrecorded files there
// that no generation records ("· 1 not recorded").
QString checkSummary(const QVector<ManifestCheck>& checks, int unrecorded = 0);
// "not recorded: F0007.MP4", and for a likely rename "not recorded:
// clip.MP4 (likely F0007.MP4 renamed: same size and hash)".
QString unrecordedLine(const ManifestVerify::Unrecorded& file);
// folder as the user gave it or the settings name it.
QString noManifest(const QString& folder);
// "The manifest in FOLDER cannot be read: ascmhl/ascmhl_chain.xml is not a
// valid manifest file (line 3)".
QString unreadable(const QString& folder, const ManifestHistory& history);
// When a batch starts: "The manifest in FOLDER cannot be read (...): the
// batch goes on without one there."
QString batchWithout(const QString& folder, const ManifestHistory& history);
// When a batch starts, for an earlier offload's folder beneath the download
// or a backup folder: "The manifest in FOLDER cannot be read (...): nothing
// there counts as safe."
QString notCounted(const QString& folder, const ManifestHistory& history);
// When a batch's generation could not be written (file relative to folder).
QString notWritten(const QString& folder, const QString& file, int error);

} // namespace ManifestWords
