// The window's reading of the camera's reply texts (CardReply): findSubString
// with every pair of delimiters the window uses, the count, the list's
// entries and the information cells, on any text.
#include "CardReply.h"
#include "FuzzCheck.h"

#include <QString>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

void quiet(QtMsgType, const QMessageLogContext&, const QString&) {}

// The window's 32-byte value buffer, followed by guard bytes that no call may
// touch.
constexpr int ValueBytes = CardReply::ValueBufferBytes;
constexpr int GuardBytes = 64;
constexpr char Guard = '\x5a';
// "YYYY-MM-DD  hh:mm:ss" at most.
constexpr int DateTextMax = 20;

struct Delimiters
{
    const char* left;
    const char* right;
};

const Delimiters Pairs[] = {
    {"=\"", "\";"}, {"PELAG/", ";"}, {"create=\"", "\";"}, {"size=\"", "\";"}, {"time=\"", "\";"},
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    qInstallMessageHandler(quiet);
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
        const int length = CardReply::findSubString(text.data(), buffer, pair.left, pair.right);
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

    const CardReply::Count count = CardReply::count(text.data());
    FUZZ_CHECK(count.text.size() <= CardReply::MaxValueLength);

    const QList<CardReply::ListEntry> entries = CardReply::listEntries(text.data());
    // Each entry but the last ends at a ";" of its own.
    FUZZ_CHECK(entries.size() <= int(std::count(text.begin(), text.end(), ';')) + 1);
    // A name comes whole, at any length: the text between a "PELAG/" of the
    // reply and the ";" after it.
    for (const CardReply::ListEntry& entry : entries) {
        FUZZ_CHECK(entry.length >= 0);
        FUZZ_CHECK(entry.name.size() == entry.length);
        FUZZ_CHECK(!entry.name.contains(';') && !entry.name.contains('\0'));
        if (entry.length > 0) {
            FUZZ_CHECK(std::strstr(text.data(), ("PELAG/" + entry.name + ";").constData()) !=
                       nullptr);
        }
    }

    const CardReply::FileInfoCells cells = CardReply::fileInfoCells(text.data());
    FUZZ_CHECK(cells.date.size() <= DateTextMax);
    FUZZ_CHECK(cells.size.endsWith(QLatin1String("MB")) ||
               cells.size.endsWith(QLatin1String("KB")));
    FUZZ_CHECK(cells.duration.endsWith(QLatin1Char('s')));
    return 0;
}
