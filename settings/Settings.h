#pragma once

#include <QMap>
#include <QString>
#include <QStringList>
#include <QVector>

class QSettings;

// The three network peers of the program, the download folders, the wait
// limit and the window's language, read from the user's INI file
// ($XDG_CONFIG_HOME/KELPY/KELPY-DownLoad.ini). A missing or malformed value
// falls back to the built-in default.
struct Settings
{
    // Built-in defaults: the addresses and ports of the vehicle network.
    static constexpr const char* DefaultCameraAddress = "192.168.1.88";
    static constexpr const char* DefaultControlAddress = "192.168.1.100";
    static constexpr const char* DefaultGroundAddress = "192.168.1.101";
    static constexpr int DefaultCameraPort = 80;
    static constexpr int DefaultControlPort = 5000;
    static constexpr int DefaultGroundPort = 5000;
    static constexpr int MinPort = 1;
    static constexpr int MaxPort = 65535;
    // How long a batch waits for a silent camera before it gives up: long
    // enough to find and reseat a cable, at most a working day.
    static constexpr int DefaultWaitMinutes = 10;
    static constexpr int MinWaitMinutes = 1;
    static constexpr int MaxWaitMinutes = 480;
    // The command run after a batch that leaves every recording of the card
    // safe: how long it may take before it is ended.
    static constexpr int DefaultAfterCommandMinutes = 10;
    static constexpr int MinAfterCommandMinutes = 1;
    static constexpr int MaxAfterCommandMinutes = 480;
    // The window's languages, as the key window/language holds them.
    static constexpr const char* English = "en";
    static constexpr const char* Chinese = "zh";

    // The INI keys.
    static constexpr const char* CameraAddressKey = "camera/address";
    static constexpr const char* CameraPortKey = "camera/port";
    static constexpr const char* ControlAddressKey = "control/address";
    static constexpr const char* ControlPortKey = "control/port";
    static constexpr const char* GroundAddressKey = "ground/address";
    static constexpr const char* GroundPortKey = "ground/port";
    static constexpr const char* FolderKey = "download/folder";
    static constexpr const char* BackupKey = "download/backup";
    static constexpr const char* WaitMinutesKey = "download/wait_minutes";
    // The pilot's name, the author of each generation (empty: none).
    static constexpr const char* AuthorKey = "download/author";
    static constexpr const char* LanguageKey = "window/language";
    static constexpr const char* AfterCommandKey = "download/after_command";
    static constexpr const char* AfterCommandLimitKey = "download/after_command_limit";
    // On: a batch of what is not safe yet starts by itself once the link is
    // up and the camera answers.
    static constexpr const char* AutoKey = "download/auto";
    // The dive folder: its template, the job codes remembered, and the one
    // chosen to be used without asking (empty: asked when the template
    // uses {job}).
    static constexpr const char* FolderTemplateKey = "download/folder_template";
    static constexpr const char* JobsKey = "download/jobs";
    static constexpr const char* JobKey = "download/job";
    // The team's storage: an rclone remote and path each dive folder is
    // archived under (empty: none), the rclone config file (empty: rclone's
    // own default) and the rate limit passed to rclone (empty: none).
    static constexpr const char* ArchiveRemoteKey = "archive/remote";
    static constexpr const char* ArchiveRcloneConfigKey = "archive/rclone_config";
    static constexpr const char* ArchiveBwlimitKey = "archive/bwlimit";
    // A recording is safe only once the remote's own history holds its copy
    // as checked, too.
    static constexpr const char* ArchiveCountsForSafeKey = "archive/counts_for_safe";

    QString cameraAddress = DefaultCameraAddress;
    int cameraPort = DefaultCameraPort;
    QString controlAddress = DefaultControlAddress;
    int controlPort = DefaultControlPort;
    QString groundAddress = DefaultGroundAddress;
    int groundPort = DefaultGroundPort;
    // Where downloads are stored, without a trailing "/": the key
    // download/folder (an absolute path, or one that starts with "~/"), by
    // default the desktop's DCIM folder; empty when there is no desktop.
    QString downloadFolder;
    // The download/folder value as written when it was ignored (not an
    // absolute path, nor one that starts with "~/"), else empty: the window
    // says so.
    QString refusedDownloadFolder;
    bool downloadFolderRefused = false;
    // Further folders that each get a copy of every recording, in the order
    // set (download/backup, each by the rules of download/folder); empty:
    // none. The INI file holds a list; one folder, as older versions wrote
    // it, is a list of one.
    QStringList backupFolders;
    // The backup folders ignored, each as written; the others are kept.
    QStringList refusedBackupFolders;
    bool backupFolderRefused = false;
    int waitMinutes = DefaultWaitMinutes;
    // download/author, trimmed; empty: no author.
    QString author;
    QString language = English;
    // The program and its arguments run after a safe offload, as written
    // (download/after_command, split by ShellWords, run without a shell);
    // empty: none. A text that does not split is refused.
    QString afterCommand;
    int afterCommandMinutes = DefaultAfterCommandMinutes;
    // afterCommand split into its words; empty when none is set.
    QStringList afterCommandWords() const;
    // download/auto: "true" or "false"; off unless set.
    bool autoOffload = false;
    // The folder each batch stores into under the download folder (and each
    // backup folder), as FolderTemplate makes it; empty: the folders
    // themselves. A refused template is left empty.
    QString folderTemplate;
    // The job codes offered before a batch, the last used first; and the
    // one remembered ("Remember this choice"), used without asking.
    QStringList jobs;
    QString job;
    // archive/remote, archive/rclone_config ("~/" taken as the home folder)
    // and archive/bwlimit, trimmed.
    QString archiveRemote;
    QString archiveRcloneConfig;
    QString archiveBwlimit;
    // archive/counts_for_safe.
    bool archiveCountsForSafe = false;

    // A value the rules refused: its key, why, and the text as written.
    struct Refusal
    {
        QString key;
        QString why;
        QString value;
    };
    using Values = QMap<QString, QString>;

    // What read() or readFile() refused in the file, each value then left
    // at its default: a program that must not run on defaults stops.
    QVector<Refusal> refusals;

    // Reads the INI file now; every call reads it anew.
    static Settings read();
    // Reads the INI file at path instead (the same keys and rules).
    static Settings readFile(const QString& path);
    // From now on read() and the first current() read the file at path
    // instead of the user's (a program's --config option); empty: the user's.
    static void useFile(const QString& path);
    // The file read() reads.
    static QString filePath();

    // A list key's text in Values: its entries one a line (a folder name
    // holds no line break that a pilot would type).
    static QString listText(const QStringList& entries);
    static QStringList listOf(const QString& text);

    // The settings that these key/value texts give, by the rules the INI
    // reader applies; every refused value is added to refused, if given.
    static Settings parse(const Values& values, QVector<Refusal>* refused = nullptr);
    // The values as the INI file holds them (parse() gives them back); a
    // folder that is not set is left out.
    Values values() const;
    // Writes these keys into the file read() reads, the others untouched;
    // false when the file cannot be written.
    static bool write(const Values& values);
    // The same on a thread of its own, in the order asked, for a caller
    // that must not wait: a write flushes the file to the disk, which takes
    // long on a busy one. Done before the program ends.
    static void writeLater(const Values& values);
    // Returns once every writeLater() is done.
    static void waitForWrites();

    // The values in force for this process: read at the first call, then
    // kept until apply(). A copy: threads take what they need when they are
    // made, and a later apply() does not change it under them.
    static Settings current();
    // From now on current() gives these values.
    static void apply(const Settings& settings);

private:
    static Settings readFrom(const QSettings& file);
    static bool writeNow(const Values& values);
};
