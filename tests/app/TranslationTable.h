#pragma once

#include <QString>
#include <QVector>

// The window's language table, written out independently of the .ts files so
// that the tests catch a wrong or missing text in either of them.
namespace TranslationTable {

struct Row
{
    int number;
    const char* source;
    const char* chinese;
};

// Rows 1 to 19 are the texts that follow the language at once, 20 to 22 are
// set later by the link panel and the download, 23 is the form's title, 24 on
// are the Cancel button and the download's status and reason texts.
inline const QVector<Row>& rows()
{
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
        {24, "Cancel", "取消"},
        {25, "Cancelling: %1", "正在取消：%1"},
        {26, "file %1 of %2", "第 %1 个，共 %2 个"},
        {27, "%1 of %2", "%1 / %2"},
        {28, "%1/s", "%1/秒"},
        {29, "%1 left", "剩余 %1"},
        {30, "%1 s", "%1 秒"},
        {31, "%1 min %2 s", "%1 分 %2 秒"},
        {32, "%1 h %2 min", "%1 小时 %2 分"},
        {33, "Downloaded %1 of %2", "已下载 %1 个（共 %2 个）"},
        {34, "%1 already downloaded", "%1 个此前已下载"},
        {35, "%1 stored under a new name: %2", "%1 个以新名称保存：%2"},
        {36, "%1 failed: %2", "%1 个失败：%2"},
        {37, "cancelled: %1 not downloaded", "已取消：%1 个未下载"},
        {38, "%1 (%2)", "%1（%2）"},
        {39, ", ", "、"},
        {40, "and %1 more", "另有 %1 个"},
        {41, "Download failed: %1", "下载失败：%1"},
        {42, "the camera answered %1", "相机应答 %1"},
        {43, "the camera stopped sending", "相机停止发送数据"},
        {44, "the connection was lost", "连接已断开"},
        {45, "the camera could not be reached", "无法连接相机"},
        {46, "the camera's reply could not be read", "无法读取相机的应答"},
        {47, "the disk is full", "磁盘已满"},
        {48, "the folder cannot be written", "文件夹无法写入"},
        {49, "the name is not allowed", "文件名不允许"},
        {50, "the file could not be written (error %1)", "文件无法写入（错误 %1）"},
    };
    return table;
}

inline QString source(int number)
{
    return QString::fromUtf8(rows().at(number - 1).source);
}

inline QString chinese(int number)
{
    return QString::fromUtf8(rows().at(number - 1).chinese);
}

} // namespace TranslationTable
