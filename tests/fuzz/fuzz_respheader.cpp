// DownloadFileThread::get_resp_header on any header text.
#include "DownloadFileThread.h"
#include "FuzzCheck.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

void quiet(QtMsgType, const QMessageLogContext&, const QString&) {}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    qInstallMessageHandler(quiet);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The thread's own header read never keeps a zero byte; the text ends at one.
    std::vector<char> text(data, data + size);
    text.push_back('\0');
    static DownloadFileThread* thread = new DownloadFileThread;
    const resp_header h = thread->get_resp_header(text.data());

    FUZZ_CHECK(h.status_code >= 0 && h.status_code <= 999);
    FUZZ_CHECK(std::memchr(h.content_type, '\0', sizeof h.content_type) != nullptr);
    FUZZ_CHECK(h.content_length >= 0);
    FUZZ_CHECK(h.length_state == resp_header::LengthValid || h.content_length == 0);
    if (h.length_state != resp_header::LengthAbsent) {
        // Only a field of that name (any case) gives a length state.
        const QByteArray lower = QByteArray(text.data()).toLower();
        FUZZ_CHECK(lower.contains("content-length"));
    }
    return 0;
}
