#pragma once

#include <QMetaType>
#include <QString>

// Where a running download batch stands, as a progress line shows it.
struct BatchProgress
{
    // The file in progress (or the last one started), from 0, and its name.
    int current = 0;
    int count = 0;
    QString name;
    // Bytes of the batch on disk and in all, of the files it fetches: a file
    // that every folder holds already counts only once it is fetched after
    // all (its copy read back changed). A file of unknown size counts what
    // came in.
    qint64 done = 0;
    qint64 total = 0;
    // Over the last few seconds, or -1 while too little is known.
    double bytesPerSecond = -1;
    // Seconds until the batch is done at that speed, or -1 when not known.
    qint64 secondsLeft = -1;
    // The batch looks at its folders (their room, locks and histories)
    // before its first file.
    bool preparing = false;
    // Cancel was asked for: the transfer in progress is being stopped.
    bool cancelling = false;
    // Nothing has come from the camera for a while, or it cannot be reached:
    // the batch waits for it, and goes on by itself once it answers. No speed
    // and no time left are given meanwhile.
    bool waiting = false;
    // Milliseconds since the camera's last byte.
    qint64 sinceDataMs = 0;
};

Q_DECLARE_METATYPE(BatchProgress)
