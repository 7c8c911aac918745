/*
 * Gathers what a CameraClient signals during a card reading and turns it into recordings for the
 * safety checks. A listing sizes cells and described to match its names, and each file's
 * information then fills the slot at its listing index, so one index serves all three.
 */
#include "CardReading.h"

#include <QObject>

void CardReading::follow(CameraClient* client, QObject* context)
{
    QObject::connect(client, &CameraClient::listed, context,
                     [this](const CameraClient::Listing& names) {
                         listing = names;
                         cells = QVector<CardReply::FileInfoCells>(names.names.size());
                         described = QVector<bool>(names.names.size(), false);
                     });
    QObject::connect(client, &CameraClient::infoRead, context,
                     [this](int index, const CardReply::FileInfoCells& info) {
                         // Information for an index outside the current listing is dropped; before
                         // the first listing, cells is empty and nothing fits.
                         if (index >= 0 && index < cells.size()) {
                             cells[index] = info;
                             described[index] = true;
                         }
                     });
}

QList<CopySafety::Recording> CardReading::recordingsOf(const QList<int>& indices) const
{
    QList<CopySafety::Recording> recordings;
    for (const int index : indices) {
        CopySafety::Recording recording;
        recording.name = nameAt(index);
        // A name without information still yields a recording, so it counts in the checks.
        if (described.at(index)) {
            recording.size = cells.at(index).bytes;
            recording.recorded = cells.at(index).recorded;
        }
        recordings << recording;
    }
    return recordings;
}

QList<CopySafety::Recording> CardReading::recordings() const
{
    QList<int> every;
    for (int i = 0; i < size(); ++i) {
        every << i;
    }
    return recordingsOf(every);
}
