#pragma once

#include "CameraClient.h"
#include "CameraFault.h"
#include "CopyFolders.h"
#include "CopySafety.h"

#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QStringList>

class BrowseController;
class QWidget;
class SafetySnapshot;
class SafetyWorker;
class StatusReporter;
class Ui_MainWindow;

// Card maintenance: Delete File, Delete All Files and Format Card. Each asks
// first (how many of those recordings are not safe yet, and which), then
// makes its requests through the camera client, and says how it went: the
// rows the camera deleted go, failures are named in the status bar and a
// warning. Delete All and Format read the card again before they ask. Each
// question counts by a fresh look at the folders, taken on a worker's thread
// after the click (and after the card's reading): the window stays live
// meanwhile, and the job holds the card buttons until it is answered.
class MaintenanceController : public QObject
{
    Q_OBJECT

public:
    enum class Job
    {
        None,
        DeleteFiles,
        DeleteAll,
        Format,
    };

    // browse: the card's reading, which Delete All and Format run first;
    // folders: where the copies go, as set, where the questions look for
    // safe ones (anew for each question); window: the boxes' parent.
    MaintenanceController(Ui_MainWindow* ui, StatusReporter* status, CameraClient* cameraClient,
                          BrowseController* browse, const CopyFolders& folders, QWidget* window);
    ~MaintenanceController() override;

    Job job() const { return currentJob; }
    // Where the copies go, as set, for the next question.
    void setFolders(const CopyFolders& folders) { copyFolders = folders; }
    bool running() const { return currentJob != Job::None; }

    // Delete File on these rows (highest first).
    void deleteSelected(const QList<int>& rows);
    // Deletes one file without asking (the window's DeleteFile).
    void deleteFile(const QString& name);
    // Delete All Files and Format Card: a fresh reading of the card into
    // the table, then the question about what it holds now.
    void deleteAll();
    void format();

signals:
    void runningChanged(bool running);
    // A delete all or format went through: the card is empty.
    void cardEmptied();
    // The look a question counts by, for the marks under it.
    void looked(const SafetySnapshot& snapshot);

private:
    // Asks for the look the next question counts by.
    void lookFirst(const QList<CopySafety::Recording>& recordings);
    void lookAnswered(quint64 ticket, const SafetySnapshot& snapshot);
    void askDeleteFiles(const SafetySnapshot& snapshot);
    void askCardWide(const SafetySnapshot& snapshot);
    void startJob(Job next);
    void endJob();
    // found: the folders the question counted by; their note (FolderWords) goes under it.
    bool askFirst(const QString& title, const QString& question, const CopyFolders& found);
    // The rows' recordings, with the camera's sizes.
    QList<CopySafety::Recording> recordingsOf(const QList<int>& rows) const;
    void readFirst(Job next);
    void freshReadingEnded(const CameraFault& fault);
    void startDeleteFiles(const QStringList& names);
    void showDeleteProgress();
    void fileDeleted(int index);
    void fileNotDeleted(int index, const CameraFault& fault);
    void deleteEnded();
    void endDeleteFiles();
    void cardWideDone(const CameraFault& fault);

    Ui_MainWindow* ui;
    StatusReporter* status;
    CameraClient* cameraClient;
    BrowseController* browse;
    CopyFolders copyFolders;
    QWidget* window;
    Job currentJob = Job::None;
    // A delete all or format waits for its fresh reading of the card.
    bool readingFirst = false;
    SafetyWorker* worker = nullptr;
    // The look the question waits for (0: none), and what it asks about:
    // the recordings, and for delete all or format what the card's reading
    // listed and left out.
    quint64 lookTicket = 0;
    QList<CopySafety::Recording> asked;
    CameraClient::Listing askedListing;
    // The running delete: the names taken at the click, the next to answer,
    // and the names that failed with their reasons.
    QStringList deleteNames;
    int deleteCursor = 0;
    QList<QPair<QString, CameraFault>> deleteFailures;
};
