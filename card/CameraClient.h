#pragma once

#include "CameraFault.h"
#include "CardFileName.h"
#include "CardReply.h"
#include "CardRequestThread.h"
#include "HTTPSession.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>

// The camera's CGI interface as values: the card's recordings (count, list,
// then each listed name's information), delete one or more, delete all,
// format. The request paths and the success rules live here alone. Every
// request runs on a CardRequestThread, so the thread that owns the client
// never waits on a socket; the results come back as signals on that thread,
// each failure with its CameraFault. One job at a time.
class CameraClient : public QObject
{
    Q_OBJECT

public:
    // How long Delete All and Format wait for the camera's answer: a camera
    // may take many seconds to wipe a large card.
    static constexpr int CardWideReplyWaitMs = 60000;
    // Most recordings a listing holds; names past it are left out.
    static constexpr int ListCapacity = 9999;

    // A name the list holds that is never shown or asked for, and why.
    struct RefusedName
    {
        QByteArray name;
        CardFileName::Refusal why = CardFileName::Refusal::None;
    };

    // What the list request gave: the names that may be used, in the list's
    // order, and everything else the card holds by the count and the list.
    struct Listing
    {
        // The count the camera gave.
        int counted = 0;
        // Names that are safe and UTF-8 text, byte for byte as listed.
        QList<QByteArray> names;
        // Names on the card but never shown or asked for, in the list's order
        // (CardFileName::refusal): cut down or shown they would stand for
        // another file. Kept, so that questions about the card do not take
        // them for downloaded.
        QList<RefusedName> refused;
        // Usable names past ListCapacity: on the card, not shown.
        int pastCapacity = 0;

        // Every name the list holds.
        int listed() const { return int(names.size() + refused.size()) + pastCapacity; }
        // Recordings the count has that the list does not.
        int notListed() const { return qMax(0, counted - listed()); }
    };

    // The camera at address:port (dotted IPv4, from the settings).
    CameraClient(const QString& address, int port, QObject* parent = nullptr);
    // Cancels a running job: nothing more is reported.
    ~CameraClient() override;

    bool busy() const { return job != Job::None; }
    // The camera of the next job; ignored while one runs.
    void setCamera(const QString& address, int port);
    // The time limits of the next job's requests (the defaults until set);
    // Delete All and Format wait CardWideReplyWaitMs whatever the idle limit.
    void setLimits(const HTTPSession::Limits& limits);

    // Count, then list, then the information of each listed name, in order.
    // Reports listed() once the names are known, then infoRead() or
    // infoFailed() per name, then cardRead(); or cardRead() with the fault of
    // a count or list that failed.
    void readCard();
    // Deletes each name in turn. A failure of one goes on with the next,
    // except a camera silent for the whole time limit: the rest are not
    // sent. Reports deleted() or notDeleted() per name, then deleteEnded().
    void deleteFiles(const QList<QByteArray>& names);
    // Each reports cardWideDone() with the fault, None for the success reply.
    void deleteAll();
    void format();
    // Ends the running job at once; nothing more is reported.
    void cancel();

    // The URL of each request (for the window's tests and the tools).
    QString countUrl() const;
    QString listUrl(const QByteArray& count) const;
    QString infoUrl(const QByteArray& name) const;
    QString deleteUrl(const QByteArray& name) const;
    QString deleteAllUrl() const;
    QString formatUrl() const;

signals:
    void listed(CameraClient::Listing listing);
    void infoRead(int index, CardReply::FileInfoCells cells);
    void infoFailed(int index, CameraFault fault);
    // The end of readCard(): fault None once the card was listed.
    void cardRead(CameraFault fault);
    void deleted(int index);
    void notDeleted(int index, CameraFault fault);
    void deleteEnded();
    void cardWideDone(CameraFault fault);

private:
    enum class Job
    {
        None,
        ReadCard,
        DeleteFiles,
        CardWide,
    };

    void start(Job next);
    void finish();
    void replied(const CardRequestThread::Reply& reply);
    void countReplied(const CameraFault& fault, const QByteArray& body);
    void listReplied(const CameraFault& fault, const QByteArray& body);
    void infoReplied(int index, const CameraFault& fault, const QByteArray& body);
    void deleteReplied(int index, const CameraFault& fault);
    // Asks for the next name of the delete run, or ends it.
    void deleteNext();
    QString url(const char* pathAndQuery) const;

    QString hostText;
    HTTPSession::Limits limits;
    Job job = Job::None;
    quint64 jobNumber = 0;
    CardRequestThread* requests = nullptr;
    // The running read: its count, then how many information requests it made.
    int infoCount = 0;
    // The running delete run: its names and the next to ask for.
    QList<QByteArray> deleteNames;
    int deleteCursor = 0;
};
