#include "HTTPClient.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

namespace {

constexpr const char* ContentLengthName = "Content-Length";
constexpr const char* TransferEncodingName = "Transfer-Encoding";
constexpr const char* ChunkedCoding = "chunked";
constexpr const char* CrLf = "\r\n";
// A chunk size with its highest bit set counts as negative and is ignored.
constexpr unsigned long long LargestChunk = 0x7FFFFFFFULL;

const char* methodText(HTTP_REQ_TYPE type)
{
    switch (type) {
    case HTTP_GET:
        return "GET";
    case HTTP_POST:
        return "POST";
    case HTTP_PUT:
        return "PUT";
    case HTTP_DELETE:
        return "DELETE";
    }
    return "";
}

// Decimal value as atoi reads it: blanks and a sign allowed, digits up to the
// first other character, 0 without digits.
int decimalValue(const std::string& text)
{
    return static_cast<int>(std::strtol(text.c_str(), nullptr, 10));
}

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

// A Content-Length value: one plain decimal number in the record's 32 bits, or
// a list of copies of one ("5, 5"). Anything else (a sign, letters, an empty
// value, a number too large) leaves the body's end unknown.
bool contentLengthValue(const std::string& text, std::uint32_t& length)
{
    bool any = false;
    std::uint64_t first = 0;
    size_t at = 0;
    for (;;) {
        while (at < text.size() && isBlank(text[at])) {
            ++at;
        }
        std::uint64_t value = 0;
        size_t digits = 0;
        while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
            value = value * 10 + std::uint64_t(text[at] - '0');
            if (value > UINT32_MAX) {
                return false;
            }
            ++at;
            ++digits;
        }
        while (at < text.size() && isBlank(text[at])) {
            ++at;
        }
        if (digits == 0 || (any && value != first)) {
            return false;
        }
        first = value;
        any = true;
        if (at == text.size()) {
            length = static_cast<std::uint32_t>(first);
            return true;
        }
        if (text[at] != ',') {
            return false;
        }
        ++at;
    }
}

bool endsWithLineFeed(const std::string& line)
{
    return !line.empty() && line.back() == '\n';
}

// Chunk size as "%x" reads it: blanks skipped, optional sign and 0x, digits up to
// the first other character, 0 without digits.
unsigned long long chunkSize(const std::string& line)
{
    return std::strtoull(line.c_str(), nullptr, 16);
}

bool isAsciiLetter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// Bytes that would end the request line or a header line early, or cut it.
bool breaksRequestLine(char c)
{
    return c == '\r' || c == '\n' || c == '\0';
}

// Sends all of `data`; a send that takes nothing is repeated.
bool sendAll(HTTPSession& session, const std::string& data)
{
    const char* next = data.data();
    size_t left = data.size();
    while (left > 0) {
        const int piece = static_cast<int>(std::min<size_t>(left, INT_MAX));
        const int sent = session.send(next, piece);
        if (sent < 0) {
            return false;
        }
        next += sent;
        left -= static_cast<size_t>(sent);
    }
    return true;
}

} // namespace

bool HTTPClient::get(HTTPRequest& request, HTTPResponse& response, std::string& body)
{
    if (!parseUrl(request)) {
        return false;
    }
    HTTPSession session;
    HTTP_REQ_TYPE type = HTTP_GET;
    if (!sendHeader(type, session, request)) {
        return false;
    }
    // A reply whose header never ended has no body to trust.
    if (!readHeader(session, response)) {
        return false;
    }
    return readBody(session, response, body);
}

bool HTTPClient::post(HTTPRequest& request, HTTPResponse& response, const std::string& data,
                      std::string& body)
{
    if (!parseUrl(request)) {
        return false;
    }
    HTTPSession session;
    HTTP_REQ_TYPE type = HTTP_POST;
    if (!sendHeader(type, session, request) || !sendBody(session, data)) {
        return false;
    }
    if (readHeader(session, response) && response.contentLength != 0) {
        readBody(session, response, body);
    }
    return true;
}

bool HTTPClient::startGet(HTTPSession& session, HTTPResponse& response, HTTPRequest& request)
{
    if (!parseUrl(request)) {
        return false;
    }
    HTTP_REQ_TYPE type = HTTP_GET;
    if (!sendHeader(type, session, request)) {
        return false;
    }
    return readHeader(session, response);
}

bool HTTPClient::getData(HTTPSession& session, HTTPResponse& response, std::string& body)
{
    return readBody(session, response, body);
}

void HTTPClient::stopGet(HTTPSession& session)
{
    session.closeSession();
}

bool HTTPClient::startPost(HTTPSession& session, HTTPRequest& request)
{
    if (!parseUrl(request)) {
        return false;
    }
    HTTP_REQ_TYPE type = HTTP_POST;
    return sendHeader(type, session, request);
}

bool HTTPClient::postData(HTTPSession& session, const std::string& data)
{
    return sendBody(session, data);
}

void HTTPClient::stopPost(HTTPSession& session, HTTPResponse& response, std::string& body)
{
    if (readHeader(session, response) && response.contentLength != 0) {
        readBody(session, response, body);
    }
    session.closeSession();
}

void HTTPClient::makeMultipartBody(HTTPMultipart& multipart, std::string& out)
{
    bool first = true;
    for (const auto& [key, part] : multipart.parts) {
        (void)key;
        out += first ? "--" : "\r\n--";
        out += multipart.boundary;
        out += CrLf;
        for (const auto& [name, value] : part.headers) {
            out += name;
            out += ": ";
            out += value;
            out += CrLf;
        }
        out += CrLf;
        out += part.content;
        first = false;
    }
    out += "\r\n--";
    out += multipart.boundary;
    out += "--\r\n";
}

void HTTPClient::makeHeader(HTTP_REQ_TYPE& type, HTTPRequest& request, std::string& out)
{
    out += methodText(type);
    out += ' ';
    out += request.path;
    out += ' ';
    out += request.version;
    out += CrLf;
    out += "Host: ";
    out += request.host;
    if (request.port != HTTPRequest::DefaultPort) {
        out += ':';
        out += std::to_string(request.port);
    }
    out += CrLf;
    for (const auto& [name, value] : request.headers) {
        out += name;
        out += ": ";
        out += value;
        out += CrLf;
    }
    out += CrLf;
}

bool HTTPClient::sendHeader(HTTP_REQ_TYPE& type, HTTPSession& session, HTTPRequest& request)
{
    std::string block;
    makeHeader(type, request, block);
    // 0 (unknown name) would reach the local host, INADDR_NONE (malformed text)
    // the broadcast address: neither is a peer, so no connection is attempted.
    const unsigned int address = hostToLong(request.host);
    if (address == 0 || address == INADDR_NONE) {
        return false;
    }
    if (request.idleTimeoutMs > 0) {
        session.setIdleTimeout(request.idleTimeoutMs);
    }
    if (!session.connect(address, htons(request.port))) {
        return false;
    }
    return sendAll(session, block);
}

bool HTTPClient::readHeader(HTTPSession& session, HTTPResponse& response)
{
    response = HTTPResponse();
    std::string line;
    int blockBytes = 0;
    bool lengthSeen = false;
    bool lengthUsable = true;
    for (;;) {
        const int count = session.readLine(line, HeaderLineLimit);
        if (count <= 0) {
            // The stream ended or failed before the empty line: the record keeps
            // what arrived, but the reply is incomplete.
            return false;
        }
        blockBytes += count;
        if (!endsWithLineFeed(line) || blockBytes > HeaderBlockLimit) {
            // A line cut by its limit or by the end of the stream, or a header
            // that does not end: nothing after it can be trusted.
            return false;
        }
        if (line == CrLf) {
            // A length that cannot be read, or two that disagree, leaves the end
            // of the body unknown: no body is taken from such a reply.
            return lengthUsable;
        }
        std::string name;
        std::string value;
        parseLine(line, name, value);
        if (name.compare(0, 4, "HTTP") == 0) {
            const size_t blank = value.find(' ');
            if (blank != std::string::npos) {
                response.statusCode = decimalValue(value.substr(0, blank));
            }
            continue;
        }
        response.headers[name] = value;
        if (name == TransferEncodingName && value == ChunkedCoding) {
            response.chunked = true;
        }
        if (name == ContentLengthName) {
            std::uint32_t length = 0;
            if (!contentLengthValue(value, length) ||
                (lengthSeen && length != response.contentLength)) {
                lengthUsable = false;
            } else {
                response.contentLength = length;
            }
            lengthSeen = true;
        }
    }
}

bool HTTPClient::readBody(HTTPSession& session, HTTPResponse& response, std::string& body)
{
    if (!response.chunked) {
        // Without a length the end of the connection, or a quiet spell of
        // UndelimitedQuietMs, delimits the body; with one, an end before that
        // many bytes cuts the body short.
        const bool delimited = response.headers.count(ContentLengthName) != 0;
        if (delimited && response.receivedLength >= response.contentLength) {
            return true;
        }
        char buffer[BodyReadSize + 1];
        const int quietMs = std::min(UndelimitedQuietMs, session.idleLimitMs());
        for (;;) {
            // Never past the announced length: what follows is not this body.
            int wanted = BodyReadSize;
            if (delimited) {
                wanted = static_cast<int>(std::min<std::uint32_t>(
                    BodyReadSize, response.contentLength - response.receivedLength));
            }
            const int received = delimited ? session.read(buffer, wanted)
                                           : session.readWithin(buffer, wanted, quietMs);
            if (received < 0) {
                // Quiet for long enough: the peer kept the connection open
                // after the whole body.
                return !delimited && errno == ETIMEDOUT;
            }
            if (received == 0) {
                return !delimited;
            }
            response.receivedLength += static_cast<std::uint32_t>(received);
            body.append(buffer, static_cast<size_t>(received));
            if (delimited && response.receivedLength >= response.contentLength) {
                return true;
            }
        }
    }

    std::string piece;
    for (;;) {
        if (response.chunkRemaining > 0) {
            const int received =
                session.readLimit(piece, static_cast<int>(response.chunkRemaining));
            if (received <= 0) {
                // Chunk cut short by the end of the stream or an error.
                return false;
            }
            response.receivedLength += static_cast<std::uint32_t>(received);
            response.chunkRemaining -= static_cast<std::uint32_t>(received);
            body += piece;
            continue;
        }
        if (session.readLine(piece, ChunkLineLimit) <= 0 || !endsWithLineFeed(piece)) {
            // Ended before the chunk of size zero and the line after it, or a
            // size line longer than its limit, which is no size line at all.
            return false;
        }
        if (response.lastChunk) {
            return true;
        }
        if (piece == CrLf) {
            continue;
        }
        const unsigned long long size = chunkSize(piece);
        if (size > LargestChunk) {
            continue;
        }
        response.chunkRemaining = static_cast<std::uint32_t>(size);
        if (size == 0) {
            response.lastChunk = true;
        }
    }
}

bool HTTPClient::sendBody(HTTPSession& session, const std::string& data)
{
    return sendAll(session, data);
}

bool HTTPClient::parseUrl(HTTPRequest& request)
{
    const std::string& url = request.url;
    if (url.size() < 8 || url.compare(0, 7, "http://") != 0) {
        return false;
    }
    // The URL goes into the request line as it stands: a line break or NUL in it
    // (from a name a peer sent, say) would forge or cut request lines.
    if (std::any_of(url.begin(), url.end(), breaksRequestLine)) {
        return false;
    }
    const std::string rest = url.substr(7);
    const size_t slash = rest.find('/');
    const size_t colon = rest.find(':');
    const bool hasSlash = slash != std::string::npos;
    const bool hasColon = colon != std::string::npos;
    if (hasSlash && hasColon && colon > slash) {
        return false;
    }
    if (hasColon) {
        request.host = rest.substr(0, colon);
        const size_t portEnd = hasSlash ? slash : rest.size();
        request.port =
            static_cast<std::uint16_t>(decimalValue(rest.substr(colon + 1, portEnd - colon - 1)));
        if (hasSlash) {
            request.path = rest.substr(slash);
        }
    } else if (hasSlash) {
        request.host = rest.substr(0, slash);
        request.path = rest.substr(slash);
    } else {
        request.host = rest;
    }
    return true;
}

unsigned int HTTPClient::hostToLong(std::string host)
{
    if (std::any_of(host.begin(), host.end(), isAsciiLetter)) {
        // getaddrinfo rather than gethostbyname: the same first IPv4 address,
        // without a static result shared between threads.
        addrinfo hints{};
        hints.ai_family = AF_INET;
        hints.ai_socktype = SOCK_STREAM;
        addrinfo* found = nullptr;
        if (::getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || found == nullptr) {
            return 0;
        }
        unsigned int address = 0;
        for (const addrinfo* entry = found; entry != nullptr; entry = entry->ai_next) {
            if (entry->ai_family == AF_INET && entry->ai_addr != nullptr) {
                address = reinterpret_cast<const sockaddr_in*>(entry->ai_addr)->sin_addr.s_addr;
                break;
            }
        }
        ::freeaddrinfo(found);
        return address;
    }
    return ::inet_addr(host.c_str());
}

void HTTPClient::parseLine(const std::string& line, std::string& name, std::string& value)
{
    std::string text = line;
    const size_t first = line.find_first_not_of(CrLf);
    if (first != std::string::npos) {
        const size_t last = line.find_last_not_of(CrLf);
        text = line.substr(first, last - first + 1);
    }
    const size_t nul = text.find('\0');
    if (nul != std::string::npos) {
        text.resize(nul);
    }

    if (text.compare(0, 4, "HTTP") == 0) {
        const size_t blank = text.find(' ');
        if (blank != std::string::npos) {
            name += text.substr(0, blank);
            value += text.substr(blank + 1);
        }
        return;
    }
    const size_t separator = text.find(": ");
    if (separator != std::string::npos) {
        name += text.substr(0, separator);
        value += text.substr(separator + 2);
    }
}
