/*
 * Carries one batch's follow-up command through a small state machine. batchStarted() resets it,
 * batchEnded() freezes the words and the limit, and verdictReached() either starts that frozen
 * copy or records that it was not run. The end comes back through the signal connected in the
 * constructor, and lines() words whatever state was reached.
 */
#include "AfterBatchCommand.h"

#include "AfterCommandWords.h"

AfterBatchCommand::AfterBatchCommand(QObject* parent)
    : QObject(parent), command(new AfterCommand(this))
{
    connect(command, &AfterCommand::ended, this, [this](const AfterCommand::Outcome& end) {
        // One still running from an earlier batch is not this batch's.
        if (state == State::Running) {
            state = State::Ended;
            outcome = end;
        }
        emit ended(end);
    });
}

void AfterBatchCommand::set(const QStringList& commandWords, int limit)
{
    words = commandWords;
    limitMs = limit;
}

void AfterBatchCommand::batchStarted()
{
    state = State::None;
}

void AfterBatchCommand::batchEnded()
{
    // With an earlier command still running the state stays as it was, so this batch gets no
    // command of its own.
    if (!words.isEmpty() && !command->running()) {
        state = State::Due;
        dueWords = words;
        dueLimitMs = limitMs;
    }
}

void AfterBatchCommand::verdictReached(bool safe, const AfterCommand::Facts& facts)
{
    if (!safe) {
        state = State::NotRun;
        return;
    }
    outcome = AfterCommand::Outcome();
    // Call only while due() holds: first() needs a non-empty list, and batchEnded() stores only
    // such lists.
    outcome.program = dueWords.first();
    // Before the start: a program that cannot be started may be said at once.
    state = State::Running;
    if (!command->start(dueWords, facts, dueLimitMs)) {
        state = State::None;
    }
}

QStringList AfterBatchCommand::lines() const
{
    switch (state) {
    case State::NotRun:
        return {AfterCommandWords::notRun()};
    case State::Running:
        return {AfterCommandWords::running(outcome.program)};
    case State::Ended:
        return AfterCommandWords::outcome(outcome);
    case State::None:
    case State::Due:
        break;
    }
    return {};
}
