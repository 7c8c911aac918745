#pragma once

#include "CameraFault.h"
#include "CardCensus.h"
#include "CopyFolders.h"

#include <QObject>
#include <QString>

class BrowseController;
class CameraProbe;
class DownloadController;
class LinkController;
class MaintenanceController;
class QTableWidget;
class QTimer;
class SafetySnapshot;
class SafetyWorker;
class StatusReporter;

// The offload that starts by itself (download/auto): once a new link is up
// and the camera answers, it reads the card, looks at the copies and starts
// one batch of the recordings that are not safe yet; at its end a desktop
// notification says the verdict. One batch per link: a batch the pilot
// cancelled waits for the next link. It never deletes or formats, and waits
// while another batch, a reading or a card question is under way.
class AutoOffload : public QObject
{
    Q_OBJECT

public:
    AutoOffload(QTableWidget* table, StatusReporter* status, LinkController* link,
                BrowseController* browse, MaintenanceController* maintenance,
                DownloadController* download, QObject* parent);
    ~AutoOffload() override;

    // Whether it starts batches, from the next link on (the link now up
    // included when it has not had its batch yet).
    void setEnabled(bool on);
    void setFolders(const CopyFolders& copyFolders) { folders = copyFolders; }
    void setCamera(const QString& cameraAddress, int cameraPort);

private:
    enum class Phase
    {
        Idle,    // nothing asked of the camera yet on this link
        Probing, // asking whether the camera answers
        Reading, // the card's reading
        Looking, // the look at the copies of what it holds
        Batch,   // its batch runs, or waits for its verdict
    };

    void linkChanged(bool up);
    // Takes the next step when nothing else holds the card.
    void step();
    void probe();
    void probed(bool answered);
    void readEnded(const CameraFault& fault);
    void looked(quint64 ticket, const SafetySnapshot& snapshot);
    void verdictReached(const CardCensus& card);
    void stopProbe();

    QTableWidget* table;
    StatusReporter* status;
    LinkController* link;
    BrowseController* browse;
    MaintenanceController* maintenance;
    DownloadController* download;
    SafetyWorker* worker = nullptr;
    QTimer* probeTimer = nullptr;
    CameraProbe* runningProbe = nullptr;
    CopyFolders folders;
    QString address;
    int port = 0;
    bool enabled = false;
    // The link now up has not had its batch yet.
    bool pending = false;
    Phase phase = Phase::Idle;
    quint64 lookTicket = 0;
};
