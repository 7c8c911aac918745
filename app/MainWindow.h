#pragma once

#include "CopyFolders.h"

#include <QMainWindow>
#include <QString>

#include <functional>
#include <memory>

class AutoOffload;
class BrowseController;
class CameraClient;
class DownloadController;
class FolderPanel;
class LinkController;
class MaintenanceController;
class QAction;
class QLineEdit;
class QTranslator;
class SafeMarks;
class StatusReporter;
struct Settings;
class Ui_MainWindow;

// The program's only window: it owns the form, the translator and one
// controller per subsystem (link panel, card browser, card maintenance,
// download batch), and wires them to the form. Every user action arrives at
// one of its slots, which hands it to the controller that does the work.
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
    bool IPLive(QString ip, int port, int timeout = 1000);
    void VersionInfo(char hardType, int hardVer, int softVer, int ProtocolVer, int BootVer);
    void updateLinkedFlag(bool flag);

    // Card browser and selection (CardBrowser.cpp).
    void on_pushButtonEnterTFcard_clicked();
    void ParseFileInfo(const char* fileinfo, int Index);
    void on_checkBoxSelectAllFiles_stateChanged(int arg1);
    // Ticks Select All exactly when every row is selected.
    void syncSelectAll();
    void GetSelectedFiles();
    int findSubString(const char* string, char* strBuf, const char* leftSplit,
                      const char* rightSplit);

    // Download batch (DownloadBatch.cpp). The engine reports to the
    // DownloadController itself; the file slots hand a call on to it.
    void on_pushButtonDownloadFile_clicked();
    void DownloadFile(QString fileName);
    void DownloadFileFinished();
    void updateDownloadFileProgress(qint64 bytesRead, qint64 totalBytes);
    // The Cancel button and the Escape key: stops the transfer in progress
    // and starts no further file.
    void on_pushButtonCancelDownload_clicked();
    // Puts the batch's progress or its summary in the status bar.
    void showDownloadStatus();

    // The settings dialog (SettingsPanel.cpp): opened from the menu bar, it
    // writes the INI file and puts the values in force.
    void openSettings();
    void settingsSaved();

    // Card maintenance (CardMaintenance.cpp).
    void on_pushButtonDeleteFile_clicked();
    void DeleteFile(QString fileName);
    void on_pushButtonDeleteAllFiles_clicked();
    void on_pushButtonFormatCard_clicked();

private:
    // Status bar (StatusText.cpp): a text that is built again by its
    // function on every language switch; with alert it is shown in red.
    using StatusText = std::function<QString()>;
    void showStatus(const StatusText& text, bool alert = false);

    // The link that Download, Delete, Delete All and Format need; false, and
    // the status bar says why, while it is down.
    bool linkedForCardAction();
    // Whether Delete, Delete All or Format may start now.
    bool cardMayChange();
    // The one place that decides which card buttons are enabled (CardBrowser.cpp).
    void updateCardButtons();

    // Puts the download settings in force: the folders (the display, the
    // next batch, the maintenance questions, the rows' marks) and the wait.
    void applyDownloadSettings();
    // Where the copies go, as set (each user looks at them anew).
    static CopyFolders foldersOf(const Settings& settings);
    static int waitLimitMsOf(const Settings& settings);
    // The window's language as the settings name it.
    QString languageCode() const;

    // Application-wide translator, reloaded on every language change.
    QTranslator* translator;
    // The status bar's one text.
    std::unique_ptr<StatusReporter> status;
    // The camera's CGI requests, one job at a time, for the browse and the
    // maintenance.
    CameraClient* cameraClient = nullptr;
    LinkController* link = nullptr;
    BrowseController* browse = nullptr;
    MaintenanceController* maintenance = nullptr;
    DownloadController* download = nullptr;
    // The batch that starts by itself once the vehicle links (download/auto).
    AutoOffload* autoOffload = nullptr;
    FolderPanel* folders = nullptr;
    QAction* settingsAction = nullptr;
    // How safe each row's recording is, on its Name cell.
    std::unique_ptr<SafeMarks> safeMarks;
    // The first of the marks' looks that the last batch's verdict counts by.
    quint64 verdictTicket = 0;

    Ui_MainWindow* ui;
};
