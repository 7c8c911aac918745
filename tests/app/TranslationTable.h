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
// set later by the link panel and the download, 23 is the form's title.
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
