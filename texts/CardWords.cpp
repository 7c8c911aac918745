/*
 * Builds the sentences that report on reading, deleting from and formatting a card. For recordings
 * left out of the rows the functions stack: unlisted() words one reason, refused() adds the
 * others, and leftOut() adds those the camera counts but does not list. An empty string means
 * there is nothing to say, and callers test for it before joining. The outcome functions take
 * their cause of failure from FaultWords.
 */
#include "CardWords.h"

#include "FaultWords.h"

#include <QCoreApplication>
#include <QStringList>

namespace {
// Failed deletes a message names before it counts the rest.
constexpr int ListedFailures = 5;

// The window's translation context, which both front ends load.
QString tr(const char* text)
{
    return QCoreApplication::translate("MainWindow", text);
}

// Sentences one after another, as the language joins them.
QString joined(const QStringList& sentences)
{
    QString text;
    for (const QString& sentence : sentences) {
        // Both parts go into one arg() call, so a "%2" inside the text so far is left alone. A
        // single sentence is returned as it is.
        text = text.isEmpty() ? sentence : tr("%1 %2").arg(text, sentence);
    }
    return text;
}
} // namespace

namespace CardWords {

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

QString refused(const CardCensus& card)
{
    using LeftOut = CardCensus::LeftOut;
    QStringList sentences;
    // Picks the wording by count and adds nothing for zero. Both wordings are built before the
    // call, so they must be valid to build for any count.
    const auto say = [&sentences](int count, const QString& one, const QString& many) {
        if (count == 1) {
            sentences << one;
        } else if (count > 1) {
            sentences << many;
        }
    };
    const QString notText = unlisted(card.leftOut(LeftOut::NotText));
    if (!notText.isEmpty()) {
        sentences << notText;
    }
    const int tooLong = card.leftOut(LeftOut::TooLong);
    const QString longest = QString::number(CardFileName::MaxLength);
    // The singular has the limit as its %1, the plural as its %2, after the count.
    say(tooLong,
        tr("1 recording cannot be downloaded: its name is longer than %1 bytes.").arg(longest),
        tr("%1 recordings cannot be downloaded: their names are longer than %2 bytes.")
            .arg(QString::number(tooLong), longest));
    const int control = card.leftOut(LeftOut::ControlCharacter);
    say(control, tr("1 recording cannot be downloaded: its name holds a control character."),
        tr("%1 recordings cannot be downloaded: their names hold control characters.")
            .arg(control));
    const int notAName = card.leftOut(LeftOut::NotAFileName);
    say(notAName, tr("1 recording cannot be downloaded: its name cannot be stored here."),
        tr("%1 recordings cannot be downloaded: their names cannot be stored here.").arg(notAName));
    const int past = card.leftOut(LeftOut::PastCapacity);
    const QString capacity = QString::number(CameraClient::ListCapacity);
    say(past, tr("1 recording is not listed: a list shows at most %1 recordings.").arg(capacity),
        tr("%1 recordings are not listed: a list shows at most %2 recordings.")
            .arg(QString::number(past), capacity));
    return joined(sentences);
}

QString leftOut(const CardCensus& card)
{
    QStringList sentences;
    const QString names = refused(card);
    if (!names.isEmpty()) {
        sentences << names;
    }
    // NotListed is kept out of refused(), so these recordings are not told twice.
    const int missing = card.leftOut(CardCensus::LeftOut::NotListed);
    const QString counted = QString::number(card.counted());
    const QString listed = QString::number(card.listed());
    // If the camera counts a single recording and that one is missing, the general sentence would
    // read "counts 1 recordings", hence a wording of its own.
    if (missing == 1 && card.counted() == 1) {
        sentences << tr("1 recording is not listed: the camera counts 1 recording and lists none.");
    } else if (missing == 1) {
        sentences << tr("1 recording is not listed: the camera counts %1 recordings and lists %2.")
                         .arg(counted, listed);
    } else if (missing > 1) {
        sentences
            << tr("%1 recordings are not listed: the camera counts %2 recordings and lists %3.")
                   .arg(QString::number(missing), counted, listed);
    }
    return joined(sentences);
}

QString cardNotRead(const CameraFault& fault)
{
    return tr("The card was not read: %1.").arg(FaultWords::fault(fault));
}

// failedNames and failures run in parallel: entry i of one belongs to entry i of the other, so
// there must be a name for each failure. Without failures the names are not read.
QString deleteOutcome(int total, const QStringList& failedNames, const QList<CameraFault>& failures)
{
    if (failures.isEmpty()) {
        return total == 1 ? tr("Deleted 1 recording.") : tr("Deleted %1 recordings.").arg(total);
    }
    if (total == 1) {
        // first() needs a non-empty list; the return above ensures that for failures, and the
        // pairing for failedNames.
        return tr("%1 was not deleted: %2.")
            .arg(failedNames.first(), FaultWords::fault(failures.first()));
    }
    QStringList listed;
    for (int i = 0; i < failures.size() && i < ListedFailures; ++i) {
        listed << tr("%1 (%2)").arg(failedNames.at(i), FaultWords::fault(failures.at(i)));
    }
    QString names = listed.join(tr(", "));
    // With seven failures, five are named with their cause and the text ends in "and 2 more".
    if (failures.size() > ListedFailures) {
        names = tr("%1 and %2 more").arg(names, QString::number(failures.size() - ListedFailures));
    }
    // What did not fail counts as deleted: 12 in total with 7 failures read "Deleted 5 of 12
    // recordings". The names go in last, so no later arg() searches them for placeholders.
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
    // The parentheses make arg() apply to whichever sentence was chosen; without them it would
    // bind to the second one only.
    return (format ? tr("The card was not formatted: %1.")
                   : tr("The files on the card were not deleted: %1."))
        .arg(FaultWords::fault(fault));
}

} // namespace CardWords
