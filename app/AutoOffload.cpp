#include "AutoOffload.h"

#include "AutoOffloadWords.h"
#include "BatchEngine.h"
#include "BrowseController.h"
#include "CameraProbe.h"
#include "CardTable.h"
#include "DesktopNotifier.h"
#include "DownloadController.h"
#include "LinkController.h"
#include "MaintenanceController.h"
#include "SafetySnapshot.h"
#include "SafetyWorker.h"
#include "StatusReporter.h"

#include <QTableWidget>
#include <QTableWidgetItem>
#include <QTimer>

using CardTable::DateColumn;
using CardTable::NameColumn;
using CardTable::SizeColumn;

AutoOffload::AutoOffload(QTableWidget* fileTable, StatusReporter* reporter,
                         LinkController* linkPanel, BrowseController* browser,
                         MaintenanceController* maintainer, DownloadController* downloader,
                         QObject* parent)
    : QObject(parent), table(fileTable), status(reporter), link(linkPanel), browse(browser),
      maintenance(maintainer), download(downloader)
{
    worker = new SafetyWorker(this);
    connect(worker, &SafetyWorker::answered, this, &AutoOffload::looked);
    // The camera is asked as often as a waiting batch asks it.
    probeTimer = new QTimer(this);
    probeTimer->setInterval(BatchEngine::ProbeIntervalMs);
    connect(probeTimer, &QTimer::timeout, this, &AutoOffload::probe);
    connect(link, &LinkController::linkChanged, this, &AutoOffload::linkChanged);
    connect(browse, &BrowseController::readEnded, this, &AutoOffload::readEnded);
    // Whatever held the card is over: the next step may be due.
    connect(browse, &BrowseController::runningChanged, this, [this](bool running) {
        if (!running) {
            step();
        }
    });
    connect(maintenance, &MaintenanceController::runningChanged, this, [this](bool running) {
        if (!running) {
            step();
        }
    });
    connect(download, &DownloadController::runningChanged, this, [this](bool running) {
        if (!running) {
            step();
        }
    });
    connect(download, &DownloadController::verdictReached, this, &AutoOffload::verdictReached);
}

AutoOffload::~AutoOffload()
{
    stopProbe();
}

void AutoOffload::setEnabled(bool on)
{
    enabled = on;
    step();
}

void AutoOffload::setCamera(const QString& cameraAddress, int cameraPort)
{
    address = cameraAddress;
    port = cameraPort;
}

void AutoOffload::linkChanged(bool up)
{
    // A new link has its batch to come; a lost one asks nothing more. A
    // batch under way goes on, and its notification still comes.
    pending = up;
    if (phase != Phase::Batch) {
        stopProbe();
        phase = Phase::Idle;
    }
    step();
}

void AutoOffload::step()
{
    if (!enabled || !pending || !link->linked() || phase != Phase::Idle) {
        return;
    }
    if (download->running() || maintenance->running() || browse->running()) {
        return;
    }
    phase = Phase::Probing;
    probe();
    probeTimer->start();
}

void AutoOffload::probe()
{
    if (runningProbe != nullptr) {
        return;
    }
    runningProbe = new CameraProbe(
        address, port, qMin(BatchEngine::ProbeAnswerMs, BatchEngine::ProbeIntervalMs), this);
    connect(runningProbe, &CameraProbe::probed, this, &AutoOffload::probed);
    runningProbe->start();
}

void AutoOffload::probed(bool answered)
{
    if (sender() != runningProbe) {
        return;
    }
    // Its one report is in; the destructor waits for run() to return.
    runningProbe->deleteLater();
    runningProbe = nullptr;
    if (phase != Phase::Probing || !answered) {
        return;
    }
    stopProbe();
    // Something took the card meanwhile: after it, the camera is asked again.
    if (download->running() || maintenance->running() || browse->running()) {
        phase = Phase::Idle;
        return;
    }
    phase = Phase::Reading;
    browse->start();
}

void AutoOffload::readEnded(const CameraFault& fault)
{
    if (phase != Phase::Reading) {
        return;
    }
    if (!fault.ok()) {
        // The camera went again: asked until it answers.
        phase = Phase::Probing;
        probeTimer->start();
        return;
    }
    phase = Phase::Looking;
    lookTicket = worker->look(folders, CardTable::recordingsOf(table));
}

void AutoOffload::looked(quint64 ticket, const SafetySnapshot& snapshot)
{
    if (phase != Phase::Looking || ticket != lookTicket) {
        return;
    }
    phase = Phase::Idle;
    if (!enabled || !pending || download->running() || maintenance->running() ||
        browse->running()) {
        // A click came first: the card is read again after it.
        step();
        return;
    }
    // Highest row first, as Select All hands them over.
    QList<int> rows;
    for (int row = table->rowCount() - 1; row >= 0; --row) {
        const QTableWidgetItem* name = table->item(row, NameColumn);
        if (name == nullptr) {
            continue;
        }
        const QTableWidgetItem* size = table->item(row, SizeColumn);
        const QVariant bytes = size != nullptr ? size->data(CardTable::SizeRole) : QVariant();
        const QTableWidgetItem* date = table->item(row, DateColumn);
        const QDateTime recorded =
            date != nullptr ? date->data(CardTable::RecordedRole).toDateTime() : QDateTime();
        if (!snapshot.isSafe(name->text(), bytes.isValid() ? bytes.toLongLong() : -1, recorded)) {
            rows << row;
        }
    }
    // This link's one batch, whatever becomes of it.
    pending = false;
    if (rows.isEmpty()) {
        status->show([] { return AutoOffloadWords::nothingToOffload(); });
        return;
    }
    const int count = int(rows.size());
    table->clearSelection();
    download->start(rows, [count] { return AutoOffloadWords::offloading(count); });
    if (download->running()) {
        phase = Phase::Batch;
    }
}

void AutoOffload::verdictReached(const CardCensus& card)
{
    Q_UNUSED(card);
    if (phase != Phase::Batch) {
        return;
    }
    phase = Phase::Idle;
    // The status bar holds the summary either way.
    DesktopNotifier::notify(AutoOffloadWords::finished(download->cancelled()),
                            download->summaryText());
    // A link that came again during the batch has its own batch to come.
    step();
}

void AutoOffload::stopProbe()
{
    probeTimer->stop();
    if (runningProbe != nullptr) {
        disconnect(runningProbe, nullptr, this, nullptr);
        delete runningProbe;
        runningProbe = nullptr;
    }
}
