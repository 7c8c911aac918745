#pragma once

#include "CameraClient.h"
#include "CardReply.h"
#include "CopySafety.h"

#include <QList>
#include <QString>
#include <QVector>

class QObject;

// The card as one reading gave it: the camera's listing, and each listed
// name's information once the camera gave it.
class CardReading
{
public:
    // The client's next reading fills this object (on context's thread);
    // each listing starts it anew.
    void follow(CameraClient* client, QObject* context);

    int size() const { return int(listing.names.size()); }
    QString nameAt(int index) const { return QString::fromUtf8(listing.names.at(index)); }
    // The listed recordings at these indices, with the camera's sizes and
    // dates; a size the camera did not give stays -1: never safe.
    QList<CopySafety::Recording> recordingsOf(const QList<int>& indices) const;
    // Every listed recording, in the listing's order.
    QList<CopySafety::Recording> recordings() const;

    CameraClient::Listing listing;
    QVector<CardReply::FileInfoCells> cells;
    QVector<bool> described;
};
