#pragma once

#include "CameraClient.h"
#include "CameraFault.h"
#include "CardCensus.h"
#include "CardReply.h"
#include "CopyFolders.h"
#include "CopySafety.h"
#include "ManifestSafety.h"
#include "ProgressLine.h"
#include "RecordedCopies.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QObject>
#include <QSet>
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
    // And when SIGINT or SIGTERM stopped it: 130 or 143 (StopSignals::exitStatus).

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
    // A settings file that cannot be used: said without the usage text.
    void settingsError(const QString& why);
    // False (and said) when the settings file the command reads is not a
    // readable regular file: given is the --config value, empty for the
    // user's own file, which may be missing (the defaults, as the window).
    bool settingsFileUsable(const QString& given);
    void end(int exitStatus);
    void cardRead(const CameraFault& fault);
    // The listing index of each name, highest first; false after a usage
    // error for a name not on the card.
    bool indicesOf(const QStringList& wanted, QList<int>& indices);
    // The listing index of a name (the last listed of a name shown twice), or -1.
    int indexOf(const QString& name) const;
    bool downloaded(int index) const;
    // The listed recordings at these indices, with the camera's sizes.
    QList<CopySafety::Recording> recordingsOf(const QList<int>& indices) const;
    CardCensus census() const;
    // Delete all or format after the card was read: asks, or refuses.
    void cardWideRead();
    void printList();
    // --json: the one document on the standard output, as the command ends
    // (the README's "JSON for scripts").
    void writeJson();
    QJsonArray listJson() const;
    QJsonArray downloadJson() const;
    QJsonArray deleteJson() const;
    QJsonArray cardWideJson() const;
    // A recording of the card at a listing index, as list gives it, with
    // what the command did with it.
    QJsonObject changedJson(int index, bool deleted) const;
    // What stopped the whole command, for the document: reason is its machine
    // value, text the sentence said; a camera's fault goes with them.
    void setFailure(const QString& reason, const QString& text);
    void setFailure(const QString& reason, const QString& text, const CameraFault& fault);
    // A folder the batch records none of its copies in; its sentence is the
    // last of manifestNotes.
    void noteNotRecorded(const QString& into, const QString& reason);
    void startDownload();
    void batchFinished();
    void stopAsked(int number);
    void startDelete();
    void deleteEnded();
    void cardWide();
    // Reads every file of each folder's manifest again: the folder given,
    // else every folder the copies go to; no camera, no writing.
    void verify();
    // One folder's check; its exit status.
    int verifyFolder(const QString& folder);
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
    // verify without a folder: every folder the copies go to.
    bool verifyEvery = false;
    int status = AllStored;
    // A folder's manifest could not be read at the batch's start or written
    // at its end: its copies are not recorded, so not safe.
    bool notRecorded = false;
    // What the window shows in red with the summary, said after it too.
    QStringList manifestNotes;
    // --json: what ended the command as a whole (empty when nothing did), and
    // the question a card change asked.
    QJsonObject failure;
    QString question;
    // The manifests a batch could not record its copies in.
    QJsonArray notRecordedJson;
    // verify's folders, each one's manifest, its checks and unrecorded files.
    QStringList verifiedFolders;
    QJsonArray manifestsJson;
    QJsonArray checksJson;
    QJsonArray unrecordedJson;
    // The signal that stopped the command, or 0.
    int stoppedBy = 0;
    bool ended = false;

    // The download folder, ending in "/" (empty when there is none), and
    // every folder the copies go to, it first, then the settings' backups.
    QString folder;
    QStringList copyFolders;
    // The folders as set, as found when the command line was read.
    CopyFolders foundFolders;
    std::unique_ptr<ManifestSafety> safety;
    // The download folder's recorded copies, read once with the histories.
    RecordedCopies recordedHere;
    CameraClient* client = nullptr;
    BatchEngine* engine = nullptr;
    StopSignals* stops = nullptr;
    ProgressLine progress;

    // What the card read gave.
    CameraClient::Listing listing;
    QVector<CardReply::FileInfoCells> cells;
    QVector<bool> described;
    bool cardWasRead = false;
    // The download's listing index of each batch file.
    QList<int> batchIndices;
    // Delete all or format: the camera said it was done.
    bool cardChanged = false;

    // The running delete: its names (and their listing indices), the ones
    // deleted and what failed.
    QList<int> deleteIndices;
    QSet<int> deletedAt;
    QMap<int, CameraFault> faultAt;
    QStringList deleteNames;
    QStringList failedNames;
    QList<CameraFault> failures;
};
