#pragma once

#include "DownloadItem.h"
#include "HTTPClient.h"
#include "TransferRate.h"

#include <QAbstractSocket>
#include <QByteArray>
#include <QElapsedTimer>
#include <QHash>
#include <QMainWindow>
#include <QString>
#include <QStringList>

#include <string>

class CardRequestThread;
class QLineEdit;
class QTcpSocket;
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
    // A listed name and its terminating zero.
    static constexpr int NameSlotBytes = 30;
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
    // Each reply of the running browse, in the order of its requests.
    void browseReplied(int tag, bool ok, QByteArray body);

    // Download batch (DownloadBatch.cpp).
    void on_pushButtonDownloadFile_clicked();
    void DownloadFile(QString fileName);
    void DownloadFileFinished();
    void updateDownloadFileProgress(qint64 bytesRead, qint64 totalBytes);
    // How a file of the batch ended (DownloadFileThread::downloadFileOutcome).
    void downloadFileOutcome(QString cardName, QString localName, int result, int reason,
                             int detail);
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

    // Card browser: selection and reply parsing (CardBrowser.cpp).
    void on_checkBoxSelectAllFiles_stateChanged(int arg1);
    void GetSelectedFiles();
    int findSubString(const char* string, char* strBuf, const char* leftSplit,
                      const char* rightSplit);

    // Link panel: the reachability probe and the control link's reports
    // (LinkPanel.cpp).
    bool IPLive(QString ip, int port, int timeout = 1000);
    // The click's probe, step by step: a probe socket's state, its time limit.
    void linkProbeStateChanged(QAbstractSocket::SocketState state);
    void linkProbeTimedOut();
    void VersionInfo(char hardType, int hardVer, int softVer, int ProtocolVer, int BootVer);
    void updateLinkedFlag(bool flag);

private:
    // Link panel steps (LinkPanel.cpp).
    void startLinkProbe(QTcpSocket* probe, const QString& address, int port);
    void finishLinkProbe(bool reachable);
    // Ends a probe in progress without a result (the window is closing).
    void cancelLinkProbe();

    // Browse steps (CardBrowser.cpp).
    int fillNameRows(const char* reply);
    void endBrowse(CardRequestThread* requests);
    // Delete File, Delete All Files and Format Card work only while neither a
    // browse nor a download batch runs.
    void updateCardButtons();

    // Download batch steps (DownloadBatch.cpp).
    int batchIndexOf(QObject* thread) const;
    void startNextDownload();
    void endDownloadBatch();
    // Shows the status now, or as soon as the rate limit allows.
    void scheduleDownloadStatus();
    QString downloadProgressText() const;
    QString downloadSummaryText() const;
    QString downloadReasonText(int reason, int detail) const;
    QString byteText(qint64 bytes) const;
    QString durationText(qint64 seconds) const;
    // Marks a row's name red with the reason as its tooltip, or clears it.
    void markDownloadRow(const DownloadItem& item);
    // Sets the tooltips of marked rows again, in the language now in force.
    void retranslateDownloadRows();

    // Application-wide translator, reloaded on every language change.
    QTranslator* translator;
    // The vehicle link is considered up.
    bool linkedFlag;
    // The Link Device click's reachability probe, on this thread: one
    // connection attempt to each host in turn, each within the time limit of
    // probeTimer, which runs exactly while a probe does. Made at the first
    // click.
    QTcpSocket* groundProbe = nullptr;
    QTcpSocket* controlProbe = nullptr;
    QTimer* probeTimer = nullptr;

    // Row, and name slot, whose information the browse is fetching.
    int fileInfoIndex;
    // The running browse's count, then the number of its information requests.
    int browseCount;
    // Names listed by the last browse, slot r for table row r.
    char fileNames[CardFileCapacity][NameSlotBytes];
    // The selection, highest row first, as GetSelectedFiles collects it.
    int selectedCursor;
    int selectedCount;
    int selectedRows[CardFileCapacity];
    // The running (or last) download batch: the files taken at the Download
    // click, how many have been started, and how many have reported how they
    // ended. Kept apart from the selection, so a browse during the batch
    // cannot change what it fetches.
    QVector<DownloadItem> downloadItems;
    int downloadCursor;
    int downloadReported;
    bool downloadRunning;
    bool downloadCancelled;
    // The item whose transfer is in progress, or -1.
    int downloadActive;
    // Each download thread of the batch and its item.
    QHash<QObject*, int> downloadThreads;
    TransferRate downloadRate;
    // The status bar's progress is redrawn at most every StatusIntervalMs.
    QElapsedTimer downloadStatusShown;
    QTimer* downloadStatusTimer;

    // The camera's CGI requests, composed once from the settings.
    QString getFileCountUrl;
    QString getFileListUrl;
    QString deleteFileUrl;
    QString getFileInfoUrl;
    QString deleteAllFilesUrl;
    QString formatCardUrl;

    // One set of HTTP records serves every CGI request, one after another on
    // the GUI thread.
    HTTPClient httpClient;
    HTTPRequest httpRequest;
    HTTPResponse httpResponse;
    std::string httpBody;

    Ui_MainWindow* ui;
};
