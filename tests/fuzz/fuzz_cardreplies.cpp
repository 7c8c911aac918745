// The window's reading of the camera's reply texts: findSubString with every
// pair of delimiters the window uses, and ParseFileInfo's cells, on any text.
#include "FuzzCheck.h"
#include "MainWindow.h"

#include <QApplication>
#include <QTableWidget>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

void quiet(QtMsgType, const QMessageLogContext&, const QString&) {}

// The window's 32-byte value buffer, followed by guard bytes that no call may
// touch.
constexpr int ValueBytes = 32;
constexpr int GuardBytes = 64;
constexpr char Guard = '\x5a';

struct Delimiters
{
    const char* left;
    const char* right;
};

const Delimiters Pairs[] = {
    {"=\"", "\";"}, {"PELAG/", ";"}, {"create=\"", "\";"}, {"size=\"", "\";"}, {"time=\"", "\";"},
};

MainWindow* window = nullptr;
QTableWidget* table = nullptr;

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler(quiet);
    new QApplication(*argc, *argv);
    window = new MainWindow;
    table = window->findChild<QTableWidget*>(QStringLiteral("tableWidgetFileInfo"));
    FUZZ_CHECK(table != nullptr);
    table->setRowCount(1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Reply bodies are read as text that ends at its first zero byte.
    std::vector<char> text(data, data + size);
    text.push_back('\0');

    for (const Delimiters& pair : Pairs) {
        char buffer[ValueBytes + GuardBytes];
        std::memset(buffer, Guard, sizeof buffer);
        int length = -1;
        FUZZ_CHECK(QMetaObject::invokeMethod(
            window, "findSubString", Qt::DirectConnection, Q_RETURN_ARG(int, length),
            Q_ARG(const char*, text.data()), Q_ARG(char*, buffer), Q_ARG(const char*, pair.left),
            Q_ARG(const char*, pair.right)));
        FUZZ_CHECK(length >= 0);
        for (int i = ValueBytes; i < ValueBytes + GuardBytes; ++i) {
            FUZZ_CHECK(buffer[i] == Guard);
        }
        if (length > 0 && length < ValueBytes) {
            // The value found is the one between the delimiters.
            const char* left = std::strstr(text.data(), pair.left);
            FUZZ_CHECK(left != nullptr);
            FUZZ_CHECK(std::memcmp(buffer, left + std::strlen(pair.left), size_t(length)) == 0);
            FUZZ_CHECK(buffer[length] == '\0');
        }
    }

    FUZZ_CHECK(QMetaObject::invokeMethod(window, "ParseFileInfo", Qt::DirectConnection,
                                         Q_ARG(const char*, text.data()), Q_ARG(int, 0)));
    for (int column = 1; column <= 3; ++column) {
        FUZZ_CHECK(table->item(0, column) != nullptr);
    }
    const QString date = table->item(0, 1)->text();
    const QString size_ = table->item(0, 2)->text();
    const QString time = table->item(0, 3)->text();
    // "YYYY-MM-DD  hh:mm:ss" at most, from a value of at most 31 characters.
    FUZZ_CHECK(date.size() <= 20);
    FUZZ_CHECK(size_.endsWith(QLatin1String("MB")) || size_.endsWith(QLatin1String("KB")));
    FUZZ_CHECK(time.endsWith(QLatin1Char('s')));
    return 0;
}
