#pragma once

#include "HTTPMultipart.h"
#include "HTTPRequest.h"
#include "HTTPResponse.h"
#include "HTTPSession.h"
#include "HTTP_REQ_TYPE.h"
#include "ReplyRules.h"

#include <string>

// One HTTP/1.1 request and its response on a connection of its own. Outputs
// are appended to the caller's strings, never assigned. The client holds only
// the time limits of the sessions it makes; the records belong to the caller.
class HTTPClient
{
public:
    // get() and post() make their sessions with these limits.
    explicit HTTPClient(const HTTPSession::Limits& limits = {}) : limits(limits) {}

    // Fixed sizes of the exchange, those of the reply reader's client rules
    // (ReplyRules::client).
    static constexpr int HeaderLineLimit = int(ReplyRules::ClientHeaderLineBytes);
    // The whole header block: a peer that never ends its header fails the
    // reply here instead of holding the caller for good.
    static constexpr int HeaderBlockLimit = int(ReplyRules::ClientHeaderBlockBytes);
    static constexpr int ChunkLineLimit = int(ReplyRules::ClientChunkLineBytes);
    static constexpr int BodyReadSize = int(ReplyRules::ClientBlockBytes);
    // A body without a length or chunks ends with its connection. On a
    // connection that both sides keep open (embedded servers leave it open
    // after such a reply), the peer has sent it all once this long has passed
    // without a byte after the body's first one.
    static constexpr int UndelimitedQuietMs = 2000;

    // True when the reply's status line was read and its body read to its
    // end; the status code is the caller's to judge.
    bool get(HTTPRequest& request, HTTPResponse& response, std::string& body);
    // True when the request header and `data` were sent.
    bool post(HTTPRequest& request, HTTPResponse& response, const std::string& data,
              std::string& body);

    // Three-step forms: the caller owns the session, the last step closes it.
    bool startGet(HTTPSession& session, HTTPResponse& response, HTTPRequest& request);
    bool getData(HTTPSession& session, HTTPResponse& response, std::string& body);
    void stopGet(HTTPSession& session);
    bool startPost(HTTPSession& session, HTTPRequest& request);
    bool postData(HTTPSession& session, const std::string& data);
    void stopPost(HTTPSession& session, HTTPResponse& response, std::string& body);

    void makeMultipartBody(HTTPMultipart& multipart, std::string& out);

    // The steps the operations above are built from.
    void makeHeader(HTTP_REQ_TYPE& type, HTTPRequest& request, std::string& out);
    bool sendHeader(HTTP_REQ_TYPE& type, HTTPSession& session, HTTPRequest& request);
    bool readHeader(HTTPSession& session, HTTPResponse& response);
    bool readBody(HTTPSession& session, HTTPResponse& response, std::string& body);
    // After readHeader: a request that said "Connection: close" has its
    // length-less body end with the connection, whatever the reply said.
    void noteRequestClose(const HTTPRequest& request, HTTPResponse& response);
    bool sendBody(HTTPSession& session, const std::string& data);

    // Text only, no socket.
    bool parseUrl(HTTPRequest& request);
    unsigned int hostToLong(std::string host);
    void parseLine(const std::string& line, std::string& name, std::string& value);

private:
    HTTPSession::Limits limits;
};
