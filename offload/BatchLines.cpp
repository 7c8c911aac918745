/*
 * Turns a batch engine's signals and refusals into words for the user. follow() passes progress
 * and finished files to the output as they are signalled; refused() pairs a fixed word with a
 * sentence for people.
 */
#include "BatchLines.h"

#include "BatchEngine.h"
#include "BatchWords.h"
#include "OffloadOutput.h"
#include "OffloadSettings.h"
#include "OffloadWords.h"

#include <QObject>

namespace BatchLines {

// The lambdas hold output by reference, so it has to outlive the connections, which end with
// engine or context, whichever goes first.
void follow(BatchEngine* engine, OffloadOutput& output, QObject* context)
{
    QObject::connect(
        engine, &BatchEngine::progressed, context,
        [&output](const BatchProgress& now) { output.progress(BatchWords::progress(now)); });
    QObject::connect(engine, &BatchEngine::fileDone, context,
                     [&output](const BatchOutcome& outcome) {
                         output.out(OffloadWords::outcomeLine(outcome));
                         for (const QString& warning : OffloadWords::warnings(outcome)) {
                             output.err(warning);
                         }
                     });
}

Refused refused(const BatchRefusal& why)
{
    if (why.reason == BatchRefusal::NoRoom) {
        return {QStringLiteral("noRoom"),
                BatchWords::noRoom(why.room.needed, why.room.available,
                                   OffloadSettings::shown(why.room.folder))};
    }
    if (why.reason == BatchRefusal::SameFolder) {
        return {QStringLiteral("sameFolder"),
                BatchWords::sameFolderTwice(OffloadSettings::shown(why.folder))};
    }
    // Reached for any reason other than the two above, so a new one needs its own branch before
    // this.
    return {QStringLiteral("folderBusy"),
            OffloadWords::folderBusy(OffloadSettings::shown(why.folder))};
}

} // namespace BatchLines
