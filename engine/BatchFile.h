#pragma once

#include <QDateTime>
#include <QString>

// One recording a download batch is asked to fetch, as the card's listing
// describes it.
struct BatchFile
{
    // The card name (UTF-8 text, byte for byte the listed name).
    QString name;
    // The size the camera's information gave, or -1; 0 counts as not known.
    qint64 size = -1;
    // The recording's date from the information (local time), or invalid.
    QDateTime recorded;
};
