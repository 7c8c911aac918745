#pragma once

#include "CopyFolders.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

class QAction;
class QLabel;
class QMenu;
class QPushButton;
class QStatusBar;
class StatusReporter;

// Where the files go, at the right of the status bar: the download folder
// (and the backup folders, when some are set) and an "Open folder" button
// that opens it in the desktop's file manager; with backups the button
// offers each folder.
class FolderPanel : public QObject
{
    Q_OBJECT

public:
    // The label's widest: the status bar's text keeps the rest of the bar.
    static constexpr int MaxLabelPx = 320;

    FolderPanel(QStatusBar* bar, StatusReporter* status, QObject* parent);

    // The folders in force, without a trailing "/"; empty: none. Nothing is
    // looked at here: how the backup is found comes with showFound().
    void setFolders(const QString& download, const QStringList& backups);
    // How a look (taken on the marks' worker) found the folders: a backup
    // that gets no copy shows in red. A look at other folders is ignored.
    void showFound(const CopyFolders& found);
    QString downloadFolder() const { return download; }
    QStringList backupFolders() const { return backups; }
    void retranslate();
    // Hidden while a batch runs: its progress takes the whole bar.
    void setVisible(bool visible);
    // Asks the desktop to show the folder, the download folder made first
    // if it is not there yet (a backup folder never is: it says it is not
    // there); a failure is said in the status bar, or in a box while a
    // batch's summary is up.
    void open(const QString& folder);

private:
    void failed(const std::function<QString()>& text);

    QStatusBar* bar;
    StatusReporter* status;
    QLabel* label = nullptr;
    QPushButton* button = nullptr;
    QMenu* menu = nullptr;
    QAction* openDownload = nullptr;
    // One for each backup folder, in the order set.
    QList<QAction*> openBackups;
    QString download;
    QStringList backups;
    // How the backups were found by the last look at these folders.
    CopyFolders found;
};
