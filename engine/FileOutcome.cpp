/*
 * Translates what the layers of a transfer report into the reason and numbers a download ends
 * with. ofBody folds a body's read result and the part's refusal into a TransferResult; ofTransfer
 * turns such a result into an outcome, and calls local for the errno of a failed part.
 * lostTheCamera sorts the same results on its own, by whether the camera went away. No state is
 * kept between calls, so the part and the facts passed in must still describe the transfer that
 * ended.
 */
#include "FileOutcome.h"

#include "PartFile.h"

#include <QDebug>

#include <cerrno>

// Sets no result, which stays as a new FileOutcome has it. The errno goes into detail whichever
// reason is chosen: ENOSPC and EDQUOT both become DiskFull and can still be told apart.
FileOutcome FileOutcome::local(int error)
{
    FileOutcome outcome;
    outcome.detail = error;
    switch (error) {
    case ENOSPC:
    case EDQUOT:
        outcome.reason = DownloadOutcome::DiskFull;
        break;
    case EACCES:
    case EPERM:
    case EROFS:
        outcome.reason = DownloadOutcome::FolderNotWritable;
        break;
    default:
        outcome.reason = DownloadOutcome::WriteFailed;
        break;
    }
    return outcome;
}

// BadStatus and the malformed replies give false because the camera did answer. Stopped and the
// disk's errors fall to the default as well, and so would a result added later.
bool FileOutcome::lostTheCamera(TransferResult transferred)
{
    switch (transferred) {
    case TransferResult::NoSocket:
    case TransferResult::ConnectFailed:
    case TransferResult::SendFailed:
    case TransferResult::HeaderBroken:
    case TransferResult::HeaderTimedOut:
    case TransferResult::BodyCut:
    case TransferResult::BodyTimedOut:
        return true;
    default:
        return false;
    }
}

// A case that sets just a reason leaves result as constructed. The switch has no default, so a
// compiler that warns of unhandled enumerators can point out a TransferResult added without a
// case.
FileOutcome FileOutcome::ofTransfer(TransferResult transferred, const PartFile& part,
                                    const Facts& facts)
{
    FileOutcome outcome;
    switch (transferred) {
    case TransferResult::Complete:
        outcome.result = DownloadOutcome::Downloaded;
        break;
    case TransferResult::AlreadyThere:
        outcome.result = DownloadOutcome::AlreadyDownloaded;
        break;
    case TransferResult::Stopped:
        outcome.result = DownloadOutcome::Cancelled;
        break;
    case TransferResult::NameRefused:
        outcome.reason = DownloadOutcome::NameRefused;
        break;
    case TransferResult::BadStatus:
        outcome.reason = DownloadOutcome::CameraStatus;
        outcome.detail = facts.status;
        break;
    case TransferResult::HeaderTimedOut:
    case TransferResult::BodyTimedOut:
        outcome.reason = DownloadOutcome::CameraSilent;
        break;
    case TransferResult::SendFailed:
    case TransferResult::HeaderBroken:
    case TransferResult::BodyCut:
    case TransferResult::PartChanged: // the transfer asks afresh: never its end
        outcome.reason = DownloadOutcome::ConnectionLost;
        break;
    // RequestTooLong and BadAddress share this reason, yet lostTheCamera gives false for them.
    case TransferResult::RequestTooLong:
    case TransferResult::NoSocket:
    case TransferResult::BadAddress:
    case TransferResult::ConnectFailed:
        outcome.reason = DownloadOutcome::CameraUnreachable;
        break;
    // The camera answered, but not in a form to read: its fault, not a
    // lost connection.
    case TransferResult::HeaderMalformed:
    case TransferResult::BadFraming:
    case TransferResult::BodyMalformed:
        outcome.reason = DownloadOutcome::ReplyUnusable;
        outcome.detail = int(facts.unreadable);
        break;
    case TransferResult::NoFolder:
        outcome.reason = DownloadOutcome::FolderNotWritable;
        break;
    case TransferResult::NoFreeName:
        outcome.reason = DownloadOutcome::NoFreeName;
        break;
    // The order tells the two sizes apart: 1000 from the information and 900 from the reply give
    // detail 1000 and otherDetail 900.
    case TransferResult::SizesDisagree:
        outcome.reason = DownloadOutcome::SizesDisagree;
        outcome.detail = facts.size;
        outcome.otherDetail = facts.replyLength;
        break;
    case TransferResult::PastSize:
        outcome.reason = DownloadOutcome::PastSize;
        break;
    case TransferResult::WouldFillDisk:
        outcome.reason = DownloadOutcome::WouldFillDisk;
        break;
    case TransferResult::PartsBlocked:
        outcome.reason = part.obstacle() == PartFile::Obstacle::Link
                             ? DownloadOutcome::PartsFolderIsLink
                             : DownloadOutcome::PartsFolderIsFile;
        break;
    case TransferResult::NoPartFile:
    case TransferResult::WriteFailed:
    case TransferResult::StoreFailed:
        // Replaces the whole outcome, so the kept length can be added only afterwards. ENOSPC with
        // a resumable part of 1000 bytes gives DiskFull, detail ENOSPC and otherDetail 1000.
        outcome = local(part.error());
        // A full disk keeps what came in for a resume: its size is said.
        if (outcome.reason == DownloadOutcome::DiskFull && part.resumable()) {
            outcome.otherDetail = part.length();
        }
        break;
    }
    return outcome;
}

// refusal is looked at only when read is Refused; with other read results its value has no effect.
TransferResult FileOutcome::ofBody(ReadResult read, PartFile::Refusal refusal)
{
    switch (read) {
    case ReadResult::Complete:
        return TransferResult::Complete;
    // A stop wakes the reader, so this ends as Cancelled in ofTransfer and not as a failure.
    case ReadResult::Woken:
        return TransferResult::Stopped;
    case ReadResult::TimedOut:
        return TransferResult::BodyTimedOut;
    case ReadResult::Malformed:
    case ReadResult::NoStatusLine:
        // The camera sent a body that breaks its framing: it answered, so
        // this is no cut to wait out and ask again for.
        qDebug() << "DownloadFileThread body framing broken";
        return TransferResult::BodyMalformed;
    case ReadResult::PastRoom:
        // A chunk that would take the part past the recording's size fails
        // before any of it is read.
        qDebug() << "DownloadFileThread chunk past the recording's size";
        return TransferResult::PastSize;
    case ReadResult::Refused:
        switch (refusal) {
        case PartFile::Refusal::PastSize:
            qDebug() << "DownloadFileThread body goes past the recording's size";
            return TransferResult::PastSize;
        case PartFile::Refusal::NoRoom:
            qDebug() << "DownloadFileThread body of no size near the disk's reserve";
            return TransferResult::WouldFillDisk;
        // With no rule of the part behind the refusal, the write itself failed: the break leads to
        // WriteFailed below, and ofTransfer takes the errno from the part.
        case PartFile::Refusal::None:
            break;
        }
        qDebug() << "DownloadFileThread write to disk failed";
        return TransferResult::WriteFailed;
    // Every other read result counts as a cut, which ofTransfer reports as ConnectionLost and
    // lostTheCamera as a lost camera.
    default:
        return TransferResult::BodyCut;
    }
}
