#pragma once

#include "AfterCommand.h"

#include <QObject>
#include <QStringList>

// The command after a batch that leaves every recording of the card safe:
// taken as set when the batch ends (the settings may change before its
// verdict), run at the first verdict that finds the card safe, and what
// became of it, in lines for the batch's details.
class AfterBatchCommand : public QObject
{
    Q_OBJECT

public:
    explicit AfterBatchCommand(QObject* parent = nullptr);

    // Its program and arguments (empty: none) and its time limit, from the
    // next batch's end on.
    void set(const QStringList& words, int limitMs);
    // A new batch starts: nothing is due for it yet.
    void batchStarted();
    // The batch has ended: the command is due at its verdict, when one is set
    // and none still runs.
    void batchEnded();
    // Waiting for the batch's verdict.
    bool due() const { return state == State::Due; }
    // The verdict: run when safe, or said not run.
    void verdictReached(bool safe, const AfterCommand::Facts& facts);
    // What became of it after the last batch; empty when nothing is to say.
    QStringList lines() const;

signals:
    void ended(const AfterCommand::Outcome& outcome);

private:
    enum class State
    {
        None,    // no command set, or the batch is not over
        Due,     // waiting for the verdict
        NotRun,  // something of the card is not safe
        Running, // started, not ended yet
        Ended,
    };

    // The command's process is read and ended by the window's event loop,
    // which never waits for it.
    AfterCommand* command = nullptr;
    QStringList words;
    int limitMs = 0;
    QStringList dueWords;
    int dueLimitMs = 0;
    State state = State::None;
    AfterCommand::Outcome outcome;
};
