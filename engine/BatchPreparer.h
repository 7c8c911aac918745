#pragma once

#include "BatchFile.h"
#include "CopyFolders.h"
#include "FolderSpace.h"
#include "FolderTemplate.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVector>

#include <memory>

class BatchPreparation;
class JobThread;

// What each batch's preparation is told to look at (the copy folders as set
// or fixed ones, the free space, the dive folder's template and values), and
// the preparation itself on a thread of its own, where a slow or hung disk
// holds no caller.
class BatchPreparer : public QObject
{
    Q_OBJECT

public:
    // How long stop() waits for a preparation in progress.
    static constexpr int StopWaitMs = 250;

    explicit BatchPreparer(QObject* parent = nullptr);
    // Stops a preparation in progress (see stop()).
    ~BatchPreparer() override;

    // The folders as set, looked at anew by each preparation
    // (CopyFolders::now()); useFixedFolders(): the folders start() is given.
    void setCopyFolders(const CopyFolders& asSet);
    void useFixedFolders() { lookAtSetting = false; }
    // Where the preparation learns each folder's free bytes (on its thread).
    void setFreeSpace(FolderSpace::Look look) { freeSpace = std::move(look); }
    // The dive folder's template and the values it is resolved for; empty:
    // into the folders themselves.
    void setDiveFolder(const QString& folderTemplate, const FolderTemplate::Values& values);
    const FolderTemplate::Values& diveValues() const { return values; }

    // From start() until ready() or until it is stopped or abandoned.
    bool preparing() const { return worker != nullptr; }
    // Prepares a batch of these files into these fixed folders (or the
    // folders as set); ready() once it is over.
    void start(const QStringList& folders, const QVector<BatchFile>& files);
    // Leaves the preparation's thread to end on its own (its locks go with
    // it), telling nobody.
    void abandon();
    // Asks the preparation to stop and waits StopWaitMs for it; one that
    // does not end by then (a disk that stopped answering) is abandoned.
    void stop();

signals:
    // The preparation is over: its answer, the go or the refusal.
    void ready(std::shared_ptr<BatchPreparation> job);

private:
    void onEnded(JobThread* thread, const std::shared_ptr<BatchPreparation>& job);

    CopyFolders setting;
    bool lookAtSetting = false;
    FolderSpace::Look freeSpace;
    QString diveTemplate;
    FolderTemplate::Values values;
    // The preparation's thread, while it works.
    JobThread* worker = nullptr;
};
