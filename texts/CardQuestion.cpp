#include "CardQuestion.h"

#include "CardWords.h"

#include <QCoreApplication>
#include <QStringList>

namespace {

// The window's translation context, which both front ends load.
QString tr(const char* text)
{
    return QCoreApplication::translate("MainWindow", text);
}

// As text, so that a count can go into the same arg() call as the file names.
QString number(int value)
{
    return QString::number(value);
}

// "A.MP4, B.MP4 and 2 more": up to NamedNotSafe of the names (at least one),
// then how many more, the unlisted counted among them. Each arg() takes all
// its values at once, so a name holding "%1" stays as it is.
QString listOf(const QStringList& names, int unlisted)
{
    const QStringList shown = names.mid(0, CardQuestion::NamedNotSafe);
    const int more = int(names.size() - shown.size()) + unlisted;
    const QString text = shown.join(tr(", "));
    return more > 0 ? tr("%1 and %2 more").arg(text, number(more)) : text;
}

// A card-wide question: what the card holds by safe, why each recording left
// out of the rows is not, then question when every recording is safe, else
// anyway.
QString cardQuestion(const QString& question, const QString& anyway, const CardCensus& card,
                     const CopySafety& safety)
{
    const QStringList names = card.notSafe();
    const int unlisted = card.leftOut();
    const int count = card.recordings();
    const int pending = card.pending();
    QString state;
    if (count == 0) {
        state = tr("The card holds no recordings.");
    } else if (pending == 0) {
        state = count == 1
                    ? tr("Its one recording is safe: %1.").arg(CardQuestion::verified(safety))
                    : tr("All %1 recordings are safe: %2.")
                          .arg(number(count), CardQuestion::verified(safety));
    } else if (names.isEmpty()) {
        // Every one not safe is left out: the sentences below say why.
        state = count == 1     ? tr("Its one recording is not safe yet.")
                : pending == 1 ? tr("1 of its %1 recordings is not safe yet.").arg(count)
                               : tr("%1 of its %2 recordings are not safe yet.")
                                     .arg(number(pending), number(count));
    } else if (count == 1) {
        state = tr("Its one recording is not safe yet: %1.").arg(listOf(names, unlisted));
    } else if (pending == 1) {
        state = tr("1 of its %1 recordings is not safe yet: %2.")
                    .arg(number(count), listOf(names, unlisted));
    } else {
        state = tr("%1 of its %2 recordings are not safe yet: %3.")
                    .arg(number(pending), number(count), listOf(names, unlisted));
    }
    const QString why = CardWords::leftOut(card);
    if (!why.isEmpty()) {
        state = tr("%1 %2").arg(state, why);
    }
    const QString archive = pending == 0 ? QString() : CardQuestion::archiveRule(safety);
    if (!archive.isEmpty()) {
        state = tr("%1 %2").arg(state, archive);
    }
    return tr("%1 %2").arg(state, pending == 0 ? question : anyway);
}

} // namespace

namespace CardQuestion {

QString verified(int folders, bool oneDisk)
{
    if (folders == 1 && oneDisk) {
        // One literal, as the translation table finds it.
        // clang-format off
        return tr("verified in the download folder and its backup (2 copies on one disk count as one)");
        // clang-format on
    }
    return folders == 1 ? tr("verified in the download folder")
                        : tr("verified in %1 folders").arg(folders);
}

QString verified(const CopySafety& safety)
{
    const QString folders = verified(safety.folderCount(), safety.copiesShareDisk());
    return safety.countsArchive() ? tr("%1, and checked on the archive").arg(folders) : folders;
}

QString archiveRule(const CopySafety& safety)
{
    if (!safety.countsArchive()) {
        return QString();
    }
    const QString problem = safety.archiveProblem();
    if (problem.isEmpty()) {
        return tr("A recording is safe only once its copy on the archive is checked too.");
    }
    // One literal, as the translation table finds it.
    // clang-format off
    return tr("A recording is safe only once its copy on the archive is checked too, and the archive could not be read: %1").arg(problem);
    // clang-format on
}

namespace {

// What a delete question says after its first sentence: how many are safe.
QString deleteState(const QList<CopySafety::Recording>& recordings, const CopySafety& safety)
{
    const QStringList names = safety.notSafe(recordings);
    const int count = int(recordings.size());
    const int pending = int(names.size());
    QString second;
    if (count == 1) {
        second =
            pending == 0 ? tr("It is safe: %1.").arg(verified(safety)) : tr("It is not safe yet.");
    } else if (pending == 0) {
        second = tr("All of them are safe: %1.").arg(verified(safety));
    } else if (pending == 1) {
        second = tr("1 of them is not safe yet: %1.").arg(listOf(names, 0));
    } else {
        second = tr("%1 of them are not safe yet: %2.").arg(number(pending), listOf(names, 0));
    }
    const QString archive = pending == 0 ? QString() : CardQuestion::archiveRule(safety);
    return archive.isEmpty() ? second : tr("%1 %2").arg(second, archive);
}

} // namespace

QString deleteFiles(const QList<CopySafety::Recording>& selected, const CopySafety& safety)
{
    const int count = int(selected.size());
    const QString first = count == 1 ? tr("Delete the selected recording?")
                                     : tr("Delete the %1 selected recordings?").arg(count);
    return tr("%1 %2").arg(first, deleteState(selected, safety));
}

QString deleteNamed(const QList<CopySafety::Recording>& named, const CopySafety& safety)
{
    const int count = int(named.size());
    const QString first = count == 1 ? tr("Delete %1 from the card?").arg(named.first().name)
                                     : tr("Delete these %1 recordings from the card?").arg(count);
    return tr("%1 %2").arg(first, deleteState(named, safety));
}

QString deleteAll(const CardCensus& card, const CopySafety& safety)
{
    return cardQuestion(tr("Delete all files on the card?"), tr("Delete all files anyway?"), card,
                        safety);
}

QString format(const CardCensus& card, const CopySafety& safety)
{
    return cardQuestion(tr("Format the card?"), tr("Format anyway?"), card, safety);
}

} // namespace CardQuestion
