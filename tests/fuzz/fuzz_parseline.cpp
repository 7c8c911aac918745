// HTTPClient::parseLine on any line, as readHeader hands it every header line.
#include "FuzzCheck.h"
#include "HTTPClient.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    HTTPClient client;
    const std::string line(reinterpret_cast<const char*>(data), size);
    // Outputs are appended to: start from text that must stay in front.
    std::string name = "n:";
    std::string value = "v:";
    client.parseLine(line, name, value);
    FUZZ_CHECK(name.compare(0, 2, "n:") == 0 && value.compare(0, 2, "v:") == 0);
    const std::string gotName = name.substr(2);
    const std::string gotValue = value.substr(2);
    FUZZ_CHECK(gotName.size() + gotValue.size() <= line.size());
    FUZZ_CHECK(gotName.find('\0') == std::string::npos && gotValue.find('\0') == std::string::npos);
    // Both come from the line, in order: the name first, then the value.
    if (!gotName.empty()) {
        FUZZ_CHECK(line.find(gotName) != std::string::npos);
    }
    if (!gotValue.empty()) {
        FUZZ_CHECK(line.find(gotValue) != std::string::npos);
    }
    return 0;
}
