#pragma once

#include "BatchOutcome.h"
#include "CameraClient.h"
#include "CameraFault.h"
#include "CardReply.h"

#include <QAbstractSocket>
#include <QByteArray>
#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QMainWindow>
#include <QPair>
#include <QPersistentModelIndex>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>
#include <memory>

class DownloadController;
class LinkController;
class StatusReporter;
class QLineEdit;
class QTimer;
class QTranslator;
class Ui_MainWindow;

// The program's only window and its hub: it owns the form and the translator,
// and every user action arrives at one of its slots. The slot bodies live in
// one source file per subsystem beside this one.
class MainWindow : public QMainWindow
{
    Q_OBJECT

public:
    // Capacity of the card tables: listed files and selected rows.
    static constexpr int CardFileCapacity = 9999;
    // A value taken out of a camera reply and its terminating zero.
    static constexpr int ValueBufferBytes = 32;

    explicit MainWindow(QWidget* parent = nullptr);
    ~MainWindow() override;

private slots:
    // Number formatter for the file table (MainWindow.cpp).
    void itoa(int value, char* string, int radix);

    // Language (Language.cpp).
    void translateLanguage();
    void comboxLanguageChanged();

    // Panel set-up (PanelInit.cpp).
    void LineEditsInit();
    void LineEditInit(QLineEdit* Information);
    void TableWidgetItemInit();

    // Link panel (LinkPanel.cpp).
    void on_pushButtonLinkKELPY_clicked();

    // Card browser (CardBrowser.cpp).
    void on_pushButtonEnterTFcard_clicked();
    void ParseFileInfo(const char* fileinfo, int Index);
    // The camera client's reports of the running browse.
    void browseListed(const CameraClient::Listing& listing);
    void browseInfoRead(int index, const CardReply::FileInfoCells& cells);
    void browseInfoFailed(int index, const CameraFault& fault);
    void browseEnded(const CameraFault& fault);

    // Download batch (DownloadBatch.cpp).
    void on_pushButtonDownloadFile_clicked();
    void DownloadFile(QString fileName);
    void DownloadFileFinished();
    void updateDownloadFileProgress(qint64 bytesRead, qint64 totalBytes);
    // The Cancel button and the Escape key: stops the transfer in progress
    // and starts no further file.
    void on_pushButtonCancelDownload_clicked();
    // Puts the batch's progress or its summary in the status bar.
    void showDownloadStatus();

    // Card maintenance (CardMaintenance.cpp).
    void on_pushButtonDeleteFile_clicked();
    void DeleteFile(QString fileName);
    void on_pushButtonDeleteAllFiles_clicked();
    void on_pushButtonFormatCard_clicked();
    // The camera client's reports of the running delete, delete all or format.
    void fileDeleted(int index);
    void fileNotDeleted(int index, const CameraFault& fault);
    void deleteEnded();
    void cardWideDone(const CameraFault& fault);

    // Card browser: selection and reply parsing (CardBrowser.cpp).
    void on_checkBoxSelectAllFiles_stateChanged(int arg1);
    // Ticks Select All exactly when every row is selected.
    void syncSelectAll();
    void GetSelectedFiles();
    int findSubString(const char* string, char* strBuf, const char* leftSplit,
                      const char* rightSplit);

    // Link panel: the reachability probe and the control link's reports
    // (LinkPanel.cpp).
    bool IPLive(QString ip, int port, int timeout = 1000);
    void VersionInfo(char hardType, int hardVer, int softVer, int ProtocolVer, int BootVer);
    void updateLinkedFlag(bool flag);

private:
    // What the camera card requests are busy with; one job at a time.
    enum class CardJob
    {
        None,
        Browse,
        DeleteFiles,
        DeleteAll,
        Format,
    };

    // Status bar (StatusText.cpp): a text that is built again by its
    // function on every language switch, so it is always in the window's
    // language. A text built from tr() calls and data captured by value (the
    // download batch reads its own items, which it shows again on each change).
    using StatusText = std::function<QString()>;
    // With alert the text is shown in red: something failed.
    void showStatus(const StatusText& text, bool alert = false);

    // Browse steps (CardBrowser.cpp).
    int fillNameRows(const QList<QByteArray>& names);
    void showFileInfo(int row, const CardReply::FileInfoCells& cells);
    // failed: the status says so in red.
    void endBrowse(const StatusText& outcome, bool failed);
    // Enables the card buttons for the job that runs (CardBrowser.cpp):
    // Delete File, Delete All Files and Format Card also wait for a running
    // download batch.
    void updateCardButtons();

    // Card maintenance steps (CardMaintenance.cpp).
    void startCardJob(CardJob job);
    void endCardJob();
    bool askFirst(const QString& title, const QString& question);
    void startDeleteFiles(const QStringList& names);
    void showDeleteProgress();
    void endDeleteFiles();
    // The link that Download, Delete, Delete All and Format need; false, and
    // the status bar says why, while it is down.
    bool linkedForCardAction();
    // How many of the rows' recordings are not in the download folder yet.
    int notDownloaded(const QList<int>& rows) const;
    static QString faultText(const CameraFault& fault);

    // Download batch steps (DownloadBatch.cpp).

    // Application-wide translator, reloaded on every language change.
    QTranslator* translator;
    // The link panel.
    LinkController* link = nullptr;

    // Row, and name slot, whose information the browse is fetching.
    int fileInfoIndex;
    // The running browse's count as the camera gave it, and how many of its
    // information requests failed.
    int browseCardCount;
    int browseInfoFailures;
    // Names listed by the last browse, slot r for table row r.
    QVector<QByteArray> fileNames;
    // Names of the last list that are on the card but not in the table: they
    // are not UTF-8 text (the card's questions count them as not downloaded).
    int browseUnlisted = 0;
    // Whether a browse has listed the card (or a delete all or format has
    // emptied it): until then the table says nothing about what it holds.
    bool cardListed;

    CardJob cardJob;
    // The camera's CGI requests, one job at a time (cardJob says which).
    CameraClient* cameraClient = nullptr;
    // The running delete: the names taken at the click, the next to answer,
    // and the names that failed with their reasons.
    QStringList deleteNames;
    int deleteCursor;
    QList<QPair<QString, CameraFault>> deleteFailures;
    // The status bar's one text.
    std::unique_ptr<StatusReporter> status;
    // The selection, highest row first, as GetSelectedFiles collects it.
    int selectedCursor;
    int selectedCount;
    int selectedRows[CardFileCapacity];
    // The download batch.
    DownloadController* download = nullptr;

    Ui_MainWindow* ui;
};
