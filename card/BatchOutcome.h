#pragma once

#include "DownloadOutcome.h"

#include <QMetaType>
#include <QString>

// How one file of a download batch ended, or that it has not yet.
struct BatchOutcome
{
    // Result before the file has ended.
    static constexpr int Pending = -1;

    // Its place in the batch and its card name.
    int index = -1;
    QString name;
    // The local name it has (a numbered one beside a namesake), once known.
    QString localName;
    int result = Pending;                   // DownloadOutcome::Result
    int reason = DownloadOutcome::NoReason; // DownloadOutcome::Reason
    qint64 detail = 0;                      // the reason's numbers
    qint64 otherDetail = 0;

    bool stored() const { return DownloadOutcome::isStored(result); }
};

Q_DECLARE_METATYPE(BatchOutcome)
