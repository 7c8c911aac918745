#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>

// rclone run as a child process, one command at a time, its log read as
// JSON from standard error. Every run names the config file given (none:
// rclone's own default) and starts no remote-control server, so that no port
// is opened and nothing of the program's is written into a config. Blocks
// until the child ends: for a worker thread or a command-line program.
class Rclone
{
public:
    // The exit statuses rclone gives for a folder or file that is not there.
    static constexpr int DirectoryNotFound = 3;
    static constexpr int FileNotFound = 4;

    struct Result
    {
        bool started = false;
        // Ended by itself (not by a signal), with exitCode.
        bool exited = false;
        int exitCode = -1;
        // Standard output, unless a sink took it.
        QByteArray out;
        // Ended early because the stop callback asked for it.
        bool stopped = false;
        // The log's messages at error level, else its last lines.
        QStringList errors;
        // Every message of the log, in order.
        QStringList messages;

        bool ok() const { return started && exited && exitCode == 0; }
        bool notFound() const
        {
            return started && exited && (exitCode == DirectoryNotFound || exitCode == FileNotFound);
        }
        // What rclone said of a failure, in one line.
        QString why() const;
    };
    // Standard output as it comes, for a file read back.
    using Sink = std::function<void(const QByteArray& bytes)>;
    // The bytes a copy has moved so far, as its log reports them.
    using Moved = std::function<void(qint64 bytes)>;
    // Asked while a child runs: true ends it (terminated, then killed after
    // TerminateGraceMs) and every later run before it starts.
    using Stopped = std::function<bool()>;

    // How long a terminated child has to end before it is killed.
    static constexpr int TerminateGraceMs = 3000;

    // config: the file passed as --config (empty: none); bwlimit: passed as
    // --bwlimit to the commands that move bytes (empty: none).
    Rclone(const QString& config, const QString& bwlimit);

    // The program, as found on the PATH; empty when there is none.
    static QString program();

    // command with its flags, then the operands after "--", so that a name
    // that starts with "-" is never taken for a flag.
    // moved, when given, gets the copy's progress a few times a second.
    Result run(const QString& command, const QStringList& flags, const QStringList& operands,
               const Sink& sink = Sink(), const Moved& moved = Moved()) const;

    void setStopped(const Stopped& asked) { stopped = asked; }
    bool stopAsked() const { return stopped && stopped(); }

    // A path below a remote's: "team:" + "a/b" is "team:a/b", "team:dives" +
    // "a" is "team:dives/a", and an empty relative path is the remote's.
    static QString join(const QString& remote, const QString& relative);

private:
    QString config;
    QString bwlimit;
    Stopped stopped;
};
