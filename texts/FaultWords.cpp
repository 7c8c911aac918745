/*
 * Turns a camera fault into one translated phrase, without a capital or a full stop so that it can
 * follow a colon. fault() chooses by the kind and, where a kind has details, reads the fields that
 * belong to it: reply, status, or answer with awaited. unreadable() needs only a ReplyFault, so it
 * also works without a whole fault. Nothing is stored: the words are looked up at each call, in
 * the language loaded at that moment.
 */
#include "FaultWords.h"

#include "CgiReply.h"

#include <QCoreApplication>

namespace {
// The window's translation context, which both front ends load.
QString tr(const char* text)
{
    // Translations are filed under context and source text together; a text with no entry comes
    // back as written here.
    return QCoreApplication::translate("MainWindow", text);
}

// What rule of a reply the camera broke.
QString brokenRule(ReplyFault fault)
{
    switch (fault) {
    case ReplyFault::NoStatusLine:
        return tr("no status line");
    case ReplyFault::LongLine:
        return tr("a header line that is too long");
    case ReplyFault::LongHeader:
        return tr("a header that is too long");
    case ReplyFault::ZeroByte:
        return tr("a zero byte in the header");
    case ReplyFault::BadLength:
        return tr("a length that cannot be read");
    case ReplyFault::Lengths:
        return tr("lengths that disagree");
    case ReplyFault::BadCoding:
        return tr("a transfer coding that cannot be undone");
    case ReplyFault::BadChunkSize:
        return tr("a chunk size that cannot be read");
    case ReplyFault::BadChunkEnd:
        return tr("a chunk without its line end");
    // No broken rule gives an empty string, which unreadable() takes as the sign to leave out the
    // brackets.
    case ReplyFault::None:
        break;
    }
    return QString();
}

QString answered(const CameraFault& fault)
{
    const QString answer = CgiReply::quoted(fault.answer);
    // Tested after quoted(), so an answer that leaves nothing to show is called empty instead of
    // being printed as a bare pair of quotes.
    if (answer.isEmpty()) {
        return tr("the camera sent an empty answer");
    }
    switch (fault.awaited) {
    case CameraFault::FileCount:
        return tr("the camera answered \"%1\", which is not a file count").arg(answer);
    case CameraFault::FileList:
        return tr("the camera answered \"%1\", which is not a file list").arg(answer);
    case CameraFault::SuccessReply:
        break;
    }
    return tr("the camera answered \"%1\", which is not the success reply").arg(answer);
}
} // namespace

namespace FaultWords {

QString unreadable(ReplyFault fault)
{
    const QString rule = brokenRule(fault);
    return rule.isEmpty() ? tr("the camera's reply could not be read")
                          : tr("the camera's reply could not be read (%1)").arg(rule);
}

QString fault(const CameraFault& fault)
{
    switch (fault.kind) {
    // These kinds share the sentence after the switch: a timeout or a cut reply reads the same as
    // no connection.
    case CameraFault::None:
    case CameraFault::NoConnection:
    case CameraFault::TimedOut:
    case CameraFault::CutReply:
        break;
    case CameraFault::UnreadableReply:
        return unreadable(fault.reply);
    case CameraFault::ErrorStatus:
        return tr("the camera answered with HTTP status %1").arg(fault.status);
    case CameraFault::UnexpectedAnswer:
        return answered(fault);
    case CameraFault::NotSent:
        return tr("not sent, the camera had stopped answering");
    case CameraFault::RefusedName:
        return tr("a name the program does not send");
    }
    return tr("the camera did not answer");
}

} // namespace FaultWords
