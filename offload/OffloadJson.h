#pragma once

#include "BatchOutcome.h"
#include "CameraFault.h"
#include "CardCensus.h"
#include "CardReply.h"
#include "CopyFolders.h"
#include "ManifestCheck.h"
#include "ManifestSafety.h"
#include "ManifestVerify.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>

// The pieces of kelpy-offload's --json documents (the README's "JSON for
// scripts" lists every field). Each outcome carries a stable machine value
// ("reason") beside the sentence a person reads ("reasonText", in the
// language in force), so that a script never parses the words.
namespace OffloadJson {

// A text, or null when it is empty.
QJsonValue textOrNull(const QString& text);
// A count of bytes, or null when it is not known (below 0).
QJsonValue bytesOrNull(qint64 bytes);

// The machine values: DownloadOutcome::Result ("downloaded", ..., and
// "notStarted" for BatchOutcome::Pending), DownloadOutcome::Reason (null for
// NoReason), CameraFault::Kind (null for None), ManifestCheck::Result, and the
// group verify's summary counts a check's result in.
QString resultName(int result);
QJsonValue reasonName(int reason);
QJsonValue faultName(CameraFault::Kind kind);
QString checkName(ManifestCheck::Result result);
QString checkGroup(ManifestCheck::Result result);

// The backup folders as set and how each was found: "folder" (as set, ending
// in "/"), "state" ("apart", "oneDisk", "absent", "sameFolder"), "like" (the
// folder it shares a disk with or is, else null) and "reasonText" (null when
// there is nothing to say).
QJsonArray backups(const CopyFolders& folders);

// The card's figures, as the card-wide questions count them; each null when
// the card was not read.
void insertFigures(QJsonObject& document, const CardCensus& card);
void insertNoFigures(QJsonObject& document);

// A recording of the card, as list gives it: name, date, size, duration,
// downloaded, safe by the rule, and each folder that holds its verified copy
// ({folder, file, xxh64}).
QJsonObject recording(const QString& name, const CardReply::FileInfoCells& info, bool described,
                      bool downloaded, const ManifestSafety& safety, const QStringList& folders);

// Why a camera request did not do its work: reason (the fault's kind),
// httpStatus (ErrorStatus, else null) and reasonText; inserted into object.
void insertFault(QJsonObject& object, const CameraFault& fault, const QString& text);

// One file of a download batch. size and recorded: the camera's; safety: the
// folders' manifests as read after the batch; folders: the batch's folders,
// in the order of the outcome's bits.
QJsonObject outcome(const BatchOutcome& outcome, qint64 size, const QDateTime& recorded,
                    const ManifestSafety& safety, const QStringList& folders);

// One recorded file of a folder read again, and a file no generation
// records. renamedTo: the unrecorded file that is likely this one renamed.
QJsonObject check(const QString& folder, const ManifestCheck& check, const QString& renamedTo);
QJsonObject unrecorded(const QString& folder, const ManifestVerify::Unrecorded& file);

} // namespace OffloadJson
