#pragma once

#include "BatchFile.h"
#include "BatchOutcome.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>

// What a batch's report tells of it, gathered at its end: who and what it
// ran for, its figures, and each recording with its outcome.
struct BatchReport
{
    // What the front end knows beyond the engine, set before the batch.
    struct Context
    {
        // The vehicle's hardware type and versions from the link; empty:
        // not linked.
        QString vehicle;
        // The dive folder relative to the download folder, and the job;
        // empty: none.
        QString diveFolder;
        QString job;
        // The pilot's name for the generation's author; empty: none.
        QString author;
        // The batch is of every recording on the card: only then does a
        // batch that is all safe say the card may be formatted.
        bool wholeCard = false;
    };
    // The report's files as bytes.
    struct Files
    {
        QByteArray html;
        QByteArray csv;
    };
    // Words the batch: called on the thread that writes the generations.
    using Writer = std::function<Files(const BatchReport&)>;

    Context context;
    // "address:port".
    QString camera;
    // The batch's folders, the main one first.
    QStringList folders;
    // Folders whose manifest cannot record the copies: nothing there is safe.
    QVector<bool> recording;
    QDateTime started;
    QDateTime ended;
    // Bytes fetched, and over how long the batch ran.
    qint64 bytes = 0;
    qint64 elapsedMs = 0;
    bool cancelled = false;
    // Both in the batch's order.
    QVector<BatchFile> files;
    QVector<BatchOutcome> outcomes;
    // The main folder and a backup share a disk.
    bool shareDisk = false;

    // The folders' names the outcome's copy is verified in.
    QStringList verifiedIn(const BatchOutcome& outcome) const
    {
        QStringList names;
        for (int i = 0; i < folders.size(); ++i) {
            if ((outcome.verifiedFolders & (1 << i)) != 0 && recording.value(i, true)) {
                names << folders.at(i);
            }
        }
        return names;
    }
    // Safe in every folder of the batch, recorded in each.
    bool safe(const BatchOutcome& outcome) const
    {
        return outcome.safe() && verifiedIn(outcome).size() == folders.size();
    }
};
