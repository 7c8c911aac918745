<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>MainWindow</name>
    <message>
        <source>language:</source>
        <translation>语言：</translation>
    </message>
    <message>
        <source>HardwareType:</source>
        <translation>硬件类型：</translation>
    </message>
    <message>
        <source>HardwareVersion:</source>
        <translation>硬件版本：</translation>
    </message>
    <message>
        <source>SoftwareVersion:</source>
        <translation>软件版本：</translation>
    </message>
    <message>
        <source>ProtocolVersion:</source>
        <translation>协议版本：</translation>
    </message>
    <message>
        <source>BootloaderVersion:</source>
        <translation>Bootloader版本：</translation>
    </message>
    <message>
        <source>Link Device</source>
        <translation>连接设备</translation>
    </message>
    <message>
        <source>Browse Files in Card</source>
        <translation>浏览相机卡内文件</translation>
    </message>
    <message>
        <source>Download File</source>
        <translation>下载选中文件</translation>
    </message>
    <message>
        <source>Delete File</source>
        <translation>删除选中文件</translation>
    </message>
    <message>
        <source>Delete All Files</source>
        <translation>删除卡内所有文件</translation>
    </message>
    <message>
        <source>Format Card</source>
        <translation>格式化卡</translation>
    </message>
    <message>
        <source>Select All</source>
        <translation>全选</translation>
    </message>
    <message>
        <source>File Operate</source>
        <translation>文件操作</translation>
    </message>
    <message>
        <source>Version Information</source>
        <translation>版本信息</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>名称</translation>
    </message>
    <message>
        <source>Date</source>
        <translation>日期</translation>
    </message>
    <message>
        <source>Size</source>
        <translation>大小</translation>
    </message>
    <message>
        <source>Duration</source>
        <translation>时长</translation>
    </message>
    <message>
        <source>Link Success!</source>
        <translation>连接成功！</translation>
    </message>
    <message>
        <source>Link Fail!</source>
        <translation>连接失败！</translation>
    </message>
    <message>
        <source>Download Progress:</source>
        <translation>下载进度：</translation>
    </message>
    <message>
        <source>MainWindow</source>
        <translation>口</translation>
    </message>
    <message>
        <source>Listed %1 of the %2 recordings the camera counts.</source>
        <translation>相机记录了 %2 个文件，只列出了 %1 个。</translation>
    </message>
    <message>
        <source>The card holds no recordings.</source>
        <translation>卡内没有文件。</translation>
    </message>
    <message>
        <source>1 recording on the card.</source>
        <translation>卡内有 1 个文件。</translation>
    </message>
    <message>
        <source>%1 recordings on the card.</source>
        <translation>卡内有 %1 个文件。</translation>
    </message>
    <message>
        <source>%1 %2</source>
        <translation>%1%2</translation>
    </message>
    <message>
        <source>The camera gave no details for 1 recording.</source>
        <translation>相机未提供 1 个文件的信息。</translation>
    </message>
    <message>
        <source>The camera gave no details for %1 recordings.</source>
        <translation>相机未提供 %1 个文件的信息。</translation>
    </message>
    <message>
        <source>Reading the card…</source>
        <translation>正在读取相机卡…</translation>
    </message>
    <message>
        <source>The card was not read: %1.</source>
        <translation>未能读取相机卡：%1。</translation>
    </message>
    <message>
        <source>verified in the download folder</source>
        <translation>已在下载文件夹中校验</translation>
    </message>
    <message>
        <source>verified in %1 folders</source>
        <translation>已在 %1 个文件夹中校验</translation>
    </message>
    <message>
        <source>Its one recording is safe: %1.</source>
        <translation>卡内唯一的文件已安全保存：%1。</translation>
    </message>
    <message>
        <source>Its one recording is not safe yet: %1.</source>
        <translation>卡内唯一的文件尚未安全保存：%1。</translation>
    </message>
    <message>
        <source>All %1 recordings are safe: %2.</source>
        <translation>卡内 %1 个文件均已安全保存：%2。</translation>
    </message>
    <message>
        <source>1 of its %1 recordings is not safe yet: %2.</source>
        <translation>卡内 %1 个文件中有 1 个尚未安全保存：%2。</translation>
    </message>
    <message>
        <source>%1 of its %2 recordings are not safe yet: %3.</source>
        <translation>卡内 %2 个文件中有 %1 个尚未安全保存：%3。</translation>
    </message>
    <message>
        <source>It is safe: %1.</source>
        <translation>该文件已安全保存：%1。</translation>
    </message>
    <message>
        <source>It is not safe yet.</source>
        <translation>该文件尚未安全保存。</translation>
    </message>
    <message>
        <source>All of them are safe: %1.</source>
        <translation>这些文件均已安全保存：%1。</translation>
    </message>
    <message>
        <source>1 of them is not safe yet: %1.</source>
        <translation>其中 1 个尚未安全保存：%1。</translation>
    </message>
    <message>
        <source>%1 of them are not safe yet: %2.</source>
        <translation>其中 %1 个尚未安全保存：%2。</translation>
    </message>
    <message>
        <source>the camera answered with HTTP status %1</source>
        <translation>相机返回 HTTP 状态 %1</translation>
    </message>
    <message>
        <source>the camera sent an empty answer</source>
        <translation>相机返回了空应答</translation>
    </message>
    <message>
        <source>not sent, the camera had stopped answering</source>
        <translation>未发送，相机已停止应答</translation>
    </message>
    <message>
        <source>a name the program does not send</source>
        <translation>程序不发送此文件名</translation>
    </message>
    <message>
        <source>the camera did not answer</source>
        <translation>相机无应答</translation>
    </message>
    <message>
        <source>Not linked to the vehicle: click Link Device first.</source>
        <translation>未连接设备：请先单击“连接设备”。</translation>
    </message>
    <message>
        <source>No recording selected: select the rows to delete first.</source>
        <translation>未选择文件：请先选择要删除的行。</translation>
    </message>
    <message>
        <source>Delete the selected recording?</source>
        <translation>删除选中的文件？</translation>
    </message>
    <message>
        <source>Delete the %1 selected recordings?</source>
        <translation>删除选中的 %1 个文件？</translation>
    </message>
    <message>
        <source>Deleting recording %1 of %2…</source>
        <translation>正在删除第 %1 个文件（共 %2 个）…</translation>
    </message>
    <message>
        <source>Deleted 1 recording.</source>
        <translation>已删除 1 个文件。</translation>
    </message>
    <message>
        <source>Deleted %1 recordings.</source>
        <translation>已删除 %1 个文件。</translation>
    </message>
    <message>
        <source>%1 was not deleted: %2.</source>
        <translation>%1 未删除：%2。</translation>
    </message>
    <message>
        <source>%1 (%2)</source>
        <translation>%1（%2）</translation>
    </message>
    <message>
        <source>, </source>
        <translation>、</translation>
    </message>
    <message>
        <source>%1 and %2 more</source>
        <translation>%1等，另有 %2 个</translation>
    </message>
    <message>
        <source>Deleted %1 of %2 recordings. Not deleted: %3.</source>
        <translation>已删除 %1 个文件（共 %2 个）。未删除：%3。</translation>
    </message>
    <message>
        <source>Delete all files on the card?</source>
        <translation>删除卡内所有文件？</translation>
    </message>
    <message>
        <source>Deleting all files on the card…</source>
        <translation>正在删除卡内所有文件…</translation>
    </message>
    <message>
        <source>Format the card?</source>
        <translation>格式化卡？</translation>
    </message>
    <message>
        <source>Formatting the card…</source>
        <translation>正在格式化卡…</translation>
    </message>
    <message>
        <source>The card has been formatted.</source>
        <translation>格式化卡成功</translation>
    </message>
    <message>
        <source>All files on the card have been deleted.</source>
        <translation>已删除卡内所有文件</translation>
    </message>
    <message>
        <source>Message</source>
        <translation>单击消息</translation>
    </message>
    <message>
        <source>The card was not formatted: %1.</source>
        <translation>卡未格式化：%1。</translation>
    </message>
    <message>
        <source>The files on the card were not deleted: %1.</source>
        <translation>卡内文件未删除：%1。</translation>
    </message>
    <message>
        <source>No recording selected: select the rows to download first.</source>
        <translation>未选择文件：请先选择要下载的行。</translation>
    </message>
    <message>
        <source>The ground host %1 refused the connection.</source>
        <translation>地面主机 %1 拒绝连接。</translation>
    </message>
    <message>
        <source>The control host %1 refused the connection.</source>
        <translation>控制主机 %1 拒绝连接。</translation>
    </message>
    <message>
        <source>The ground host %1 did not answer within %2 s.</source>
        <translation>地面主机 %1 在 %2 秒内无应答。</translation>
    </message>
    <message>
        <source>The control host %1 did not answer within %2 s.</source>
        <translation>控制主机 %1 在 %2 秒内无应答。</translation>
    </message>
    <message>
        <source>The ground host %1 cannot be reached.</source>
        <translation>无法连接地面主机 %1。</translation>
    </message>
    <message>
        <source>The control host %1 cannot be reached.</source>
        <translation>无法连接控制主机 %1。</translation>
    </message>
    <message>
        <source>Linked to the vehicle.</source>
        <translation>已连接设备。</translation>
    </message>
    <message>
        <source>The link to the control host %1 was lost; reconnecting…</source>
        <translation>与控制主机 %1 的连接已断开，正在重新连接…</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>Cancelling: %1</source>
        <translation>正在取消：%1</translation>
    </message>
    <message>
        <source>file %1 of %2</source>
        <translation>第 %1 个，共 %2 个</translation>
    </message>
    <message>
        <source>%1 of %2</source>
        <translation>%1 / %2</translation>
    </message>
    <message>
        <source>%1/s</source>
        <translation>%1/秒</translation>
    </message>
    <message>
        <source>%1 left</source>
        <translation>剩余 %1</translation>
    </message>
    <message>
        <source>%1 s</source>
        <translation>%1 秒</translation>
    </message>
    <message>
        <source>%1 min %2 s</source>
        <translation>%1 分 %2 秒</translation>
    </message>
    <message>
        <source>%1 h %2 min</source>
        <translation>%1 小时 %2 分</translation>
    </message>
    <message>
        <source>Downloaded %1 of %2</source>
        <translation>已下载 %1 个（共 %2 个）</translation>
    </message>
    <message>
        <source>already safe in %1</source>
        <translation>已安全保存于 %1</translation>
    </message>
    <message>
        <source>%1 already safe in %2</source>
        <translation>%1 个已安全保存于 %2</translation>
    </message>
    <message>
        <source>The manifest in %1 cannot be read (%2): nothing there counts as safe.</source>
        <translation>%1 中的清单无法读取（%2）：其中的文件均不算安全。</translation>
    </message>
    <message>
        <source>%1 already downloaded</source>
        <translation>%1 个此前已下载</translation>
    </message>
    <message>
        <source>%1 stored under a new name: %2</source>
        <translation>%1 个以新名称保存：%2</translation>
    </message>
    <message>
        <source>%1 failed: %2</source>
        <translation>%1 个失败：%2</translation>
    </message>
    <message>
        <source>cancelled: %1 not downloaded</source>
        <translation>已取消：%1 个未下载</translation>
    </message>
    <message>
        <source>and %1 more</source>
        <translation>另有 %1 个</translation>
    </message>
    <message>
        <source>Download failed: %1</source>
        <translation>下载失败：%1</translation>
    </message>
    <message>
        <source>the camera answered %1</source>
        <translation>相机应答 %1</translation>
    </message>
    <message>
        <source>the camera stopped sending</source>
        <translation>相机停止发送数据</translation>
    </message>
    <message>
        <source>the connection was lost</source>
        <translation>连接已断开</translation>
    </message>
    <message>
        <source>the camera could not be reached</source>
        <translation>无法连接相机</translation>
    </message>
    <message>
        <source>the camera's reply could not be read</source>
        <translation>无法读取相机的应答</translation>
    </message>
    <message>
        <source>the disk is full</source>
        <translation>磁盘已满</translation>
    </message>
    <message>
        <source>the folder cannot be written</source>
        <translation>文件夹无法写入</translation>
    </message>
    <message>
        <source>the name is not allowed</source>
        <translation>文件名不允许</translation>
    </message>
    <message>
        <source>the file could not be written (error %1)</source>
        <translation>文件无法写入（错误 %1）</translation>
    </message>
    <message>
        <source>no free name is left in the folder</source>
        <translation>文件夹中已没有可用的文件名</translation>
    </message>
    <message>
        <source>the camera's sizes for this recording disagree: %1 and %2</source>
        <translation>相机给出的该文件大小不一致：%1 和 %2</translation>
    </message>
    <message>
        <source>the camera sent more than the recording's size</source>
        <translation>相机发送的数据超出了文件大小</translation>
    </message>
    <message>
        <source>the camera's reply has no size and would fill the disk</source>
        <translation>相机的应答没有给出大小，会占满磁盘</translation>
    </message>
    <message>
        <source>a file named .partial in the download folder stands where the part files go</source>
        <translation>下载文件夹中名为 .partial 的文件占用了存放未完成文件的位置</translation>
    </message>
    <message>
        <source>a link named .partial in the download folder stands where the part files go</source>
        <translation>下载文件夹中名为 .partial 的链接占用了存放未完成文件的位置</translation>
    </message>
    <message>
        <source>1 recording is not listed: its name is not valid UTF-8 text.</source>
        <translation>有 1 个文件未列出：其文件名不是有效的 UTF-8 文本。</translation>
    </message>
    <message>
        <source>%1 recordings are not listed: their names are not valid UTF-8 text.</source>
        <translation>有 %1 个文件未列出：其文件名不是有效的 UTF-8 文本。</translation>
    </message>
    <message>
        <source>another copy of the program is downloading into this folder</source>
        <translation>另一个程序副本正在向此文件夹下载</translation>
    </message>
    <message>
        <source>downloaded</source>
        <translation>已下载</translation>
    </message>
    <message>
        <source>stored as %1</source>
        <translation>已存为 %1</translation>
    </message>
    <message>
        <source>already downloaded</source>
        <translation>此前已下载</translation>
    </message>
    <message>
        <source>failed: %1</source>
        <translation>失败：%1</translation>
    </message>
    <message>
        <source>cancelled</source>
        <translation>已取消</translation>
    </message>
    <message>
        <source>not started</source>
        <translation>未开始</translation>
    </message>
    <message>
        <source>%1: %2</source>
        <translation>%1：%2</translation>
    </message>
    <message>
        <source>Downloaded</source>
        <translation>已下载</translation>
    </message>
    <message>
        <source>yes</source>
        <translation>是</translation>
    </message>
    <message>
        <source>no</source>
        <translation>否</translation>
    </message>
    <message>
        <source>Nothing was sent to the camera: add --yes to go ahead.</source>
        <translation>未向相机发送任何请求：加上 --yes 才会执行。</translation>
    </message>
    <message>
        <source>unknown command: %1</source>
        <translation>未知命令：%1</translation>
    </message>
    <message>
        <source>unknown option: %1</source>
        <translation>未知选项：%1</translation>
    </message>
    <message>
        <source>%1 needs a value</source>
        <translation>%1 需要一个值</translation>
    </message>
    <message>
        <source>not on the card: %1</source>
        <translation>卡上没有此文件：%1</translation>
    </message>
    <message>
        <source>unexpected argument: %1</source>
        <translation>多余的参数：%1</translation>
    </message>
    <message>
        <source>nothing to download: give --all or the names of recordings</source>
        <translation>没有要下载的文件：请给出 --all 或文件名</translation>
    </message>
    <message>
        <source>--all and names cannot be given together</source>
        <translation>--all 与文件名不能同时给出</translation>
    </message>
    <message>
        <source>delete needs the names of recordings</source>
        <translation>delete 需要给出文件名</translation>
    </message>
    <message>
        <source>not an absolute folder: %1</source>
        <translation>不是绝对路径的文件夹：%1</translation>
    </message>
    <message>
        <source>Usage:</source>
        <translation>用法：</translation>
    </message>
    <message>
        <source>Commands:</source>
        <translation>命令：</translation>
    </message>
    <message>
        <source>the card's recordings, and whether each is downloaded</source>
        <translation>卡上的文件，以及每个是否已下载</translation>
    </message>
    <message>
        <source>fetch recordings into the download folder</source>
        <translation>把文件下载到下载文件夹</translation>
    </message>
    <message>
        <source>delete these recordings from the card</source>
        <translation>从卡上删除这些文件</translation>
    </message>
    <message>
        <source>delete every recording on the card</source>
        <translation>删除卡上的所有文件</translation>
    </message>
    <message>
        <source>format the card</source>
        <translation>格式化存储卡</translation>
    </message>
    <message>
        <source>Options:</source>
        <translation>选项：</translation>
    </message>
    <message>
        <source>read the settings from FILE</source>
        <translation>从 FILE 读取设置</translation>
    </message>
    <message>
        <source>show this text</source>
        <translation>显示本说明</translation>
    </message>
    <message>
        <source>show the version</source>
        <translation>显示版本</translation>
    </message>
    <message>
        <source>Exit status: 0 all stored, 1 some file not stored, 2 usage error, 3 camera silent, 4 not safe.</source>
        <translation>退出状态：0 全部已保存，1 有文件未保存，2 用法错误，3 相机没有应答，4 有文件尚未安全保存。</translation>
    </message>
    <message>
        <source>The download needs %1, %2 free in %3: nothing was fetched.</source>
        <translation>下载需要 %1，%3 中只有 %2 可用：未下载任何文件。</translation>
    </message>
    <message>
        <source>Quit</source>
        <translation>退出</translation>
    </message>
    <message>
        <source>Details</source>
        <translation>详情</translation>
    </message>
    <message>
        <source>Copy</source>
        <translation>复制</translation>
    </message>
    <message>
        <source>the disk is full; a part of %1 is kept to resume</source>
        <translation>磁盘已满；已保留 %1 的未完成部分，下次继续下载</translation>
    </message>
    <message>
        <source>%1 of its %2 recordings are not safe yet.</source>
        <translation>卡内 %2 个文件中有 %1 个尚未安全保存。</translation>
    </message>
    <message>
        <source>Delete all files anyway?</source>
        <translation>仍要删除卡内所有文件吗？</translation>
    </message>
    <message>
        <source>Format anyway?</source>
        <translation>仍要格式化卡吗？</translation>
    </message>
    <message>
        <source>Nothing was sent to the camera: a recording is not safe yet; add --force to go ahead anyway.</source>
        <translation>未向相机发送任何请求：有文件尚未安全保存；加上 --force 才会继续执行。</translation>
    </message>
    <message>
        <source>with --yes: also while a recording is not safe yet</source>
        <translation>与 --yes 一起：有文件尚未安全保存时也执行</translation>
    </message>
    <message>
        <source>the copy on the disk differs from what the camera sent (disk fault?)</source>
        <translation>磁盘上的副本与相机发送的数据不一致（磁盘故障？）</translation>
    </message>
    <message>
        <source>the backup folder cannot be written</source>
        <translation>无法写入备份文件夹</translation>
    </message>
    <message>
        <source>The backup folder %1 is on the download folder's disk: 2 copies on one disk count as one.</source>
        <translation>备份文件夹 %1 与下载文件夹在同一块磁盘上：同一磁盘上的 2 份副本只算一份。</translation>
    </message>
    <message>
        <source>The download folder setting %1 is not a full path: using %2.</source>
        <translation>下载文件夹设置 %1 不是完整路径：改用 %2。</translation>
    </message>
    <message>
        <source>A download is running. Stop it and quit? What is downloaded stays, and the rest resumes next time.</source>
        <translation>正在下载。停止下载并退出吗？已下载的文件会保留，其余的下次继续下载。</translation>
    </message>
    <message>
        <source>ok</source>
        <translation>正常</translation>
    </message>
    <message>
        <source>differs: %1 bytes where the manifest records %2</source>
        <translation>不一致：大小为 %1 字节，清单记录的是 %2</translation>
    </message>
    <message>
        <source>differs: XXH64 %1 where the manifest records %2</source>
        <translation>不一致：XXH64 为 %1，清单记录的是 %2</translation>
    </message>
    <message>
        <source>missing</source>
        <translation>缺失</translation>
    </message>
    <message>
        <source>cannot be read (error %1)</source>
        <translation>无法读取（错误 %1）</translation>
    </message>
    <message>
        <source>not checked: the manifest records no XXH64</source>
        <translation>未校验：清单没有记录 XXH64</translation>
    </message>
    <message>
        <source>differs: %1 %2 where the manifest records %3</source>
        <translation>不一致：%1 为 %2，清单记录的是 %3</translation>
    </message>
    <message>
        <source>not checked: the manifest records no hash of it to check against</source>
        <translation>未校验：清单没有记录可用于校验的哈希值</translation>
    </message>
    <message>
        <source>%1 not recorded</source>
        <translation>%1 个未记录</translation>
    </message>
    <message>
        <source>not recorded: %1</source>
        <translation>未记录：%1</translation>
    </message>
    <message>
        <source>not recorded: %1 (likely %2 renamed: same size and hash)</source>
        <translation>未记录：%1（可能由 %2 改名而来：大小和哈希值相同）</translation>
    </message>
    <message>
        <source>Safe to format: %1 of %2</source>
        <translation>可以格式化：%2 个文件中 %1 个已安全保存</translation>
    </message>
    <message>
        <source>%1 of %2 not safe</source>
        <translation>%2 个文件中 %1 个尚未安全保存</translation>
    </message>
    <message>
        <source>Checking the copies…</source>
        <translation>正在检查副本…</translation>
    </message>
    <message>
        <source>%1 of %2 recorded files match</source>
        <translation>清单记录的 %2 个文件中有 %1 个一致</translation>
    </message>
    <message>
        <source>%1 different</source>
        <translation>%1 个不一致</translation>
    </message>
    <message>
        <source>%1 missing</source>
        <translation>%1 个缺失</translation>
    </message>
    <message>
        <source>%1 unreadable</source>
        <translation>%1 个无法读取</translation>
    </message>
    <message>
        <source>%1 not checked</source>
        <translation>%1 个未校验</translation>
    </message>
    <message>
        <source>There is no manifest in %1: nothing to verify.</source>
        <translation>%1 中没有清单：没有可校验的内容。</translation>
    </message>
    <message>
        <source>The manifest in %1 cannot be read: %2</source>
        <translation>%1 中的清单无法读取：%2</translation>
    </message>
    <message>
        <source>%1 already there (checked)</source>
        <translation>%1 个此前已在（已比对）</translation>
    </message>
    <message>
        <source>already there (checked)</source>
        <translation>此前已在（已比对）</translation>
    </message>
    <message>
        <source>the kept part no longer matched the camera's recording; all fetched anew</source>
        <translation>保留的部分文件与相机上的录像不再一致；已整个重新下载</translation>
    </message>
    <message>
        <source>The manifest in %1 cannot be read (%2): the batch goes on without one there.</source>
        <translation>%1 中的清单无法读取（%2）：本批次在该处不写清单，继续进行。</translation>
    </message>
    <message>
        <source>The backup folder is not there: %1 (is the drive plugged in?)</source>
        <translation>备份文件夹不在：%1（驱动器是否已插入？）</translation>
    </message>
    <message>
        <source>There is one copy: the backup folder is the download folder (%1).</source>
        <translation>只有一份副本：备份文件夹就是下载文件夹（%1）。</translation>
    </message>
    <message>
        <source>verified in the download folder and its backup (2 copies on one disk count as one)</source>
        <translation>已在下载文件夹及其备份中校验（同一磁盘上的 2 份副本只算一份）</translation>
    </message>
    <message>
        <source>%1 is not a valid manifest file (line %2)</source>
        <translation>%1 不是有效的清单文件（第 %2 行）</translation>
    </message>
    <message>
        <source>%1 is missing</source>
        <translation>缺少 %1</translation>
    </message>
    <message>
        <source>%1 does not match its C4 ID in the chain</source>
        <translation>%1 与链文件中记录的 C4 ID 不符</translation>
    </message>
    <message>
        <source>%1 names a path outside the folder: %2</source>
        <translation>%1 指向文件夹以外的路径：%2</translation>
    </message>
    <message>
        <source>%1 is a link</source>
        <translation>%1 是一个链接</translation>
    </message>
    <message>
        <source>%1 is not a regular file</source>
        <translation>%1 不是普通文件</translation>
    </message>
    <message>
        <source>%1 is not a folder</source>
        <translation>%1 不是文件夹</translation>
    </message>
    <message>
        <source>%1 is too large (over %2 MiB)</source>
        <translation>%1 过大（超过 %2 MiB）</translation>
    </message>
    <message>
        <source>not a regular file</source>
        <translation>不是普通文件</translation>
    </message>
    <message>
        <source>a link</source>
        <translation>是一个链接</translation>
    </message>
    <message>
        <source>check the folder's files against its manifest</source>
        <translation>按清单校验文件夹中的文件</translation>
    </message>
    <message>
        <source>Exit status of verify: 0 every file matches, 1 some file does not, 5 no readable manifest.</source>
        <translation>verify 的退出状态：0 所有文件一致，1 有文件不一致，5 没有可读取的清单。</translation>
    </message>
    <message>
        <source>Waiting for the camera… (no data for %1)</source>
        <translation>正在等待相机…（已 %1 无数据）</translation>
    </message>
    <message>
        <source>Preparing…</source>
        <translation>正在准备…</translation>
    </message>
    <message>
        <source>the camera did not come back within %1</source>
        <translation>相机在 %1 内未恢复</translation>
    </message>
    <message>
        <source>Open folder</source>
        <translation>打开文件夹</translation>
    </message>
    <message>
        <source>Download folder: %1</source>
        <translation>下载文件夹：%1</translation>
    </message>
    <message>
        <source>Backup folder: %1</source>
        <translation>备份文件夹：%1</translation>
    </message>
    <message>
        <source>No download folder: choose one in Settings.</source>
        <translation>没有下载文件夹：请在“设置”中选择一个。</translation>
    </message>
    <message>
        <source>Folder: %1</source>
        <translation>文件夹：%1</translation>
    </message>
    <message>
        <source>Folders: %1, backup %2</source>
        <translation>文件夹：%1，备份 %2</translation>
    </message>
    <message>
        <source>The folder %1 cannot be opened.</source>
        <translation>无法打开文件夹 %1。</translation>
    </message>
    <message>
        <source>Settings</source>
        <translation>设置</translation>
    </message>
    <message>
        <source>The backup folder setting %1 is not a full path: no backup copy is made.</source>
        <translation>备份文件夹设置 %1 不是完整路径：不做备份。</translation>
    </message>
    <message>
        <source>Camera address:</source>
        <translation>相机地址：</translation>
    </message>
    <message>
        <source>Camera port:</source>
        <translation>相机端口：</translation>
    </message>
    <message>
        <source>Control host address:</source>
        <translation>控制主机地址：</translation>
    </message>
    <message>
        <source>Control host port:</source>
        <translation>控制主机端口：</translation>
    </message>
    <message>
        <source>Ground host address:</source>
        <translation>地面主机地址：</translation>
    </message>
    <message>
        <source>Ground host port:</source>
        <translation>地面主机端口：</translation>
    </message>
    <message>
        <source>Download folder:</source>
        <translation>下载文件夹：</translation>
    </message>
    <message>
        <source>Backup folder (empty: none):</source>
        <translation>备份文件夹（留空：不备份）：</translation>
    </message>
    <message>
        <source>Wait for a silent camera (minutes):</source>
        <translation>等待无响应相机（分钟）：</translation>
    </message>
    <message>
        <source>%1 must be an IPv4 address: four numbers from 0 to 255.</source>
        <translation>%1 必须是 IPv4 地址：四个 0 到 255 的数字。</translation>
    </message>
    <message>
        <source>%1 must be a port from %2 to %3.</source>
        <translation>%1 必须是 %2 到 %3 之间的端口。</translation>
    </message>
    <message>
        <source>%1 must be a whole number from %2 to %3.</source>
        <translation>%1 必须是 %2 到 %3 之间的整数。</translation>
    </message>
    <message>
        <source>%1 must be a full path, starting with / or ~/.</source>
        <translation>%1 必须是以 / 或 ~/ 开头的完整路径。</translation>
    </message>
    <message>
        <source>Choose…</source>
        <translation>选择…</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>保存</translation>
    </message>
    <message>
        <source>The settings could not be written to %1.</source>
        <translation>无法将设置写入 %1。</translation>
    </message>
    <message>
        <source>Settings saved in %1. New addresses are used from the next Link Device click.</source>
        <translation>设置已保存到 %1。新地址在下次单击“连接设备”时生效。</translation>
    </message>
    <message>
        <source>Safe: %1</source>
        <translation>安全：%1</translation>
    </message>
    <message>
        <source>Downloaded, not verified in every folder</source>
        <translation>已下载，尚未在每个文件夹中校验</translation>
    </message>
    <message>
        <source>Not downloaded</source>
        <translation>未下载</translation>
    </message>
    <message>
        <source>Its one recording is not safe yet.</source>
        <translation>卡内唯一的文件尚未安全保存。</translation>
    </message>
    <message>
        <source>1 of its %1 recordings is not safe yet.</source>
        <translation>卡内 %1 个文件中有 1 个尚未安全保存。</translation>
    </message>
    <message>
        <source>1 recording cannot be downloaded: its name is longer than %1 bytes.</source>
        <translation>有 1 个文件无法下载：其文件名超过 %1 字节。</translation>
    </message>
    <message>
        <source>%1 recordings cannot be downloaded: their names are longer than %2 bytes.</source>
        <translation>有 %1 个文件无法下载：其文件名超过 %2 字节。</translation>
    </message>
    <message>
        <source>1 recording cannot be downloaded: its name holds a control character.</source>
        <translation>有 1 个文件无法下载：其文件名含有控制字符。</translation>
    </message>
    <message>
        <source>%1 recordings cannot be downloaded: their names hold control characters.</source>
        <translation>有 %1 个文件无法下载：其文件名含有控制字符。</translation>
    </message>
    <message>
        <source>1 recording cannot be downloaded: its name cannot be stored here.</source>
        <translation>有 1 个文件无法下载：其文件名无法在此处保存。</translation>
    </message>
    <message>
        <source>%1 recordings cannot be downloaded: their names cannot be stored here.</source>
        <translation>有 %1 个文件无法下载：其文件名无法在此处保存。</translation>
    </message>
    <message>
        <source>1 recording is not listed: a list shows at most %1 recordings.</source>
        <translation>有 1 个文件未列出：列表最多显示 %1 个文件。</translation>
    </message>
    <message>
        <source>%1 recordings are not listed: a list shows at most %2 recordings.</source>
        <translation>有 %1 个文件未列出：列表最多显示 %2 个文件。</translation>
    </message>
    <message>
        <source>1 recording is not listed: the camera counts 1 recording and lists none.</source>
        <translation>有 1 个文件未列出：相机记录了 1 个文件，一个也没有列出。</translation>
    </message>
    <message>
        <source>1 recording is not listed: the camera counts %1 recordings and lists %2.</source>
        <translation>有 1 个文件未列出：相机记录了 %1 个文件，只列出了 %2 个。</translation>
    </message>
    <message>
        <source>%1 recordings are not listed: the camera counts %2 recordings and lists %3.</source>
        <translation>有 %1 个文件未列出：相机记录了 %2 个文件，只列出了 %3 个。</translation>
    </message>
    <message>
        <source>the camera's reply could not be read (%1)</source>
        <translation>无法读取相机的应答（%1）</translation>
    </message>
    <message>
        <source>no status line</source>
        <translation>没有状态行</translation>
    </message>
    <message>
        <source>a header line that is too long</source>
        <translation>头部的一行过长</translation>
    </message>
    <message>
        <source>a header that is too long</source>
        <translation>头部过长</translation>
    </message>
    <message>
        <source>a zero byte in the header</source>
        <translation>头部含有零字节</translation>
    </message>
    <message>
        <source>a length that cannot be read</source>
        <translation>长度无法读取</translation>
    </message>
    <message>
        <source>lengths that disagree</source>
        <translation>长度互相矛盾</translation>
    </message>
    <message>
        <source>a transfer coding that cannot be undone</source>
        <translation>传输编码无法解开</translation>
    </message>
    <message>
        <source>a chunk size that cannot be read</source>
        <translation>分块大小无法读取</translation>
    </message>
    <message>
        <source>a chunk without its line end</source>
        <translation>分块缺少行尾</translation>
    </message>
    <message>
        <source>the camera answered "%1", which is not the success reply</source>
        <translation>相机返回“%1”，不是成功应答</translation>
    </message>
    <message>
        <source>the camera answered "%1", which is not a file count</source>
        <translation>相机返回“%1”，不是文件数量</translation>
    </message>
    <message>
        <source>the camera answered "%1", which is not a file list</source>
        <translation>相机返回“%1”，不是文件列表</translation>
    </message>
    <message>
        <source>%1: permission denied</source>
        <translation>%1：没有权限</translation>
    </message>
    <message>
        <source>%1 is a folder</source>
        <translation>%1 是一个文件夹</translation>
    </message>
    <message>
        <source>%1 is too large</source>
        <translation>%1 过大</translation>
    </message>
    <message>
        <source>%1 is not a valid manifest file</source>
        <translation>%1 不是有效的清单文件</translation>
    </message>
    <message>
        <source>%1 is on a disk that cannot be written</source>
        <translation>%1 所在的磁盘无法写入</translation>
    </message>
    <message>
        <source>%1: the disk is full</source>
        <translation>%1：磁盘已满</translation>
    </message>
    <message>
        <source>%1: the disk failed to read or write</source>
        <translation>%1：磁盘读写出错</translation>
    </message>
    <message>
        <source>The manifest in %1 could not be written (%2): its copies are stored but not recorded, so not safe.</source>
        <translation>%1 中的清单无法写入（%2）：其中的副本已存储但未记录，因此并不安全。</translation>
    </message>
    <message>
        <source>Delete %1 from the card?</source>
        <translation>从卡上删除 %1？</translation>
    </message>
    <message>
        <source>Delete these %1 recordings from the card?</source>
        <translation>从卡上删除这 %1 个文件？</translation>
    </message>
    <message>
        <source>The folder %1 is given twice among the download's folders: nothing was fetched.</source>
        <translation>文件夹 %1 在下载的文件夹中出现了两次：未下载任何文件。</translation>
    </message>
    <message>
        <source>another copy of the program is downloading into %1</source>
        <translation>另一个程序副本正在向 %1 下载</translation>
    </message>
    <message>
        <source>Folder %1:</source>
        <translation>文件夹 %1：</translation>
    </message>
    <message>
        <source>there is no such file</source>
        <translation>没有这个文件</translation>
    </message>
    <message>
        <source>permission denied</source>
        <translation>没有读取权限</translation>
    </message>
    <message>
        <source>error %1</source>
        <translation>错误 %1</translation>
    </message>
    <message>
        <source>the settings file %1 cannot be read: %2</source>
        <translation>无法读取设置文件 %1：%2</translation>
    </message>
    <message>
        <source>%1 must be en or zh.</source>
        <translation>%1 必须是 en 或 zh。</translation>
    </message>
    <message>
        <source>%1: %2 It says "%3".</source>
        <translation>%1：%2其值为“%3”。</translation>
    </message>
    <message>
        <source>the download folder: DIR instead of the settings' one</source>
        <translation>下载文件夹：用 DIR 代替设置中的文件夹</translation>
    </message>
    <message>
        <source>Exit status when stopped by a signal: 130 for SIGINT, 143 for SIGTERM.</source>
        <translation>被信号终止时的退出状态：SIGINT 为 130，SIGTERM 为 143。</translation>
    </message>
    <message>
        <source>%1 copied to the backup folder</source>
        <translation>%1 个已复制到备份文件夹</translation>
    </message>
    <message>
        <source>%1 more changed on the disk</source>
        <translation>另有 %1 个在磁盘上已改变</translation>
    </message>
    <message>
        <source>the copy under %1 differs from its record (disk fault?); the good copy is now %2</source>
        <translation>%1 下的副本与其记录不符（磁盘故障？）；完好的副本现为 %2</translation>
    </message>
    <message>
        <source>the copy under %1 differs from its record (disk fault?); no good copy was stored</source>
        <translation>%1 下的副本与其记录不符（磁盘故障？）；未存储完好的副本</translation>
    </message>
    <message>
        <source>the copy under %1 in the backup folder differs from its record (disk fault?); the good copy there is now %2</source>
        <translation>备份文件夹中 %1 下的副本与其记录不符（磁盘故障？）；那里完好的副本现为 %2</translation>
    </message>
    <message>
        <source>the copy under %1 in the backup folder differs from its record (disk fault?); no good copy was stored there</source>
        <translation>备份文件夹中 %1 下的副本与其记录不符（磁盘故障？）；那里未存储完好的副本</translation>
    </message>
    <message>
        <source>copied to the backup folder; the download folder had it</source>
        <translation>已复制到备份文件夹；下载文件夹中已有</translation>
    </message>
    <message>
        <source>copied to the backup folder; the download folder had it (checked)</source>
        <translation>已复制到备份文件夹；下载文件夹中已有（已比对）</translation>
    </message>
    <message>
        <source>one JSON document on stdout in place of the lines</source>
        <translation>在标准输出上给出一个 JSON 文档，代替逐行文字</translation>
    </message>
    <message>
        <source>The backup folder %1 is the backup folder %2 again: it counts once.</source>
        <translation>备份文件夹 %1 与备份文件夹 %2 是同一个文件夹：只算一次。</translation>
    </message>
    <message>
        <source>The backup folders %1 and %2 are on one disk: 2 copies on one disk count as one.</source>
        <translation>备份文件夹 %1 和 %2 在同一块磁盘上：同一磁盘上的 2 份副本只算一份。</translation>
    </message>
    <message>
        <source>Folders: %1, backups %2</source>
        <translation>文件夹：%1，各备份 %2</translation>
    </message>
    <message>
        <source>The backup folder setting %1 is not a full path: no copy is made there.</source>
        <translation>备份文件夹设置 %1 不是完整路径：那里不存储副本。</translation>
    </message>
    <message>
        <source>Another backup folder:</source>
        <translation>另一个备份文件夹：</translation>
    </message>
    <message>
        <source>Remove</source>
        <translation>移除</translation>
    </message>
    <message>
        <source>Add backup folder</source>
        <translation>添加备份文件夹</translation>
    </message>
    <message>
        <source>The command after the offload, %1, ended with status %2.</source>
        <translation>下载后命令 %1 已结束，状态为 %2。</translation>
    </message>
    <message>
        <source>The command after the offload, %1, was ended by signal %2.</source>
        <translation>下载后命令 %1 被信号 %2 终止。</translation>
    </message>
    <message>
        <source>The command after the offload, %1, ran past its limit of %2 s and was ended.</source>
        <translation>下载后命令 %1 超过了 %2 秒的时限，已被终止。</translation>
    </message>
    <message>
        <source>The command after the offload, %1, was stopped.</source>
        <translation>下载后命令 %1 已被停止。</translation>
    </message>
    <message>
        <source>The command after the offload, %1, could not be started: %2</source>
        <translation>下载后命令 %1 无法启动：%2</translation>
    </message>
    <message>
        <source>Its last lines of output:</source>
        <translation>其最后几行输出：</translation>
    </message>
    <message>
        <source>The command after the offload, %1, is running.</source>
        <translation>下载后命令 %1 正在运行。</translation>
    </message>
    <message>
        <source>The command after the offload is not run: not every recording of the card is safe.</source>
        <translation>未运行下载后命令：卡内并非每个文件都已安全保存。</translation>
    </message>
    <message>
        <source>Command after a safe offload (empty: none):</source>
        <translation>安全下载后运行的命令（留空：无）：</translation>
    </message>
    <message>
        <source>Time limit of that command (minutes):</source>
        <translation>该命令的时限（分钟）：</translation>
    </message>
    <message>
        <source>%1 must be a program and its arguments: every quote closed, and none of | &amp; ; &lt; &gt; ( ) $ ` outside quotes.</source>
        <translation>%1 必须是一个程序及其参数：每个引号都已闭合，引号外不含 | &amp; ; &lt; &gt; ( ) $ `。</translation>
    </message>
    <message>
        <source>Offloading %1 recordings that are not safe yet</source>
        <translation>正在转存 %1 个尚未安全的录像</translation>
    </message>
    <message>
        <source>Offloading 1 recording that is not safe yet</source>
        <translation>正在转存 1 个尚未安全的录像</translation>
    </message>
    <message>
        <source>Every recording on the card is safe: nothing to offload.</source>
        <translation>卡上的每个录像都已安全：无需转存。</translation>
    </message>
    <message>
        <source>Offload by itself when the vehicle links</source>
        <translation>潜航器连接后自动转存</translation>
    </message>
    <message>
        <source>Offload finished</source>
        <translation>转存已完成</translation>
    </message>
    <message>
        <source>Offload cancelled</source>
        <translation>转存已取消</translation>
    </message>
    <message>
        <source>Waiting for the camera at %1…</source>
        <translation>正在等待 %1 的相机…</translation>
    </message>
    <message>
        <source>Waiting for the next card: the camera going away and coming back.</source>
        <translation>正在等待下一张卡：相机离开后再次出现。</translation>
    </message>
    <message>
        <source>wait for the camera and offload every recording not safe yet, card after card</source>
        <translation>等待相机并转存每个尚未安全的录像，一张卡接一张卡</translation>
    </message>
    <message>
        <source>with watch: end after one card</source>
        <translation>与 watch 一起：处理一张卡后结束</translation>
    </message>
    <message>
        <source>the job code of the dive folder's name ({job})</source>
        <translation>潜水文件夹名称中的任务代码（{job}）</translation>
    </message>
    <message>
        <source>the setting download/folder_template uses {job}: give the job code with --job CODE</source>
        <translation>设置 download/folder_template 使用了 {job}：请用 --job CODE 给出任务代码</translation>
    </message>
    <message>
        <source>Dive folder: %1</source>
        <translation>潜水文件夹：%1</translation>
    </message>
    <message>
        <source>Job code</source>
        <translation>任务代码</translation>
    </message>
    <message>
        <source>The job code of this dive's folder:</source>
        <translation>本次潜水文件夹的任务代码：</translation>
    </message>
    <message>
        <source>Remember this choice</source>
        <translation>记住此选择</translation>
    </message>
    <message>
        <source>Dive folder template (empty: none):</source>
        <translation>潜水文件夹模板（留空：无）：</translation>
    </message>
    <message>
        <source>Job code used without asking (empty: ask):</source>
        <translation>不再询问时使用的任务代码（留空：询问）：</translation>
    </message>
    <message>
        <source>%1 may use only {date}, {time}, {job}, {dive} and {vehicle}: %2 is none of them.</source>
        <translation>%1 只能使用 {date}、{time}、{job}、{dive} 和 {vehicle}：%2 不在其中。</translation>
    </message>
    <message>
        <source>%1 must name a folder inside the download folder: no / at the start, no part that is empty, starts with a dot or is named ascmhl, no control character, at most %2 characters.</source>
        <translation>%1 必须是下载文件夹内的文件夹：不以 / 开头，没有为空、以点开头或名为 ascmhl 的部分，没有控制字符，最多 %2 个字符。</translation>
    </message>
    <message>
        <source>Empty: each download goes into the folders themselves.</source>
        <translation>留空：每次下载都直接存入文件夹本身。</translation>
    </message>
    <message>
        <source>Gives: %1</source>
        <translation>结果：%1</translation>
    </message>
    <message>
        <source>Offload report</source>
        <translation>下载报告</translation>
    </message>
    <message>
        <source>Safe to format: all %1 recordings %2</source>
        <translation>可以格式化：全部 %1 个文件均%2</translation>
    </message>
    <message>
        <source>All %1 recordings of this offload are safe: %2. It did not include every recording on the card.</source>
        <translation>本次下载的 %1 个文件均已安全保存：%2。本次下载未包含卡内的所有文件。</translation>
    </message>
    <message>
        <source>Not safe to format: %1 of %2 recordings are not safe.</source>
        <translation>不可格式化：%2 个文件中有 %1 个尚未安全保存。</translation>
    </message>
    <message>
        <source>The manifest of %1 records none of its copies.</source>
        <translation>%1 的清单未记录其中的任何副本。</translation>
    </message>
    <message>
        <source>Vehicle</source>
        <translation>设备</translation>
    </message>
    <message>
        <source>not linked</source>
        <translation>未连接</translation>
    </message>
    <message>
        <source>Camera</source>
        <translation>相机</translation>
    </message>
    <message>
        <source>Dive folder</source>
        <translation>潜水文件夹</translation>
    </message>
    <message>
        <source>Job</source>
        <translation>任务</translation>
    </message>
    <message>
        <source>Pilot</source>
        <translation>操作员</translation>
    </message>
    <message>
        <source>Folders</source>
        <translation>文件夹</translation>
    </message>
    <message>
        <source>Started</source>
        <translation>开始时间</translation>
    </message>
    <message>
        <source>Ended</source>
        <translation>结束时间</translation>
    </message>
    <message>
        <source>Bytes</source>
        <translation>字节数</translation>
    </message>
    <message>
        <source>%1 (%2 bytes)</source>
        <translation>%1（%2 字节）</translation>
    </message>
    <message>
        <source>Average speed</source>
        <translation>平均速度</translation>
    </message>
    <message>
        <source>Recording</source>
        <translation>文件</translation>
    </message>
    <message>
        <source>Camera date</source>
        <translation>相机日期</translation>
    </message>
    <message>
        <source>Verified in</source>
        <translation>校验位置</translation>
    </message>
    <message>
        <source>Outcome</source>
        <translation>结果</translation>
    </message>
    <message>
        <source>none</source>
        <translation>无</translation>
    </message>
    <message>
        <source>not safe</source>
        <translation>尚未安全保存</translation>
    </message>
    <message>
        <source>Report: %1</source>
        <translation>报告：%1</translation>
    </message>
    <message>
        <source>Open report</source>
        <translation>打开报告</translation>
    </message>
    <message>
        <source>Pilot's name (empty: none):</source>
        <translation>操作员姓名（留空：无）：</translation>
    </message>
    <message>
        <source>%1: archived and checked (sent again: the first copy did not match)</source>
        <translation>%1：已归档并已校验（第一份副本不一致，已重新发送）</translation>
    </message>
    <message>
        <source>%1: archived and checked</source>
        <translation>%1：已归档并已校验</translation>
    </message>
    <message>
        <source>%1: already archived</source>
        <translation>%1：此前已归档</translation>
    </message>
    <message>
        <source>%1: already on the remote, checked</source>
        <translation>%1：远端已有此文件，已校验</translation>
    </message>
    <message>
        <source>%1: refused: another file under this name is on the remote; it was left as it is</source>
        <translation>%1：已拒绝：远端已有同名的另一个文件，未作任何改动</translation>
    </message>
    <message>
        <source>%1: failed: the remote&apos;s copy does not match (sent twice)</source>
        <translation>%1：失败：远端副本不一致（已发送两次）</translation>
    </message>
    <message>
        <source>%1: failed: could not be sent: %2</source>
        <translation>%1：失败：无法发送：%2</translation>
    </message>
    <message>
        <source>%1: not sent: the local copy no longer matches its manifest</source>
        <translation>%1：未发送：本地副本与其清单不再一致</translation>
    </message>
    <message>
        <source>%1: not sent: the local copy cannot be read: %2</source>
        <translation>%1：未发送：无法读取本地副本：%2</translation>
    </message>
    <message>
        <source>%1: failed: checked, but the remote&apos;s history could not be written: %2</source>
        <translation>%1：失败：已校验，但无法写入远端的历史记录：%2</translation>
    </message>
    <message>
        <source>%1: failed: the remote&apos;s copy could not be checked: %2</source>
        <translation>%1：失败：无法校验远端副本：%2</translation>
    </message>
    <message>
        <source>rclone is not installed: nothing can be archived</source>
        <translation>未安装 rclone：无法归档</translation>
    </message>
    <message>
        <source>The manifest of %1 cannot be read: nothing of it is archived.</source>
        <translation>无法读取 %1 的清单：其中的文件均未归档。</translation>
    </message>
    <message>
        <source>The remote folder %1 cannot be listed: %2</source>
        <translation>无法列出远端文件夹 %1：%2</translation>
    </message>
    <message>
        <source>The history of the remote folder %1 cannot be read: %2</source>
        <translation>无法读取远端文件夹 %1 的历史记录：%2</translation>
    </message>
    <message>
        <source>The history of the remote folder %1 could not be written: %2</source>
        <translation>无法写入远端文件夹 %1 的历史记录：%2</translation>
    </message>
    <message>
        <source>Archived and checked: %1 of %2</source>
        <translation>已归档并校验：%1 / %2</translation>
    </message>
    <message>
        <source>%1 is not a folder: nothing is archived.</source>
        <translation>%1 不是文件夹：未归档任何文件。</translation>
    </message>
    <message>
        <source>the setting archive/remote is empty: there is nowhere to archive to</source>
        <translation>设置 archive/remote 为空：没有归档目标</translation>
    </message>
    <message>
        <source>push the verified dive folders to the archive and check them there</source>
        <translation>将已校验的潜水文件夹推送到归档处并在那里校验</translation>
    </message>
    <message>
        <source>Cancelling the archive…</source>
        <translation>正在取消归档…</translation>
    </message>
    <message>
        <source>Archive: looking at %1…</source>
        <translation>归档：正在查看 %1…</translation>
    </message>
    <message>
        <source>Archive: %1 of %2, %3/s, %4 left</source>
        <translation>归档：%1 / %2，%3/s，剩余 %4</translation>
    </message>
    <message>
        <source>Archive: %1 of %2</source>
        <translation>归档：%1 / %2</translation>
    </message>
    <message>
        <source>Archive to %1:</source>
        <translation>归档到 %1：</translation>
    </message>
    <message>
        <source>The archive was cancelled: the next run sends what is not checked there yet.</source>
        <translation>归档已取消：下次运行将发送远端尚未校验的文件。</translation>
    </message>
    <message>
        <source>Cancel archive</source>
        <translation>取消归档</translation>
    </message>
    <message>
        <source>Archive to, an rclone remote and path (empty: none):</source>
        <translation>归档到（rclone 远端及路径，留空：不归档）：</translation>
    </message>
    <message>
        <source>rclone config file (empty: rclone&apos;s own):</source>
        <translation>rclone 配置文件（留空：rclone 自己的）：</translation>
    </message>
    <message>
        <source>Archive rate limit, as rclone&apos;s --bwlimit (empty: none):</source>
        <translation>归档速率上限，同 rclone 的 --bwlimit（留空：不限）：</translation>
    </message>
    <message>
        <source>%1, and checked on the archive</source>
        <translation>%1，并已在归档处校验</translation>
    </message>
    <message>
        <source>A recording is safe only once its copy on the archive is checked too.</source>
        <translation>只有当录像在归档处的副本也已校验后，它才算安全。</translation>
    </message>
    <message>
        <source>A recording is safe only once its copy on the archive is checked too, and the archive could not be read: %1</source>
        <translation>只有当录像在归档处的副本也已校验后，它才算安全，而归档处无法读取：%1</translation>
    </message>
</context>
<context>
    <name>QPlatformTheme</name>
    <message>
        <source>OK</source>
        <translation>确定</translation>
    </message>
    <message>
        <source>&amp;Yes</source>
        <translation>是(&amp;Y)</translation>
    </message>
    <message>
        <source>&amp;No</source>
        <translation>否(&amp;N)</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>关闭</translation>
    </message>
</context>
</TS>
