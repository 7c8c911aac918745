#pragma once

#include <QByteArray>
#include <QObject>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

class QProcess;
class QTimer;

// The pilot's own program, run after a batch that leaves every recording of
// the card safe (the key download/after_command): started without a shell,
// in a process group of its own, with what the batch did in its environment
// and never a card's name. It runs beside the caller's event loop (nothing
// waits for it), its output is read as it comes and only its end kept, and
// it is ended, its whole group with it, when it runs past its time limit.
class AfterCommand : public QObject
{
    Q_OBJECT

public:
    // What the command is told, each in a variable of its environment.
    struct Facts
    {
        // The batch's report (KELPY_REPORT); empty when there is none.
        QString report;
        // The folders the copies went to (KELPY_FOLDERS, one a line: a
        // folder's name never holds a line break).
        QStringList folders;
        // The recordings on the card, every one of them safe (KELPY_RECORDINGS).
        int recordings = 0;
    };

    enum class End
    {
        Exited,     // it ended by itself: exitCode says how
        Crashed,    // a signal ended it, not this class
        TimedOut,   // ended at its time limit
        Stopped,    // ended by stop()
        NotStarted, // it could not be started: error says why
    };

    struct Outcome
    {
        // The program as set (its first word).
        QString program;
        End end = End::NotStarted;
        int exitCode = 0;
        int limitMs = 0;
        QString error;
        // Its last lines of output (standard output and error as they came),
        // at most KeptLines, from at most KeptBytes.
        QStringList lastLines;
    };

    static constexpr const char* ReportVariable = "KELPY_REPORT";
    static constexpr const char* FoldersVariable = "KELPY_FOLDERS";
    static constexpr const char* RecordingsVariable = "KELPY_RECORDINGS";
    static constexpr const char* SafeVariable = "KELPY_SAFE";
    // The end of the output kept: a chatty command is read to its end, never
    // held up, and never fills the memory.
    static constexpr int KeptLines = 20;
    static constexpr int KeptBytes = 8 * 1024;
    // After the polite request to end (SIGTERM to its group), how long it has
    // before it is killed.
    static constexpr int GraceMs = 5000;
    // The destructor's own, shorter grace: the program is closing.
    static constexpr int ClosingGraceMs = 500;

    explicit AfterCommand(QObject* parent = nullptr);
    // Ends a command still running, its group with it.
    ~AfterCommand() override;

    // Starts words (the program, then its arguments) with facts and a time
    // limit; false, and nothing started, while one still runs or when words
    // is empty. The end, a start that fails included, is said by ended().
    bool start(const QStringList& words, const Facts& facts, int limitMs);
    bool running() const;
    // Ends the command now as at its time limit (SIGTERM, then SIGKILL after
    // GraceMs); ended() follows.
    void stop();

    // The environment the command gets: this process's with the facts.
    static QProcessEnvironment environment(const Facts& facts);

signals:
    void ended(const AfterCommand::Outcome& outcome);

private:
    void take();
    void finish(End end);
    void endGroup(End why);
    void signalGroup(int number);
    QStringList lastLines() const;

    QProcess* process = nullptr;
    QTimer* limit = nullptr;
    QTimer* grace = nullptr;
    Outcome outcome;
    // The end of the output so far, and whether anything before it was dropped.
    QByteArray tail;
    bool cut = false;
    // Set when this class ended it: the reason ended() gives.
    End endedBy = End::Exited;
    bool ending = false;
    qint64 group = 0;
};

Q_DECLARE_METATYPE(AfterCommand::Outcome)
