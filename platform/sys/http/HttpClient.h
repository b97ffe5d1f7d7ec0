#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// HTTP requests over libcurl: GET with a streamed body and POST of an in-memory body in chunks.
// Only http:// and https:// are spoken, redirects included; https verifies the peer's certificate.
namespace sys::http {

struct Timeouts {
    int32_t connectMs = 15000;
    // The transfer fails when fewer than one byte a second moves for this long.
    int32_t stallSeconds = 30;
};

struct Request {
    std::string url;
    std::vector<std::string> headers;  // "Name: value" lines
    Timeouts timeouts;
    // Redirects are followed (at most 5); with sameOriginRedirects only those to the same scheme,
    // host and port, and a redirect elsewhere is itself the answer.
    bool sameOriginRedirects = false;
};

struct Response {
    int32_t status = 0;
    int64_t contentLength = -1;  // -1 when the server sent none
    std::string url;             // the address that answered, after redirects
};

enum class Outcome : int32_t {
    Completed,      // the whole exchange ran; look at the status
    ConnectFailed,  // no connection (bad host, refused, bad URL)
    Aborted,        // a callback asked to stop
    TimedOut,
    Broken,  // the connection failed during the exchange (a body cut short, a reset)
};

const char* OutcomeText(Outcome outcome);

// Receives the answer of a request.
class ResponseSink {
public:
    virtual ~ResponseSink() = default;
    // Called once with the final status and length, before any body; false stops the transfer.
    virtual bool OnResponse(const Response& response) = 0;
    // One piece of the body; false stops the transfer.
    virtual bool OnBody(const char* data, size_t size) = 0;
};

// Paces an upload: asked before each chunk, told after each chunk has been handed to the connection.
class ChunkListener {
public:
    virtual ~ChunkListener() = default;
    // False stops the upload before the next chunk.
    virtual bool BeforeChunk() = 0;
    virtual void OnChunkWritten(size_t size) = 0;
};

Outcome Get(const Request& request, ResponseSink& sink, std::string* error = nullptr);

// Sends body[0, size) in chunks of at most chunkSize bytes.
Outcome Post(const Request& request, const char* body, size_t size, size_t chunkSize, ChunkListener& chunks,
             ResponseSink& sink, std::string* error = nullptr);

}  // namespace sys::http
