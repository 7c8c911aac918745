#include "CardQuestion.h"

#include <QCoreApplication>

namespace {

// The window's translation context, which both front ends load.
QString tr(const char* text)
{
    return QCoreApplication::translate("MainWindow", text);
}

// The second sentence of a card-wide question: how many of the card's
// recordings are not downloaded yet.
QString cardSentence(bool listed, int count, int pending)
{
    if (!listed) {
        return tr("Its recordings are not known: the card has not been browsed.");
    }
    if (count == 0) {
        return tr("The last browse listed no recordings on it.");
    }
    if (count == 1) {
        return pending == 0 ? tr("Its one recording is downloaded already.")
                            : tr("Its one recording is not downloaded yet.");
    }
    if (pending == 0) {
        return tr("All of its %1 recordings are downloaded already.").arg(count);
    }
    if (pending == 1) {
        return tr("1 of its %1 recordings is not downloaded yet.").arg(count);
    }
    return tr("%1 of its %2 recordings are not downloaded yet.").arg(pending).arg(count);
}

// The second sentence of the Delete File question.
QString selectionSentence(int count, int pending)
{
    if (count == 1) {
        return pending == 0 ? tr("It is downloaded already.") : tr("It is not downloaded yet.");
    }
    if (pending == 0) {
        return tr("All of them are downloaded already.");
    }
    if (pending == 1) {
        return tr("1 of them is not downloaded yet.");
    }
    return tr("%1 of them are not downloaded yet.").arg(pending);
}

} // namespace

namespace CardQuestion {

QString deleteFiles(int count, int notDownloaded)
{
    const QString first = count == 1 ? tr("Delete the selected recording?")
                                     : tr("Delete the %1 selected recordings?").arg(count);
    return tr("%1 %2").arg(first, selectionSentence(count, notDownloaded));
}

QString deleteAll(bool listed, int count, int notDownloaded)
{
    return tr("%1 %2").arg(tr("Delete all files on the card?"),
                           cardSentence(listed, count, notDownloaded));
}

QString format(bool listed, int count, int notDownloaded)
{
    return tr("%1 %2").arg(tr("Format the card?"), cardSentence(listed, count, notDownloaded));
}

} // namespace CardQuestion
