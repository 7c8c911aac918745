/*
 * Holds one destination per folder, in folder order, and applies each transfer step to their
 * parts. open() rebuilds the list and leaves no lead; from then on leadAt picks the part lead()
 * returns. A backup that fails is dropped and the others go on, but a failed truncation of the
 * lead fails the whole step.
 */
#include "Destinations.h"

#include <QFileInfo>

namespace {
QString withSlash(const QString& folder)
{
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}
} // namespace

void Destinations::open(const QStringList& folders, const QVector<RecordedCopies>& recorded,
                        const TransferOptions& options)
{
    clear();
    for (int i = 0; i < folders.size(); ++i) {
        list.push_back(
            std::make_unique<Destination>(i, withSlash(folders.at(i)), recorded.value(i), options));
        // The folder is tested as given, since withSlash() turns an empty one into "/", which is a
        // directory. Folder 0 is never dropped here.
        if (i > 0 && (folders.at(i).isEmpty() || !QFileInfo(list.back()->folder).isDir())) {
            list.back()->drop();
        }
    }
}

void Destinations::clear()
{
    list.clear();
    leadAt = -1;
}

PartFile& Destinations::lead()
{
    return leadAt >= 0 ? list[std::size_t(leadAt)]->part : noPart;
}

// The lead comes first, and the index test keeps it from being listed twice. The pointers last
// only until clear() or open().
std::vector<Destination*> Destinations::fetching()
{
    std::vector<Destination*> taking;
    if (leadAt >= 0 && list[std::size_t(leadAt)]->takesBody()) {
        taking.push_back(list[std::size_t(leadAt)].get());
    }
    for (const auto& destination : list) {
        if (destination->takesBody() && destination->index != leadAt) {
            taking.push_back(destination.get());
        }
    }
    return taking;
}

bool Destinations::truncate(qint64 length)
{
    for (const auto& destination : list) {
        if (!destination->takesBody() || destination->part.truncate(length)) {
            continue;
        }
        // Destinations after the lead are then left at their old length.
        if (destination->index == leadAt) {
            return false;
        }
        destination->drop();
    }
    return true;
}

void Destinations::limitTo(qint64 size)
{
    for (const auto& destination : list) {
        destination->part.limitTo(size);
    }
}

void Destinations::keepReserve()
{
    for (const auto& destination : list) {
        destination->part.keepReserve();
    }
}

void Destinations::discard()
{
    for (const auto& destination : list) {
        destination->part.discard();
    }
}

qint64 Destinations::shortest()
{
    // Parts of 700, 500 and 900 bytes give 500; with no lead, noPart's length is the starting
    // value.
    qint64 shortest = lead().length();
    for (const auto& destination : list) {
        if (destination->takesBody()) {
            shortest = qMin(shortest, destination->part.length());
        }
    }
    return shortest;
}

bool Destinations::backupDropped() const
{
    for (std::size_t i = 1; i < list.size(); ++i) {
        if (list[i]->state == Destination::State::Dropped) {
            return true;
        }
    }
    return false;
}
