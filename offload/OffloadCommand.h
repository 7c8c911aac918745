#pragma once

#include "CameraClient.h"
#include "CameraFault.h"
#include "CardCensus.h"
#include "CardReply.h"
#include "CopyFolders.h"
#include "CopySafety.h"
#include "ProgressLine.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVector>

#include <memory>

class BatchEngine;
class QCoreApplication;
class StopSignals;

// kelpy-offload's work: takes the command line apart, reads the card, and
// runs the one command asked for with the window's classes and rules (the
// camera client, the download batch, the card's questions), saying each
// outcome on the standard output. Ends with finished(exit status).
class OffloadCommand : public QObject
{
    Q_OBJECT

public:
    // The exit statuses.
    static constexpr int AllStored = 0;  // everything asked for is done
    static constexpr int NotStored = 1;  // some file failed or was cancelled, or nothing was done
    static constexpr int UsageError = 2; // the command line is wrong
    static constexpr int NoAnswer = 3;   // the camera did not answer
    static constexpr int NotSafe = 4;    // delete-all or format refused: a recording is not safe
    static constexpr int NoManifest = 5; // verify: the folder has no readable manifest

    explicit OffloadCommand(QObject* parent = nullptr);
    ~OffloadCommand() override;

    // Loads the translation for the environment's language (LC_ALL, else
    // LC_MESSAGES, else LANG: Chinese when it starts with "zh").
    static void loadLanguage(QCoreApplication& application);

    // Takes the arguments apart (the program's name left out). False when
    // there is nothing to run: --help, --version or a usage error, each
    // already said; exitStatus() then holds the status.
    bool parse(const QStringList& arguments);
    int exitStatus() const { return status; }
    // Runs the command; finished() reports its exit status.
    void start();

signals:
    void finished(int status);

private:
    enum class Command
    {
        None,
        List,
        Download,
        Delete,
        DeleteAll,
        Format,
        Verify,
    };

    void usageError(const QString& why);
    void end(int exitStatus);
    void cardRead(const CameraFault& fault);
    // The listing index of each name, highest first; false after a usage
    // error for a name not on the card.
    bool indicesOf(const QStringList& wanted, QList<int>& indices);
    bool downloaded(int index) const;
    // The listed recordings at these indices, with the camera's sizes.
    QList<CopySafety::Recording> recordingsOf(const QList<int>& indices) const;
    CardCensus census() const;
    // Delete all or format after the card was read: asks, or refuses.
    void cardWideRead();
    void printList();
    void printJson();
    void startDownload();
    void batchFinished();
    void stopAsked();
    void startDelete();
    void deleteEnded();
    void cardWide();
    // Reads every file of the folder's manifest again; no camera, no writing.
    void verify();
    // On stderr, for each folder whose manifest cannot be read: why.
    void sayUnreadableManifests();
    // Output on the standard output or error, each text a line of its own;
    // the progress line is emptied first.
    void out(const QString& text);
    void err(const QString& text);

    Command command = Command::None;
    QStringList names;
    bool all = false;
    bool json = false;
    bool yes = false;
    bool force = false;
    QString toFolder;
    int status = AllStored;
    // A folder's manifest could not be written at the batch's end.
    bool notRecorded = false;
    bool ended = false;

    // The download folder, ending in "/" (empty when there is none), and
    // every folder the copies go to, it first, then the settings' backup.
    QString folder;
    QStringList copyFolders;
    // The folders as set, as found when the command line was read.
    CopyFolders foundFolders;
    std::unique_ptr<CopySafety> safety;
    CameraClient* client = nullptr;
    BatchEngine* engine = nullptr;
    StopSignals* stops = nullptr;
    ProgressLine progress;

    // What the card read gave.
    CameraClient::Listing listing;
    QVector<CardReply::FileInfoCells> cells;
    QVector<bool> described;

    // The running delete: its names and what failed.
    QStringList deleteNames;
    QStringList failedNames;
    QList<CameraFault> failures;
};
