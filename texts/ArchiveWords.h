#pragma once

#include "ArchiveFile.h"
#include "ArchiveOutcome.h"

#include <QString>

// What kelpy-offload (and later the window) says of an archive run, in the
// language of the translator in force (context "MainWindow").
namespace ArchiveWords {

// "DIVE/F0006.MP4: archived and checked", "...: refused: ...".
QString fileLine(const ArchiveFile& file);
// A dive folder that could not be archived as a whole.
QString problem(const ArchiveOutcome::FolderProblem& problem);
// "Archived and checked: 3 of 4".
QString summary(const ArchiveOutcome& outcome);
// The folder to archive is not one.
QString notAFolder(const QString& folder);
// No archive/remote set.
QString noRemote();
// The command's line in the usage text.
QString description();

} // namespace ArchiveWords
