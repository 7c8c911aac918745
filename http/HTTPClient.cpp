#include "HTTPClient.h"

#include "HttpReader.h"
#include "SessionSource.h"
#include "StringSink.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

namespace {

constexpr const char* ContentLengthName = "Content-Length";
constexpr const char* CrLf = "\r\n";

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

char lowerAscii(char c)
{
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

bool equalsIgnoringCase(const std::string& a, const std::string& b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return lowerAscii(x) == lowerAscii(y);
           });
}

// Whether a Connection header's list of options holds `option`, in any case.
bool connectionHas(const HTTPHeaderMap& headers, const char* option)
{
    for (const auto& [name, value] : headers) {
        if (!equalsIgnoringCase(name, "Connection")) {
            continue;
        }
        size_t start = 0;
        while (start <= value.size()) {
            size_t end = value.find(',', start);
            if (end == std::string::npos) {
                end = value.size();
            }
            std::string token = value.substr(start, end - start);
            const size_t first = token.find_first_not_of(" \t");
            const size_t last = token.find_last_not_of(" \t");
            token =
                first == std::string::npos ? std::string() : token.substr(first, last - first + 1);
            if (equalsIgnoringCase(token, option)) {
                return true;
            }
            start = end + 1;
        }
    }
    return false;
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
        response.failure = HTTPResponse::Failure::NoConnection;
        return false;
    }
    HTTPSession session(limits);
    HTTP_REQ_TYPE type = HTTP_GET;
    // A reply whose header never ended has no body to trust.
    bool ok = sendHeader(type, session, request) && readHeader(session, response);
    if (ok) {
        noteRequestClose(request, response);
        ok = readBody(session, response, body);
    }
    if (ok) {
        response.failure = HTTPResponse::Failure::None;
    } else if (response.unreadable != ReplyFault::None) {
        response.failure = HTTPResponse::Failure::Unreadable;
    } else if (session.timedOut()) {
        response.failure = HTTPResponse::Failure::TimedOut;
    } else if (!session.connected()) {
        response.failure = HTTPResponse::Failure::NoConnection;
    } else {
        response.failure = HTTPResponse::Failure::Broken;
    }
    return ok;
}

void HTTPClient::noteRequestClose(const HTTPRequest& request, HTTPResponse& response)
{
    if (connectionHas(request.headers, "close")) {
        response.endsWithConnection = true;
    }
}

bool HTTPClient::post(HTTPRequest& request, HTTPResponse& response, const std::string& data,
                      std::string& body)
{
    if (!parseUrl(request)) {
        return false;
    }
    HTTPSession session(limits);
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
    if (!readHeader(session, response)) {
        return false;
    }
    noteRequestClose(request, response);
    return true;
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
    SessionSource source(session);
    const ReplyRules rules = ReplyRules::client();
    HttpReader reader(source, rules);
    ReplyHead head;
    const ReadResult result = reader.readHead(head);
    // The record keeps what arrived, even of a reply that is incomplete.
    response.statusCode = head.statusCode;
    for (const std::string& line : head.lines) {
        std::string name;
        std::string value;
        parseLine(line, name, value);
        response.headers[name] = value;
    }
    // The framing as far as the header went, and the first length as it
    // reads alone, even where a later one disagrees.
    HttpReader::frame(head, rules);
    response.chunked = head.coding == ReplyHead::Coding::Chunked;
    for (const auto& [name, value] : head.fields) {
        if (name == ContentLengthName) {
            std::uint64_t length = 0;
            if (HttpReader::lengthOf({value}, rules, length) == ReplyHead::Length::Valid) {
                response.contentLength = static_cast<std::uint32_t>(length);
            }
            break;
        }
    }
    if (result != ReadResult::Complete) {
        if (ReplyFaults::unreadable(result)) {
            response.unreadable = reader.fault();
        }
        return false;
    }
    // A body without a length ends with the connection when the peer said
    // so, or speaks HTTP/1.0 without keep-alive.
    response.endsWithConnection =
        connectionHas(response.headers, "close") ||
        (head.oldVersion && !connectionHas(response.headers, "keep-alive"));
    // A length that cannot be read, or two that disagree, leaves the end of
    // the body unknown: no body is taken from such a reply.
    response.unreadable = ReplyFaults::ofFraming(head);
    return head.framing != ReplyHead::Framing::Unusable;
}

bool HTTPClient::readBody(HTTPSession& session, HTTPResponse& response, std::string& body)
{
    SessionSource source(session);
    HttpReader reader(source, ReplyRules::client());
    StringSink sink(body);
    ReadResult result = ReadResult::Complete;
    if (response.chunked) {
        result = reader.readChunked(sink);
        response.lastChunk = reader.lastChunkRead();
        if (result == ReadResult::Complete) {
            response.chunkRemaining = 0;
        }
    } else if (response.headers.count(ContentLengthName) != 0) {
        // With a length, an end before that many bytes cuts the body short;
        // no byte past it is taken: what follows is not this body.
        if (response.receivedLength < response.contentLength) {
            result = reader.readSized(response.contentLength - response.receivedLength, sink);
        }
    } else {
        // Without one, the end of the connection ends the body; only on a
        // connection both sides keep open does a quiet spell of
        // UndelimitedQuietMs after its first byte end it too. Until that
        // byte, and on a connection that closes, the wait is the idle limit.
        const int quietMs =
            response.endsWithConnection ? 0 : std::min(UndelimitedQuietMs, session.idleLimitMs());
        result = reader.readToEnd(sink, quietMs, response.receivedLength > 0);
    }
    response.receivedLength += static_cast<std::uint32_t>(reader.bodyBytes());
    if (ReplyFaults::unreadable(result)) {
        response.unreadable = reader.fault();
    }
    return result == ReadResult::Complete;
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
