#pragma once

#include "CameraClient.h"
#include "CameraFault.h"
#include "CardReply.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QVector>

#include <functional>

class StatusReporter;
class Ui_MainWindow;

// The card browser: the Browse click's reading of the card (through the
// camera client), the table's rows and cells, what the card is known to
// hold, and the selection (Select All included).
class BrowseController : public QObject
{
    Q_OBJECT

public:
    // Capacity of the card tables: listed files and selected rows.
    static constexpr int CardFileCapacity = 9999;

    BrowseController(Ui_MainWindow* ui, StatusReporter* status, CameraClient* cameraClient,
                     QObject* parent = nullptr);

    bool running() const { return isRunning; }
    // What the last reading listed: the count, the table's names and what
    // the table leaves out.
    const CameraClient::Listing& listing() const { return lastListing; }

    // The Browse click: count, list, then each row's information.
    void start();
    // Fills row's Date, Size and Duration cells.
    void showFileInfo(int row, const CardReply::FileInfoCells& cells);
    // After a delete all or format that went through: no rows, and the card
    // known to be empty.
    void cardEmptied();

    // The selection, highest row first (GetSelectedFiles' table).
    QList<int> selection();
    void GetSelectedFiles();
    // The Select All box's click, and its state after every change of the
    // selection or the rows.
    void selectAllChanged();
    void syncSelectAll();

    // The selection as GetSelectedFiles collects it, highest row first.
    int selectedCursor = 0;
    int selectedCount = 0;
    int selectedRows[CardFileCapacity] = {};

signals:
    void runningChanged(bool running);
    // The end of a reading: fault None once the card was listed.
    void readEnded(CameraFault fault);

private:
    void browseListed(const CameraClient::Listing& listing);
    void browseInfoRead(int index, const CardReply::FileInfoCells& cells);
    void browseInfoFailed(int index, const CameraFault& fault);
    void browseEnded(const CameraFault& fault);
    // Empties the table and adds a row per name; the number of rows.
    int fillNameRows(const QList<QByteArray>& names);
    void endBrowse(const std::function<QString()>& outcome, bool failed);

    Ui_MainWindow* ui;
    StatusReporter* status;
    CameraClient* cameraClient;
    bool isRunning = false;
    // Row, and name slot, whose information the browse is fetching.
    int fileInfoIndex = 0;
    // The running browse's count as the camera gave it, and how many of its
    // information requests failed.
    int browseCardCount = 0;
    int browseInfoFailures = 0;
    // Names listed by the last browse, slot r for table row r.
    QVector<QByteArray> fileNames;
    CameraClient::Listing lastListing;
};
