#include "CameraClient.h"

#include "CameraUrl.h"
#include "CardFileName.h"
#include "CardRequestThread.h"
#include "CgiReply.h"
#include "HTTPResponse.h"

#include <QDebug>

namespace {

// Tags of a read's first two requests and of the card-wide ones; an
// information or delete request's tag is its index.
constexpr int CountTag = -1;
constexpr int ListTag = -2;
constexpr int CardWideTag = -3;

constexpr char CountPath[] = "/cgi-bin/hi3510/getfilecount.cgi?";
constexpr char ListPath[] = "/cgi-bin/hi3510/getfilelist.cgi?&-start=1&-end=";
constexpr char InfoPath[] = "/cgi-bin/hi3510/getfileinfo.cgi?&-name=sd/DCIM/100PELAG/";
constexpr char DeletePath[] = "/cgi-bin/hi3510/deletefile.cgi?&-name=sd/DCIM/100PELAG/";
constexpr char DeleteAllPath[] = "/cgi-bin/hi3510/deleteallfiles.cgi?";
constexpr char FormatPath[] = "/cgi-bin/hi3510/sdcommand.cgi?-format&-partition=1";

// What a reply amounts to before its text is read: complete with a 2xx
// status, or why not.
CameraFault faultOf(const CardRequestThread::Reply& reply)
{
    CameraFault fault;
    if (!reply.ok) {
        switch (HTTPResponse::Failure(reply.failure)) {
        case HTTPResponse::Failure::TimedOut:
            fault.kind = CameraFault::TimedOut;
            break;
        case HTTPResponse::Failure::NoConnection:
            fault.kind = CameraFault::NoConnection;
            break;
        case HTTPResponse::Failure::Unreadable:
            fault.kind = CameraFault::UnreadableReply;
            fault.reply = ReplyFault(reply.unreadable);
            break;
        case HTTPResponse::Failure::None:
        case HTTPResponse::Failure::Broken:
            fault.kind = CameraFault::CutReply;
            break;
        }
        return fault;
    }
    if (CgiReply::kind(reply.ok, reply.status) == CgiReply::ErrorStatus) {
        fault.kind = CameraFault::ErrorStatus;
        fault.status = reply.status;
    }
    return fault;
}

CameraFault unexpected(const QByteArray& body, CameraFault::Awaited awaited)
{
    CameraFault fault;
    fault.kind = CameraFault::UnexpectedAnswer;
    fault.answer = body;
    fault.awaited = awaited;
    return fault;
}

bool anyName(const QList<CardReply::ListEntry>& entries)
{
    for (const CardReply::ListEntry& entry : entries) {
        if (entry.length > 0) {
            return true;
        }
    }
    return false;
}

} // namespace

CameraClient::CameraClient(const QString& address, int port, QObject* parent)
    : QObject(parent), hostText(QString::fromLatin1(CameraUrl::hostValue(address, port)))
{
}

void CameraClient::setCamera(const QString& address, int port)
{
    if (!busy()) {
        hostText = QString::fromLatin1(CameraUrl::hostValue(address, port));
    }
}

void CameraClient::setLimits(const HTTPSession::Limits& given)
{
    limits = given;
}

CameraClient::~CameraClient()
{
    cancel();
}

QString CameraClient::url(const char* pathAndQuery) const
{
    return QStringLiteral("http://") + hostText + QString::fromLatin1(pathAndQuery);
}

// Every text the camera sent back enters a URL only through
// CardFileName::toUrl, so no reply can add a parameter or break the request.
QString CameraClient::countUrl() const
{
    return url(CountPath);
}

QString CameraClient::listUrl(const QByteArray& count) const
{
    return url(ListPath) + QString::fromLatin1(CardFileName::toUrl(count));
}

QString CameraClient::infoUrl(const QByteArray& name) const
{
    return url(InfoPath) + QString::fromLatin1(CardFileName::toUrl(name));
}

QString CameraClient::deleteUrl(const QByteArray& name) const
{
    return url(DeletePath) + QString::fromLatin1(CardFileName::toUrl(name));
}

QString CameraClient::deleteAllUrl() const
{
    return url(DeleteAllPath);
}

QString CameraClient::formatUrl() const
{
    return url(FormatPath);
}

void CameraClient::start(Job next)
{
    cancel();
    job = next;
    requests = new CardRequestThread(limits, this);
    // A reply already queued when its job was cancelled belongs to no job:
    // the job's number tells it from the replies of the next one.
    const quint64 number = ++jobNumber;
    connect(requests, &CardRequestThread::replyReady, this, [this, number] {
        CardRequestThread::Reply reply;
        while (number == jobNumber && requests != nullptr && requests->takeReply(reply)) {
            replied(reply);
        }
    });
    requests->start();
}

void CameraClient::finish()
{
    // Idle now: its destructor ends the thread at once.
    delete requests;
    requests = nullptr;
    job = Job::None;
}

void CameraClient::cancel()
{
    if (requests != nullptr) {
        finish();
    }
    job = Job::None;
    ++jobNumber;
}

void CameraClient::readCard()
{
    start(Job::ReadCard);
    infoCount = 0;
    requests->get(CountTag, countUrl());
}

void CameraClient::deleteFiles(const QList<QByteArray>& names)
{
    start(Job::DeleteFiles);
    deleteNames = names;
    deleteCursor = 0;
    deleteNext();
}

void CameraClient::deleteAll()
{
    start(Job::CardWide);
    requests->get(CardWideTag, deleteAllUrl(), CardWideReplyWaitMs);
}

void CameraClient::format()
{
    start(Job::CardWide);
    requests->get(CardWideTag, formatUrl(), CardWideReplyWaitMs);
}

void CameraClient::replied(const CardRequestThread::Reply& reply)
{
    const CameraFault fault = faultOf(reply);
    const int tag = reply.tag;
    const QByteArray& body = reply.body;
    switch (job) {
    case Job::None:
        return;
    case Job::ReadCard:
        if (tag == CountTag) {
            countReplied(fault, body);
        } else if (tag == ListTag) {
            listReplied(fault, body);
        } else {
            infoReplied(tag, fault, body);
        }
        return;
    case Job::DeleteFiles:
        if (tag == deleteCursor) {
            deleteReplied(tag, fault);
        }
        return;
    case Job::CardWide: {
        // Only the exact success reply counts: anything else leaves the card
        // as the caller last knew it.
        CameraFault result = fault;
        if (result.ok() && !CgiReply::isSuccess(body)) {
            result = unexpected(body, CameraFault::SuccessReply);
        }
        finish();
        emit cardWideDone(result);
        return;
    }
    }
}

// A count reply without a count value (such as "Error") is no count.
void CameraClient::countReplied(const CameraFault& fault, const QByteArray& body)
{
    const CardReply::Count count = CardReply::count(body.constData());
    CameraFault result = fault;
    if (result.ok() && count.text.isEmpty()) {
        result = unexpected(body, CameraFault::FileCount);
    }
    if (!result.ok()) {
        finish();
        emit cardRead(result);
        return;
    }
    infoCount = count.value;
    requests->get(ListTag, listUrl(count.text));
}

// A list reply without a name, and not the empty list's CR, is no list.
void CameraClient::listReplied(const CameraFault& fault, const QByteArray& body)
{
    const QList<CardReply::ListEntry> entries = CardReply::listEntries(body.constData());
    CameraFault result = fault;
    if (result.ok() && !body.startsWith('\r') && !anyName(entries)) {
        result = unexpected(body, CameraFault::FileList);
    }
    if (!result.ok()) {
        finish();
        emit cardRead(result);
        return;
    }
    Listing listing;
    listing.counted = infoCount;
    for (const CardReply::ListEntry& entry : entries) {
        // No name at all is no recording the list shows; the count says
        // whether one is missing.
        if (entry.length == 0) {
            qDebug() << "card list entry without a name";
            continue;
        }
        const CardFileName::Refusal why = CardFileName::refusal(entry.name);
        if (why == CardFileName::Refusal::None) {
            if (listing.names.size() < ListCapacity) {
                listing.names << entry.name;
            } else {
                ++listing.pastCapacity;
            }
            continue;
        }
        // Refused whole: cut down, it could name another file; in a path or
        // a request it could leave the folder; shown, a name that is not
        // text would stand for other names too (every invalid byte becomes
        // U+FFFD), and a request made from the shown text would reach
        // another recording.
        qDebug() << "card file name refused:" << int(why)
                 << entry.name.left(CardFileName::MaxLength).toHex();
        listing.refused << RefusedName{entry.name, why};
    }
    if (listing.pastCapacity > 0) {
        qDebug() << "card lists more than" << ListCapacity << "files; the rest are not shown";
    }
    // Information for the listed names only, in order, at most as many as counted.
    infoCount = qMin(infoCount, int(listing.names.size()));
    emit listed(listing);
    if (infoCount <= 0) {
        finish();
        emit cardRead(CameraFault());
        return;
    }
    for (int index = 0; index < infoCount; ++index) {
        requests->get(index, infoUrl(listing.names.at(index)));
    }
}

void CameraClient::infoReplied(int index, const CameraFault& fault, const QByteArray& body)
{
    if (fault.ok()) {
        emit infoRead(index, CardReply::fileInfoCells(body.constData()));
    } else {
        emit infoFailed(index, fault);
    }
    if (index + 1 >= infoCount) {
        finish();
        emit cardRead(CameraFault());
    }
}

void CameraClient::deleteNext()
{
    while (deleteCursor < deleteNames.size()) {
        const QByteArray& name = deleteNames.at(deleteCursor);
        if (CardFileName::isSafe(name)) {
            requests->get(deleteCursor, deleteUrl(name));
            return;
        }
        qDebug() << "card file name refused:" << name;
        CameraFault refused;
        refused.kind = CameraFault::RefusedName;
        emit notDeleted(deleteCursor, refused);
        ++deleteCursor;
    }
    finish();
    emit deleteEnded();
}

// A delete counts by its request: any complete 2xx reply, whatever its body.
void CameraClient::deleteReplied(int index, const CameraFault& fault)
{
    if (fault.ok()) {
        emit deleted(index);
    } else {
        emit notDeleted(index, fault);
        // A camera that said nothing for the whole time limit would make each
        // of the rest wait as long for nothing: they are not sent. Any other
        // failure concerns this file alone.
        if (fault.kind == CameraFault::TimedOut) {
            CameraFault notSent;
            notSent.kind = CameraFault::NotSent;
            for (int i = index + 1; i < deleteNames.size(); ++i) {
                emit notDeleted(i, notSent);
            }
            finish();
            emit deleteEnded();
            return;
        }
    }
    ++deleteCursor;
    deleteNext();
}
