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
        <source>%1 (%2)</source>
        <translation>%1（%2）</translation>
    </message>
    <message>
        <source>, </source>
        <translation>、</translation>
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
</context>
</TS>
