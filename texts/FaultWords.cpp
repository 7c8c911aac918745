/*
 * Maps the kind of a camera fault to a clause that callers set into their own sentences, hence the
 * small first letter and no full stop.
 */
#include "FaultWords.h"

#include "CgiReply.h"

#include <QCoreApplication>

namespace {
// The window's translation context, which both front ends load.
QString tr(const char* text)
{
    return QCoreApplication::translate("MainWindow", text);
}
} // namespace

namespace FaultWords {

QString fault(const CameraFault& fault)
{
    // The kinds that break share the closing "did not answer". None is among them, so a caller has
    // to rule out success first, as CardWords::cardWideOutcome() does with ok().
    switch (fault.kind) {
    case CameraFault::None:
    case CameraFault::NoConnection:
    case CameraFault::TimedOut:
    case CameraFault::CutReply:
        break;
    case CameraFault::ErrorStatus:
        return tr("the camera answered with HTTP status %1").arg(fault.status);
    case CameraFault::UnexpectedAnswer: {
        const QString answer = CgiReply::quoted(fault.answer);
        // An empty answer gets its own wording instead of a pair of empty quotes.
        return answer.isEmpty() ? tr("the camera sent an empty answer")
                                : tr("the camera answered \"%1\"").arg(answer);
    }
    case CameraFault::NotSent:
        return tr("not sent, the camera had stopped answering");
    case CameraFault::RefusedName:
        return tr("a name the program does not send");
    }
    return tr("the camera did not answer");
}

} // namespace FaultWords
