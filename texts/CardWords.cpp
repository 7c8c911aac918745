/*
 * Words the results of reading, deleting from and formatting the card as full sentences. The cause
 * of a failure comes from FaultWords::fault() as a clause without a full stop, which the sentences
 * here supply.
 */
#include "CardWords.h"

#include "FaultWords.h"

#include <QCoreApplication>

namespace {
// Failed deletes a message names before it counts the rest.
constexpr int ListedFailures = 5;

// The window's translation context, which both front ends load.
QString tr(const char* text)
{
    return QCoreApplication::translate("MainWindow", text);
}
} // namespace

namespace CardWords {

// Empty for zero or less, so there is nothing to show when the listing is complete.
QString unlisted(int count)
{
    if (count == 1) {
        return tr("1 recording is not listed: its name is not valid UTF-8 text.");
    }
    if (count > 1) {
        return tr("%1 recordings are not listed: their names are not valid UTF-8 text.").arg(count);
    }
    return QString();
}

QString cardNotRead(const CameraFault& fault)
{
    return tr("The card was not read: %1.").arg(FaultWords::fault(fault));
}

// failedNames and failures run in parallel: entry i of both is the same recording, so failedNames
// must be at least as long as the part of failures that is read. total includes the failures: 9
// with 7 failed reads "Deleted 2 of 9", names five and adds "and 2 more".
QString deleteOutcome(int total, const QStringList& failedNames, const QList<CameraFault>& failures)
{
    if (failures.isEmpty()) {
        return total == 1 ? tr("Deleted 1 recording.") : tr("Deleted %1 recordings.").arg(total);
    }
    if (total == 1) {
        return tr("%1 was not deleted: %2.")
            .arg(failedNames.first(), FaultWords::fault(failures.first()));
    }
    QStringList listed;
    for (int i = 0; i < failures.size() && i < ListedFailures; ++i) {
        listed << tr("%1 (%2)").arg(failedNames.at(i), FaultWords::fault(failures.at(i)));
    }
    QString names = listed.join(tr(", "));
    if (failures.size() > ListedFailures) {
        names = tr("%1 and %2 more").arg(names, QString::number(failures.size() - ListedFailures));
    }
    // names goes in last, so that a "%1" inside a file name is not taken for a marker.
    return tr("Deleted %1 of %2 recordings. Not deleted: %3.")
        .arg(total - failures.size())
        .arg(total)
        .arg(names);
}

QString cardWideOutcome(bool format, const CameraFault& fault)
{
    if (fault.ok()) {
        return format ? tr("The card has been formatted.")
                      : tr("All files on the card have been deleted.");
    }
    return (format ? tr("The card was not formatted: %1.")
                   : tr("The files on the card were not deleted: %1."))
        .arg(FaultWords::fault(fault));
}

} // namespace CardWords
