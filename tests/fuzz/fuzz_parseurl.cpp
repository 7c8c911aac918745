// HTTPClient::parseUrl, and hostToLong on numeric hosts, on any text.
#include "FuzzCheck.h"
#include "HTTPClient.h"

#include <algorithm>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    HTTPClient client;
    HTTPRequest request;
    // The values a previous request left, which a URL without port or path keeps.
    request.host = "before";
    request.port = 8080;
    request.path = "/before";
    request.url.assign(reinterpret_cast<const char*>(data), size);
    const HTTPRequest before = request;

    if (!client.parseUrl(request)) {
        FUZZ_CHECK(request.host == before.host && request.port == before.port &&
                   request.path == before.path);
        return 0;
    }
    FUZZ_CHECK(request.url.compare(0, 7, "http://") == 0);
    for (const std::string* part : {&request.host, &request.path}) {
        FUZZ_CHECK(std::none_of(part->begin(), part->end(),
                                [](char c) { return c == '\r' || c == '\n' || c == '\0'; }));
    }
    FUZZ_CHECK(request.host.find('/') == std::string::npos);
    FUZZ_CHECK(request.path == before.path || request.path[0] == '/');
    FUZZ_CHECK(request.host.size() + 7 <= request.url.size());

    std::string header;
    HTTP_REQ_TYPE type = HTTP_GET;
    client.makeHeader(type, request, header);
    FUZZ_CHECK(header.compare(header.size() - 4, 4, "\r\n\r\n") == 0);

    // Names would be looked up; only numeric hosts go to the resolver here.
    const bool letters = std::any_of(request.host.begin(), request.host.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    });
    if (!letters) {
        (void)client.hostToLong(request.host);
    }
    return 0;
}
