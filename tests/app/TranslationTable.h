/*
 * Pairs the English texts a window shows with their Chinese forms, so that a test can name a text
 * by a number and ask for either language. The data sits in two function-local tables, one for the
 * program's own texts and one for the standard buttons. The lookups by number and by source text
 * walk the first table from its start and never touch the second. Texts come back as templates
 * with their %1 markers unfilled, and filling them is left to the caller. A failed lookup raises
 * no error: it yields a row numbered 0, or the number 0.
 */
#pragma once

#include <QString>
#include <QVector>

// The window's language table, written out independently of the .ts files so
// that the tests catch a wrong or missing text in either of them.
namespace TranslationTable {

// One text in both languages. It is a plain aggregate, and the tables fill it by position as
// number, source, chinese, so the order of the members is part of the format: the two texts have
// the same type, and swapping them would still compile while turning the languages round. The row
// owns nothing. Its pointers refer to string literals, which live as long as the program, so
// copying a row copies two pointers and leaves nothing to free.
struct Row
{
    // The key that row() searches for, not a position: row 48 sits at index 46, because 47 is
    // unused and indexes start at 0. Nothing checks that a number is used once. With a duplicate,
    // row() would find the earlier entry and the later one could not be reached by its number.
    // Keep 0 out of the tables, since the lookups use it to mean that nothing was found. The
    // button table counts from 1 on its own, so a number has a meaning only together with its
    // table.
    int number;
    // The English text as UTF-8 bytes, with markers such as %1 left in place. It also serves as
    // the key for numberOf(), which wants an exact match, so a changed capital, space or full stop
    // makes a different text: "downloaded" is row 115 and "Downloaded" is row 122. Some texts are
    // not pure ASCII, for example the ellipsis that ends row 31, so read the field through
    // source() rather than as Latin-1.
    const char* source;
    // The Chinese text, also UTF-8. Its markers may stand in another order than in the source,
    // because QString::arg() goes by a marker's number and not by its place. Row 24 filled with 8
    // and then 10 reads "Listed 8 of the 10 recordings" in English, while the Chinese names the 10
    // first and the 8 after it. When editing a row, keep each marker's number tied to the same
    // value in both texts, or the counts swap without any error.
    const char* chinese;
};

// Rows 1 to 19 are the captions, 20 to 22 the link state and the download's
// caption, 23 is the form's title, and rows from 24 on are the texts of the
// status bar and the message boxes, with the pieces they are made of, then
// the Cancel button and the download's progress, summary and reason texts;
// from 114 on the folder lock's refusal and the texts of kelpy-offload; from
// 154 on the card questions by safe copies, the manifest's checks and verify's
// usage lines; from 179 on the folder display and the settings dialog; from
// 205 on the verified copies and the rows' safe marks; from 211 on the
// waiting batch; from 217 on what stands in a manifest's place (a link, not
// a regular file or folder, too large); from 223 on the backup folder that
// gets no copy of its own; from 226 on the recordings a card-wide question
// finds left out of the rows; from 239 on a kept part that no longer matched;
// from 300 on the batch that prepares off the window's thread; from 340 on
// verify's other hash formats and the files no generation records;
// from 360 on kelpy-offload's own words for a terminal (a delete question by
// name, the lock's folder, a settings file it cannot use, --to, the signals);
// from 380 on the camera's replies that cannot be read, the answers quoted
// byte for byte, and the history's problems in words; from 410 on the verdict
// a batch's summary starts with; from 420 on the copies a batch stores in the
// backup folder alone and the recorded copies it finds changed on the disk;
// from 440 on the --json option; from 460 on several backup folders (each
// counted by its disk, the dialog's rows). Numbers may leave gaps: a row is found by
// its number.
inline const QVector<Row>& rows()
{
    // Built once, on the first call, and constant from then on; C++ makes that first
    // initialisation safe even if two threads call together. A new row may go anywhere as far as
    // row() is concerned, since it compares numbers, but it needs a number no other row has. Long
    // texts are split into adjacent literals that the compiler joins with nothing between them, so
    // a space at the break has to be written inside one of the pieces, as in row 146, where "4 not
    // " is followed by "safe.".
    static const QVector<Row> table = {
        {1, "language:", "语言："},
        {2, "HardwareType:", "硬件类型："},
        {3, "HardwareVersion:", "硬件版本："},
        {4, "SoftwareVersion:", "软件版本："},
        {5, "ProtocolVersion:", "协议版本："},
        {6, "BootloaderVersion:", "Bootloader版本："},
        {7, "Link Device", "连接设备"},
        {8, "Browse Files in Card", "浏览相机卡内文件"},
        {9, "Download File", "下载选中文件"},
        {10, "Delete File", "删除选中文件"},
        {11, "Delete All Files", "删除卡内所有文件"},
        {12, "Format Card", "格式化卡"},
        {13, "Select All", "全选"},
        {14, "File Operate", "文件操作"},
        {15, "Version Information", "版本信息"},
        {16, "Name", "名称"},
        {17, "Date", "日期"},
        {18, "Size", "大小"},
        {19, "Duration", "时长"},
        {20, "Link Success!", "连接成功！"},
        {21, "Link Fail!", "连接失败！"},
        {22, "Download Progress:", "下载进度："},
        {23, "MainWindow", "口"},
        {24, "Listed %1 of the %2 recordings the camera counts.",
         "相机记录了 %2 个文件，只列出了 %1 个。"},
        {25, "The card holds no recordings.", "卡内没有文件。"},
        {26, "1 recording on the card.", "卡内有 1 个文件。"},
        {27, "%1 recordings on the card.", "卡内有 %1 个文件。"},
        {28, "%1 %2", "%1%2"},
        {29, "The camera gave no details for 1 recording.", "相机未提供 1 个文件的信息。"},
        {30, "The camera gave no details for %1 recordings.", "相机未提供 %1 个文件的信息。"},
        {31, "Reading the card…", "正在读取相机卡…"},
        {32, "The card was not read: %1.", "未能读取相机卡：%1。"},
        {33, "verified in the download folder", "已在下载文件夹中校验"},
        {34, "verified in %1 folders", "已在 %1 个文件夹中校验"},
        {35, "Its one recording is safe: %1.", "卡内唯一的文件已安全保存：%1。"},
        {36, "Its one recording is not safe yet: %1.", "卡内唯一的文件尚未安全保存：%1。"},
        {37, "All %1 recordings are safe: %2.", "卡内 %1 个文件均已安全保存：%2。"},
        {38, "1 of its %1 recordings is not safe yet: %2.",
         "卡内 %1 个文件中有 1 个尚未安全保存：%2。"},
        {39, "%1 of its %2 recordings are not safe yet: %3.",
         "卡内 %2 个文件中有 %1 个尚未安全保存：%3。"},
        {40, "It is safe: %1.", "该文件已安全保存：%1。"},
        {41, "It is not safe yet.", "该文件尚未安全保存。"},
        {42, "All of them are safe: %1.", "这些文件均已安全保存：%1。"},
        {43, "1 of them is not safe yet: %1.", "其中 1 个尚未安全保存：%1。"},
        {44, "%1 of them are not safe yet: %2.", "其中 %1 个尚未安全保存：%2。"},
        {45, "the camera answered with HTTP status %1", "相机返回 HTTP 状态 %1"},
        {46, "the camera sent an empty answer", "相机返回了空应答"},
        {48, "not sent, the camera had stopped answering", "未发送，相机已停止应答"},
        {49, "a name the program does not send", "程序不发送此文件名"},
        {50, "the camera did not answer", "相机无应答"},
        {51, "Not linked to the vehicle: click Link Device first.",
         "未连接设备：请先单击“连接设备”。"},
        {52, "No recording selected: select the rows to delete first.",
         "未选择文件：请先选择要删除的行。"},
        {53, "Delete the selected recording?", "删除选中的文件？"},
        {54, "Delete the %1 selected recordings?", "删除选中的 %1 个文件？"},
        {55, "Deleting recording %1 of %2…", "正在删除第 %1 个文件（共 %2 个）…"},
        {56, "Deleted 1 recording.", "已删除 1 个文件。"},
        {57, "Deleted %1 recordings.", "已删除 %1 个文件。"},
        {58, "%1 was not deleted: %2.", "%1 未删除：%2。"},
        {59, "%1 (%2)", "%1（%2）"},
        {60, ", ", "、"},
        {61, "%1 and %2 more", "%1等，另有 %2 个"},
        {62, "Deleted %1 of %2 recordings. Not deleted: %3.",
         "已删除 %1 个文件（共 %2 个）。未删除：%3。"},
        {63, "Delete all files on the card?", "删除卡内所有文件？"},
        {64, "Deleting all files on the card…", "正在删除卡内所有文件…"},
        {65, "Format the card?", "格式化卡？"},
        {66, "Formatting the card…", "正在格式化卡…"},
        {67, "The card has been formatted.", "格式化卡成功"},
        {68, "All files on the card have been deleted.", "已删除卡内所有文件"},
        {69, "Message", "单击消息"},
        {70, "The card was not formatted: %1.", "卡未格式化：%1。"},
        {71, "The files on the card were not deleted: %1.", "卡内文件未删除：%1。"},
        {72, "No recording selected: select the rows to download first.",
         "未选择文件：请先选择要下载的行。"},
        {73, "The ground host %1 refused the connection.", "地面主机 %1 拒绝连接。"},
        {74, "The control host %1 refused the connection.", "控制主机 %1 拒绝连接。"},
        {75, "The ground host %1 did not answer within %2 s.", "地面主机 %1 在 %2 秒内无应答。"},
        {76, "The control host %1 did not answer within %2 s.", "控制主机 %1 在 %2 秒内无应答。"},
        {77, "The ground host %1 cannot be reached.", "无法连接地面主机 %1。"},
        {78, "The control host %1 cannot be reached.", "无法连接控制主机 %1。"},
        {79, "Linked to the vehicle.", "已连接设备。"},
        {80, "The link to the control host %1 was lost; reconnecting…",
         "与控制主机 %1 的连接已断开，正在重新连接…"},
        {81, "Cancel", "取消"},
        {82, "Cancelling: %1", "正在取消：%1"},
        {83, "file %1 of %2", "第 %1 个，共 %2 个"},
        {84, "%1 of %2", "%1 / %2"},
        {85, "%1/s", "%1/秒"},
        {86, "%1 left", "剩余 %1"},
        {87, "%1 s", "%1 秒"},
        {88, "%1 min %2 s", "%1 分 %2 秒"},
        {89, "%1 h %2 min", "%1 小时 %2 分"},
        {90, "Downloaded %1 of %2", "已下载 %1 个（共 %2 个）"},
        {91, "%1 already downloaded", "%1 个此前已下载"},
        {92, "%1 stored under a new name: %2", "%1 个以新名称保存：%2"},
        {93, "%1 failed: %2", "%1 个失败：%2"},
        {94, "cancelled: %1 not downloaded", "已取消：%1 个未下载"},
        {95, "and %1 more", "另有 %1 个"},
        {96, "Download failed: %1", "下载失败：%1"},
        {97, "the camera answered %1", "相机应答 %1"},
        {98, "the camera stopped sending", "相机停止发送数据"},
        {99, "the connection was lost", "连接已断开"},
        {100, "the camera could not be reached", "无法连接相机"},
        {101, "the camera's reply could not be read", "无法读取相机的应答"},
        {102, "the disk is full", "磁盘已满"},
        {103, "the folder cannot be written", "文件夹无法写入"},
        {104, "the name is not allowed", "文件名不允许"},
        {105, "the file could not be written (error %1)", "文件无法写入（错误 %1）"},
        {106, "no free name is left in the folder", "文件夹中已没有可用的文件名"},
        {107, "the camera's sizes for this recording disagree: %1 and %2",
         "相机给出的该文件大小不一致：%1 和 %2"},
        {108, "the camera sent more than the recording's size", "相机发送的数据超出了文件大小"},
        {109, "the camera's reply has no size and would fill the disk",
         "相机的应答没有给出大小，会占满磁盘"},
        {110, "a file named .partial in the download folder stands where the part files go",
         "下载文件夹中名为 .partial 的文件占用了存放未完成文件的位置"},
        {111, "a link named .partial in the download folder stands where the part files go",
         "下载文件夹中名为 .partial 的链接占用了存放未完成文件的位置"},
        {112, "1 recording is not listed: its name is not valid UTF-8 text.",
         "有 1 个文件未列出：其文件名不是有效的 UTF-8 文本。"},
        {113, "%1 recordings are not listed: their names are not valid UTF-8 text.",
         "有 %1 个文件未列出：其文件名不是有效的 UTF-8 文本。"},
        {114, "another copy of the program is downloading into this folder",
         "另一个程序副本正在向此文件夹下载"},
        {115, "downloaded", "已下载"},
        {116, "stored as %1", "已存为 %1"},
        {117, "already downloaded", "此前已下载"},
        {118, "failed: %1", "失败：%1"},
        {119, "cancelled", "已取消"},
        {120, "not started", "未开始"},
        {121, "%1: %2", "%1：%2"},
        {122, "Downloaded", "已下载"},
        {123, "yes", "是"},
        {124, "no", "否"},
        {125, "Nothing was sent to the camera: add --yes to go ahead.",
         "未向相机发送任何请求：加上 --yes 才会执行。"},
        {126, "unknown command: %1", "未知命令：%1"},
        {127, "unknown option: %1", "未知选项：%1"},
        {128, "%1 needs a value", "%1 需要一个值"},
        {129, "not on the card: %1", "卡上没有此文件：%1"},
        {130, "unexpected argument: %1", "多余的参数：%1"},
        {131, "nothing to download: give --all or the names of recordings",
         "没有要下载的文件：请给出 --all 或文件名"},
        {132, "--all and names cannot be given together", "--all 与文件名不能同时给出"},
        {133, "delete needs the names of recordings", "delete 需要给出文件名"},
        {134, "not an absolute folder: %1", "不是绝对路径的文件夹：%1"},
        {135, "Usage:", "用法："},
        {136, "Commands:", "命令："},
        {137, "the card's recordings, and whether each is downloaded",
         "卡上的文件，以及每个是否已下载"},
        {138, "fetch recordings into the download folder", "把文件下载到下载文件夹"},
        {139, "delete these recordings from the card", "从卡上删除这些文件"},
        {140, "delete every recording on the card", "删除卡上的所有文件"},
        {141, "format the card", "格式化存储卡"},
        {142, "Options:", "选项："},
        {143, "read the settings from FILE", "从 FILE 读取设置"},
        {144, "show this text", "显示本说明"},
        {145, "show the version", "显示版本"},
        {146,
         "Exit status: 0 all stored, 1 some file not stored, 2 usage error, 3 camera silent, 4 not "
         "safe.",
         "退出状态：0 全部已保存，1 有文件未保存，2 用法错误，3 相机没有应答，4 "
         "有文件尚未安全保存。"},
        {147, "The download needs %1, %2 free in %3: nothing was fetched.",
         "下载需要 %1，%3 中只有 %2 可用：未下载任何文件。"},
        {148, "Quit", "退出"},
        {149,
         "A download is running. Stop it and quit? What is downloaded stays, and the rest resumes "
         "next time.",
         "正在下载。停止下载并退出吗？已下载的文件会保留，其余的下次继续下载。"},
        {150, "The download folder setting %1 is not a full path: using %2.",
         "下载文件夹设置 %1 不是完整路径：改用 %2。"},
        {151, "Details", "详情"},
        {152, "Copy", "复制"},
        {153, "the disk is full; a part of %1 is kept to resume",
         "磁盘已满；已保留 %1 的未完成部分，下次继续下载"},
        {154, "%1 of its %2 recordings are not safe yet.",
         "卡内 %2 个文件中有 %1 个尚未安全保存。"},
        {155, "Delete all files anyway?", "仍要删除卡内所有文件吗？"},
        {156, "Format anyway?", "仍要格式化卡吗？"},
        {157,
         "Nothing was sent to the camera: a recording is not safe yet; add --force to go ahead "
         "anyway.",
         "未向相机发送任何请求：有文件尚未安全保存；加上 --force 才会继续执行。"},
        {158, "with --yes: also while a recording is not safe yet",
         "与 --yes 一起：有文件尚未安全保存时也执行"},
        {159, "ok", "正常"},
        {160, "differs: %1 bytes where the manifest records %2",
         "不一致：大小为 %1 字节，清单记录的是 %2"},
        {161, "differs: XXH64 %1 where the manifest records %2",
         "不一致：XXH64 为 %1，清单记录的是 %2"},
        {162, "missing", "缺失"},
        {163, "cannot be read (error %1)", "无法读取（错误 %1）"},
        {164, "not checked: the manifest records no XXH64", "未校验：清单没有记录 XXH64"},
        {165, "%1 of %2 recorded files match", "清单记录的 %2 个文件中有 %1 个一致"},
        {166, "%1 different", "%1 个不一致"},
        {167, "%1 missing", "%1 个缺失"},
        {168, "%1 unreadable", "%1 个无法读取"},
        {169, "%1 not checked", "%1 个未校验"},
        {170, "There is no manifest in %1: nothing to verify.",
         "%1 中没有清单：没有可校验的内容。"},
        {171, "The manifest in %1 cannot be read: %2", "%1 中的清单无法读取：%2"},
        {173, "%1 is not a valid manifest file (line %2)", "%1 不是有效的清单文件（第 %2 行）"},
        {174, "%1 is missing", "缺少 %1"},
        {175, "%1 does not match its C4 ID in the chain", "%1 与链文件中记录的 C4 ID 不符"},
        {176, "%1 names a path outside the folder: %2", "%1 指向文件夹以外的路径：%2"},
        {177, "check the folder's files against its manifest", "按清单校验文件夹中的文件"},
        {178,
         "Exit status of verify: 0 every file matches, 1 some file does not, 5 no readable "
         "manifest.",
         "verify 的退出状态：0 所有文件一致，1 有文件不一致，5 没有可读取的清单。"},
        {179, "Open folder", "打开文件夹"},
        {180, "Download folder: %1", "下载文件夹：%1"},
        {181, "Backup folder: %1", "备份文件夹：%1"},
        {182, "No download folder: choose one in Settings.",
         "没有下载文件夹：请在“设置”中选择一个。"},
        {183, "Folder: %1", "文件夹：%1"},
        {184, "Folders: %1, backup %2", "文件夹：%1，备份 %2"},
        {185, "The folder %1 cannot be opened.", "无法打开文件夹 %1。"},
        {186, "Settings", "设置"},
        {187, "The backup folder setting %1 is not a full path: no backup copy is made.",
         "备份文件夹设置 %1 不是完整路径：不做备份。"},
        {188, "Camera address:", "相机地址："},
        {189, "Camera port:", "相机端口："},
        {190, "Control host address:", "控制主机地址："},
        {191, "Control host port:", "控制主机端口："},
        {192, "Ground host address:", "地面主机地址："},
        {193, "Ground host port:", "地面主机端口："},
        {194, "Download folder:", "下载文件夹："},
        {195, "Backup folder (empty: none):", "备份文件夹（留空：不备份）："},
        {196, "Wait for a silent camera (minutes):", "等待无响应相机（分钟）："},
        {197, "%1 must be an IPv4 address: four numbers from 0 to 255.",
         "%1 必须是 IPv4 地址：四个 0 到 255 的数字。"},
        {198, "%1 must be a port from %2 to %3.", "%1 必须是 %2 到 %3 之间的端口。"},
        {199, "%1 must be a whole number from %2 to %3.", "%1 必须是 %2 到 %3 之间的整数。"},
        {200, "%1 must be a full path, starting with / or ~/.",
         "%1 必须是以 / 或 ~/ 开头的完整路径。"},
        {201, "Choose…", "选择…"},
        {202, "Save", "保存"},
        {203, "The settings could not be written to %1.", "无法将设置写入 %1。"},
        {204, "Settings saved in %1. New addresses are used from the next Link Device click.",
         "设置已保存到 %1。新地址在下次单击“连接设备”时生效。"},
        {205, "the copy on the disk differs from what the camera sent (disk fault?)",
         "磁盘上的副本与相机发送的数据不一致（磁盘故障？）"},
        {206, "the backup folder cannot be written", "无法写入备份文件夹"},
        {207,
         "The backup folder %1 is on the download folder's disk: 2 copies on one disk count as "
         "one.",
         "备份文件夹 %1 与下载文件夹在同一块磁盘上：同一磁盘上的 2 份副本只算一份。"},
        {208, "Safe: %1", "安全：%1"},
        {209, "Downloaded, not verified in every folder", "已下载，尚未在每个文件夹中校验"},
        {210, "Not downloaded", "未下载"},
        {211, "Waiting for the camera… (no data for %1)", "正在等待相机…（已 %1 无数据）"},
        {212, "the camera did not come back within %1", "相机在 %1 内未恢复"},
        {213, "%1 already there (checked)", "%1 个此前已在（已比对）"},
        {214, "already there (checked)", "此前已在（已比对）"},
        {215, "The manifest in %1 cannot be read (%2): the batch goes on without one there.",
         "%1 中的清单无法读取（%2）：本批次在该处不写清单，继续进行。"},
        {217, "%1 is a link", "%1 是一个链接"},
        {218, "%1 is not a regular file", "%1 不是普通文件"},
        {219, "%1 is not a folder", "%1 不是文件夹"},
        {220, "%1 is too large (over %2 MiB)", "%1 过大（超过 %2 MiB）"},
        {221, "not a regular file", "不是普通文件"},
        {222, "a link", "是一个链接"},
        {223, "The backup folder is not there: %1 (is the drive plugged in?)",
         "备份文件夹不在：%1（驱动器是否已插入？）"},
        {224, "There is one copy: the backup folder is the download folder (%1).",
         "只有一份副本：备份文件夹就是下载文件夹（%1）。"},
        {225, "verified in the download folder and its backup (2 copies on one disk count as one)",
         "已在下载文件夹及其备份中校验（同一磁盘上的 2 份副本只算一份）"},
        {226, "Its one recording is not safe yet.", "卡内唯一的文件尚未安全保存。"},
        {227, "1 of its %1 recordings is not safe yet.", "卡内 %1 个文件中有 1 个尚未安全保存。"},
        {228, "1 recording cannot be downloaded: its name is longer than %1 bytes.",
         "有 1 个文件无法下载：其文件名超过 %1 字节。"},
        {229, "%1 recordings cannot be downloaded: their names are longer than %2 bytes.",
         "有 %1 个文件无法下载：其文件名超过 %2 字节。"},
        {230, "1 recording cannot be downloaded: its name holds a control character.",
         "有 1 个文件无法下载：其文件名含有控制字符。"},
        {231, "%1 recordings cannot be downloaded: their names hold control characters.",
         "有 %1 个文件无法下载：其文件名含有控制字符。"},
        {232, "1 recording cannot be downloaded: its name cannot be stored here.",
         "有 1 个文件无法下载：其文件名无法在此处保存。"},
        {233, "%1 recordings cannot be downloaded: their names cannot be stored here.",
         "有 %1 个文件无法下载：其文件名无法在此处保存。"},
        {234, "1 recording is not listed: a list shows at most %1 recordings.",
         "有 1 个文件未列出：列表最多显示 %1 个文件。"},
        {235, "%1 recordings are not listed: a list shows at most %2 recordings.",
         "有 %1 个文件未列出：列表最多显示 %2 个文件。"},
        {236, "1 recording is not listed: the camera counts 1 recording and lists none.",
         "有 1 个文件未列出：相机记录了 1 个文件，一个也没有列出。"},
        {237, "1 recording is not listed: the camera counts %1 recordings and lists %2.",
         "有 1 个文件未列出：相机记录了 %1 个文件，只列出了 %2 个。"},
        {238, "%1 recordings are not listed: the camera counts %2 recordings and lists %3.",
         "有 %1 个文件未列出：相机记录了 %2 个文件，只列出了 %3 个。"},
        {239, "the kept part no longer matched the camera's recording; all fetched anew",
         "保留的部分文件与相机上的录像不再一致；已整个重新下载"},
        {300, "Preparing…", "正在准备…"},
        {340, "differs: %1 %2 where the manifest records %3", "不一致：%1 为 %2，清单记录的是 %3"},
        {341, "not checked: the manifest records no hash of it to check against",
         "未校验：清单没有记录可用于校验的哈希值"},
        {342, "%1 not recorded", "%1 个未记录"},
        {343, "not recorded: %1", "未记录：%1"},
        {344, "not recorded: %1 (likely %2 renamed: same size and hash)",
         "未记录：%1（可能由 %2 改名而来：大小和哈希值相同）"},
        {360, "Delete %1 from the card?", "从卡上删除 %1？"},
        {361, "Delete these %1 recordings from the card?", "从卡上删除这 %1 个文件？"},
        {362, "another copy of the program is downloading into %1", "另一个程序副本正在向 %1 下载"},
        {363, "Folder %1:", "文件夹 %1："},
        {364, "there is no such file", "没有这个文件"},
        {365, "permission denied", "没有读取权限"},
        {366, "error %1", "错误 %1"},
        {367, "the settings file %1 cannot be read: %2", "无法读取设置文件 %1：%2"},
        {368, "%1 must be en or zh.", "%1 必须是 en 或 zh。"},
        {369, "%1: %2 It says \"%3\".", "%1：%2其值为“%3”。"},
        {370, "the download folder: DIR instead of the settings' one",
         "下载文件夹：用 DIR 代替设置中的文件夹"},
        {371, "Exit status when stopped by a signal: 130 for SIGINT, 143 for SIGTERM.",
         "被信号终止时的退出状态：SIGINT 为 130，SIGTERM 为 143。"},
        {380, "the camera's reply could not be read (%1)", "无法读取相机的应答（%1）"},
        {381, "no status line", "没有状态行"},
        {382, "a header line that is too long", "头部的一行过长"},
        {383, "a header that is too long", "头部过长"},
        {384, "a zero byte in the header", "头部含有零字节"},
        {385, "a length that cannot be read", "长度无法读取"},
        {386, "lengths that disagree", "长度互相矛盾"},
        {387, "a transfer coding that cannot be undone", "传输编码无法解开"},
        {388, "a chunk size that cannot be read", "分块大小无法读取"},
        {389, "a chunk without its line end", "分块缺少行尾"},
        {390, "the camera answered \"%1\", which is not the success reply",
         "相机返回“%1”，不是成功应答"},
        {391, "the camera answered \"%1\", which is not a file count",
         "相机返回“%1”，不是文件数量"},
        {392, "the camera answered \"%1\", which is not a file list", "相机返回“%1”，不是文件列表"},
        {393, "%1: permission denied", "%1：没有权限"},
        {394, "%1 is a folder", "%1 是一个文件夹"},
        {395, "%1 is too large", "%1 过大"},
        {396, "%1 is not a valid manifest file", "%1 不是有效的清单文件"},
        {397, "%1 is on a disk that cannot be written", "%1 所在的磁盘无法写入"},
        {398, "%1: the disk is full", "%1：磁盘已满"},
        {399, "%1: the disk failed to read or write", "%1：磁盘读写出错"},
        {400,
         "The manifest in %1 could not be written (%2): its copies are stored but not recorded, so "
         "not safe.",
         "%1 中的清单无法写入（%2）：其中的副本已存储但未记录，因此并不安全。"},
        {410, "Safe to format: %1 of %2", "可以格式化：%2 个文件中 %1 个已安全保存"},
        {411, "%1 of %2 not safe", "%2 个文件中 %1 个尚未安全保存"},
        {412, "Checking the copies…", "正在检查副本…"},
        {420, "%1 copied to the backup folder", "%1 个已复制到备份文件夹"},
        {421, "%1 more changed on the disk", "另有 %1 个在磁盘上已改变"},
        {422, "the copy under %1 differs from its record (disk fault?); the good copy is now %2",
         "%1 下的副本与其记录不符（磁盘故障？）；完好的副本现为 %2"},
        {423, "the copy under %1 differs from its record (disk fault?); no good copy was stored",
         "%1 下的副本与其记录不符（磁盘故障？）；未存储完好的副本"},
        {424,
         "the copy under %1 in the backup folder differs from its record (disk fault?); the good "
         "copy there is now %2",
         "备份文件夹中 %1 下的副本与其记录不符（磁盘故障？）；那里完好的副本现为 %2"},
        {425,
         "the copy under %1 in the backup folder differs from its record (disk fault?); no good "
         "copy was stored there",
         "备份文件夹中 %1 下的副本与其记录不符（磁盘故障？）；那里未存储完好的副本"},
        {426, "copied to the backup folder; the download folder had it",
         "已复制到备份文件夹；下载文件夹中已有"},
        {427, "copied to the backup folder; the download folder had it (checked)",
         "已复制到备份文件夹；下载文件夹中已有（已比对）"},
        {440, "one JSON document on stdout in place of the lines",
         "在标准输出上给出一个 JSON 文档，代替逐行文字"},
        {460, "The backup folder %1 is the backup folder %2 again: it counts once.",
         "备份文件夹 %1 与备份文件夹 %2 是同一个文件夹：只算一次。"},
        {461, "The backup folders %1 and %2 are on one disk: 2 copies on one disk count as one.",
         "备份文件夹 %1 和 %2 在同一块磁盘上：同一磁盘上的 2 份副本只算一份。"},
        {462, "Folders: %1, backups %2", "文件夹：%1，各备份 %2"},
        {463, "The backup folder setting %1 is not a full path: no copy is made there.",
         "备份文件夹设置 %1 不是完整路径：那里不存储副本。"},
        {464, "Another backup folder:", "另一个备份文件夹："},
        {465, "Remove", "移除"},
        {466, "Add backup folder", "添加备份文件夹"},
        // From 500 on a batch refused before its first file.
        {500, "The folder %1 is given twice among the download's folders: nothing was fetched.",
         "文件夹 %1 在下载的文件夹中出现了两次：未下载任何文件。"},
        // 560 to 589: the offload's report and the pilot's name.
        {560, "Offload report", "下载报告"},
        {561, "Safe to format: all %1 recordings %2", "可以格式化：全部 %1 个文件均%2"},
        {562, "All %1 recordings of this offload are safe: %2. It did not include every recording on the card.", "本次下载的 %1 个文件均已安全保存：%2。本次下载未包含卡内的所有文件。"},
        {563, "Not safe to format: %1 of %2 recordings are not safe.", "不可格式化：%2 个文件中有 %1 个尚未安全保存。"},
        {564, "The manifest of %1 records none of its copies.", "%1 的清单未记录其中的任何副本。"},
        {565, "Vehicle", "设备"},
        {566, "not linked", "未连接"},
        {567, "Camera", "相机"},
        {568, "Dive folder", "潜水文件夹"},
        {569, "Job", "任务"},
        {570, "Pilot", "操作员"},
        {571, "Folders", "文件夹"},
        {572, "Started", "开始时间"},
        {573, "Ended", "结束时间"},
        {574, "Bytes", "字节数"},
        {575, "%1 (%2 bytes)", "%1（%2 字节）"},
        {576, "Average speed", "平均速度"},
        {577, "Recording", "文件"},
        {578, "Camera date", "相机日期"},
        {579, "Verified in", "校验位置"},
        {580, "Outcome", "结果"},
        {581, "none", "无"},
        {582, "not safe", "尚未安全保存"},
        {583, "Report: %1", "报告：%1"},
        {584, "Open report", "打开报告"},
        {585, "Pilot's name (empty: none):", "操作员姓名（留空：无）："},
    };
    // Handed out by reference, so walking the table copies no rows. The vector is static and
    // const, which is why row() may in turn pass on a reference to one of its elements: nothing
    // can resize the vector and move them while the program runs.
    return table;
}

// The row of that number: numbers may leave gaps between their ranges.
inline const Row& row(int number)
{
    // A walk from the front rather than an index, because the gaps make number and position drift
    // apart: row 300 is the 237th entry, at index 236, since 47, 172, 216 and 240 to 299 are
    // unused. The loop variable has to stay a reference. The function returns a reference to what
    // it finds, and with a copy in the loop that would refer to a local object that is gone once
    // the function returns. The cost grows with the table, which is small enough for tests.
    for (const Row& each : rows()) {
        if (each.number == number) {
            return each;
        }
    }
    // The answer for a number no row has, such as 47. It is static because the function returns a
    // reference, which must stay valid after the call. Its number 0 is what tells a miss from a
    // hit, as no entry in the table is numbered 0. A mistyped number therefore does not stop a
    // test by itself; a caller that must be sure the row exists has to look at the number of the
    // row it got.
    static const Row none = {0, "", ""};
    return none;
}

// The English template of a row, for comparing with the window's text or for filling in.
// source(27) gives "%1 recordings on the card.", and the caller adds .arg(5) to get "5 recordings
// on the card.". The singular is a row of its own, 26, with no marker, so a test has to pick the
// row by the count it expects. An unknown number gives the text of the fallback row in row(), with
// no warning.
inline QString source(int number)
{
    // Decodes explicitly as UTF-8, which is right as long as the compiler keeps the literals in
    // UTF-8. Read as Latin-1, the ellipsis in row 31 would become three characters, one for each
    // of its bytes E2 80 A6, and a comparison with the window's text would fail. The result is a
    // new string on each call, so the caller may change it without touching the table.
    return QString::fromUtf8(row(number).source);
}

// The Chinese counterpart of source() for the same number, so a test that switches the language
// can keep its number and change only the function it calls. Going back from the Chinese text to a
// number would not be reliable, as rows may share a translation: 115 and 122 differ in English
// only by a capital and are the same in Chinese. That is why numberOf() takes the source text.
inline QString chinese(int number)
{
    // The decoding matters for practically the whole text here, not just for a stray sign: the
    // single character of row 123 is the three bytes E6 98 AF, and it becomes one QChar only when
    // they are read as UTF-8. An unknown number passes through in the same way as in source(), by
    // the fallback row that row() returns.
    return QString::fromUtf8(row(number).chinese);
}

// The row of a source text, or 0.
inline int numberOf(const QString& source)
{
    // Compares the whole text with each row's template, case included, and stops at the first
    // match, so if two rows had the same source the earlier would win. Only an unfilled template
    // can match: "%1 recordings on the card." gives 27, while "5 recordings on the card." gives 0.
    // Inside the loop the name row means the loop variable and hides the function row(), so that
    // function cannot be called here by its plain name.
    for (const Row& row : rows()) {
        if (QString::fromUtf8(row.source) == source) {
            return row.number;
        }
    }
    // No row is numbered 0, so this cannot be mistaken for a hit, and it fits the other lookup:
    // row(0) finds nothing either and returns its fallback row. Check for 0 before passing the
    // result on, because chinese(0) reports no error. The texts of the standard buttons end here
    // too, for example "&Yes", since only the table from rows() is searched.
    return 0;
}

// Qt's own texts of the message boxes' standard buttons, context
// "QPlatformTheme", which the translation files carry as well.
inline const QVector<Row>& buttonRows()
{
    // Uses the same row type but numbers from 1 again, so these rows must stay out of the main
    // table: there row(1) would still find "language:" and never reach "OK". The & is part of the
    // text and marks the letter for the keyboard shortcut. The Chinese words contain no such
    // letter, so it follows in brackets, as in (&Y). A comparison has to keep the & on both sides,
    // or strip it from both.
    static const QVector<Row> table = {
        {1, "OK", "确定"},
        {2, "&Yes", "是(&Y)"},
        {3, "&No", "否(&N)"},
        // The Details box's button.
        {4, "Close", "关闭"},
    };
    // A reference to a static table, valid for as long as the program runs, as with rows(). The
    // lookups by number or by source text do not see these entries, so a caller goes through them
    // itself and has to decode both texts with QString::fromUtf8, which source() and chinese() do
    // for the main table.
    return table;
}

} // namespace TranslationTable
