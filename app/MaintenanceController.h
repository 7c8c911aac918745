#pragma once

#include "CameraFault.h"

#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QStringList>

class CameraClient;
class QWidget;
class StatusReporter;
class Ui_MainWindow;

// Card maintenance: Delete File, Delete All Files and Format Card. Each asks
// first (how many of those recordings are not downloaded yet), then makes
// its requests through the camera client, and says how it went: the rows the
// camera deleted go, failures are named in the status bar and a warning.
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

    // folder: the download folder (with its "/"), where the questions look
    // for downloaded recordings; window: the boxes' parent.
    MaintenanceController(Ui_MainWindow* ui, StatusReporter* status, CameraClient* cameraClient,
                          const QString& folder, QWidget* window);

    Job job() const { return currentJob; }
    // The download folder the next question looks in (with its "/").
    void setFolder(const QString& folder) { downloadFolder = folder; }
    bool running() const { return currentJob != Job::None; }

    // Delete File on these rows (highest first).
    void deleteSelected(const QList<int>& rows);
    // Deletes one file without asking (the window's DeleteFile).
    void deleteFile(const QString& name);
    // Delete All Files and Format Card; listed: whether the card's
    // recordings are known, unlisted: how many names it holds that the
    // table does not show (counted as not downloaded).
    void deleteAll(bool listed, int unlisted);
    void format(bool listed, int unlisted);

signals:
    void runningChanged(bool running);
    // A delete all or format went through: the card is empty.
    void cardEmptied();

private:
    void startJob(Job next);
    void endJob();
    bool askFirst(const QString& title, const QString& question);
    // How many of the rows' recordings are not in the download folder yet.
    int notDownloaded(const QList<int>& rows) const;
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
    QString downloadFolder;
    QWidget* window;
    Job currentJob = Job::None;
    // The running delete: the names taken at the click, the next to answer,
    // and the names that failed with their reasons.
    QStringList deleteNames;
    int deleteCursor = 0;
    QList<QPair<QString, CameraFault>> deleteFailures;
};
