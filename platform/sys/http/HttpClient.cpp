/*
 * Runs blocking GET and POST requests on libcurl and passes the answer to the caller's
 * ResponseSink as it arrives. Each call makes its own easy handle; Perform sets the common
 * options, runs the transfer and turns the result into an Outcome. Meanwhile libcurl calls
 * SinkAdapter::Write with the body and, for a POST, ChunkReader::Read for the upload. Either can
 * stop the transfer through libcurl's error return values, which come out as Outcome::Aborted. Get
 * may run Perform several times on one handle to follow redirects itself.
 */
#include "platform/sys/http/HttpClient.h"

#include <curl/curl.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>

namespace sys::http {
namespace {

void InitializeOnce() {
    // The global setup has to be finished before a handle is made; call_once makes threads that
    // arrive during the first call wait for it.
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct EasyDeleter {
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
struct ListDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

constexpr long kMaxRedirects = 5;

// "scheme://host:port" of an address, the port said even when it is the scheme's own; empty when
// the address does not parse.
std::string OriginOf(const char* url) {
    std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> parts(curl_url(), &curl_url_cleanup);
    if (!parts || curl_url_set(parts.get(), CURLUPART_URL, url, 0) != CURLUE_OK) return {};
    std::string origin;
    for (const CURLUPart part : {CURLUPART_SCHEME, CURLUPART_HOST, CURLUPART_PORT}) {
        char* text = nullptr;
        // CURLU_DEFAULT_PORT fills in a port that the address leaves out, so an https address
        // without one equals the same address with 443.
        if (curl_url_get(parts.get(), part, &text, CURLU_DEFAULT_PORT) != CURLUE_OK || !text) return {};
        origin += std::string(part == CURLUPART_SCHEME ? "" : part == CURLUPART_HOST ? "://" : ":") + text;
        // curl_url_get hands over a string of its own, which must go back through curl_free.
        curl_free(text);
    }
    return origin;
}

// Calls OnResponse once, on the first body piece or after an empty body. Where redirects are
// followed by hand, a redirect to the same origin is kept to be followed and its body dropped.
class SinkAdapter {
public:
    SinkAdapter(CURL* handle, ResponseSink& sink, bool sameOriginRedirects = false)
        : mHandle(handle), mSink(sink), mSameOriginRedirects(sameOriginRedirects) {}

    // The address of a redirect to follow; empty when the answer was given.
    const std::string& Redirect() const { return mRedirect; }
    // Ready for the answer of the next address.
    void Restart() {
        mRedirect.clear();
        mAnnounced = mAccepted = false;
    }

    bool EnsureResponse() {
        if (mAnnounced) {
            return mAccepted;
        }
        mAnnounced = true;
        Response response;
        long status = 0;
        curl_easy_getinfo(mHandle, CURLINFO_RESPONSE_CODE, &status);
        char* next = nullptr;
        char* from = nullptr;
        // libcurl reports a redirect address here only when it does not follow redirects itself.
        // The test for an empty origin keeps two addresses that do not parse from counting as
        // equal.
        if (mSameOriginRedirects && status >= 300 && status <= 399 &&
            curl_easy_getinfo(mHandle, CURLINFO_REDIRECT_URL, &next) == CURLE_OK && next &&
            curl_easy_getinfo(mHandle, CURLINFO_EFFECTIVE_URL, &from) == CURLE_OK && from &&
            !OriginOf(from).empty() && OriginOf(from) == OriginOf(next)) {
            // Copied, because the text belongs to the handle. Accepting the answer lets Write
            // swallow this body without an abort, and the sink hears nothing of it.
            mRedirect = next;
            mAccepted = true;
            return true;
        }
        // Stays -1 when the length is not known.
        curl_off_t length = -1;
        curl_easy_getinfo(mHandle, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
        response.status = static_cast<int32_t>(status);
        response.contentLength = length;
        char* url = nullptr;
        if (curl_easy_getinfo(mHandle, CURLINFO_EFFECTIVE_URL, &url) == CURLE_OK && url) response.url = url;
        mAccepted = mSink.OnResponse(response);
        return mAccepted;
    }

    static size_t Write(char* data, size_t one, size_t count, void* self) {
        auto* adapter = static_cast<SinkAdapter*>(self);
        const size_t size = one * count;
        // A return value other than the size given makes libcurl end the transfer with
        // CURLE_WRITE_ERROR.
        if (!adapter->EnsureResponse()) {
            return CURL_WRITEFUNC_ERROR;
        }
        if (!adapter->mRedirect.empty()) {
            return size;  // the body of a redirect that is followed
        }
        if (!adapter->mSink.OnBody(data, size)) {
            return CURL_WRITEFUNC_ERROR;
        }
        return size;
    }

private:
    CURL* mHandle;
    ResponseSink& mSink;
    bool mSameOriginRedirects;
    std::string mRedirect;
    bool mAnnounced = false;
    bool mAccepted = false;
};

// Hands the body to libcurl chunk by chunk, asking before each chunk.
class ChunkReader {
public:
    // A chunk size of 0 is raised to 1: with empty chunks ReadInto would return 0, which libcurl
    // takes as the end of the body.
    ChunkReader(const char* body, size_t size, size_t chunkSize, ChunkListener& listener)
        : mBody(body), mSize(size), mChunkSize(std::max<size_t>(chunkSize, 1)), mListener(listener) {}

    static size_t Read(char* dest, size_t one, size_t count, void* self) {
        return static_cast<ChunkReader*>(self)->ReadInto(dest, one * count);
    }

private:
    // libcurl's buffer and the chunk size are independent, so one chunk may take several calls.
    // For 10 bytes, chunks of 4 and a capacity of 3, the calls return 3, 1, 3, 1, 2 and then 0.
    // BeforeChunk is asked ahead of the first, third and fifth call, and OnChunkWritten is told 4,
    // 4 and 2.
    size_t ReadInto(char* dest, size_t capacity) {
        if (mChunkLeft == 0) {
            // An empty body ends here on the first call, without asking the listener.
            if (mOffset == mSize) {
                return 0;
            }
            if (!mListener.BeforeChunk()) {
                return CURL_READFUNC_ABORT;
            }
            mChunkLeft = std::min(mChunkSize, mSize - mOffset);
            // Kept for the report to the listener, since mChunkLeft has counted down to 0 by then.
            mChunkTotal = mChunkLeft;
        }
        const size_t size = std::min(capacity, mChunkLeft);
        std::memcpy(dest, mBody + mOffset, size);
        mOffset += size;
        mChunkLeft -= size;
        if (mChunkLeft == 0) {
            mListener.OnChunkWritten(mChunkTotal);
        }
        return size;
    }

    const char* mBody;
    size_t mSize;
    size_t mChunkSize;
    ChunkListener& mListener;
    size_t mOffset = 0;
    size_t mChunkLeft = 0;
    size_t mChunkTotal = 0;
};

// libcurl has one code for time limits, so running out of time while connecting gives TimedOut,
// not ConnectFailed. The default takes in the rest, such as a reset connection, a body cut short
// or libcurl's own limit on redirects.
Outcome ToOutcome(CURLcode code) {
    switch (code) {
        case CURLE_OK:
            return Outcome::Completed;
        case CURLE_UNSUPPORTED_PROTOCOL:
        case CURLE_URL_MALFORMAT:
        case CURLE_COULDNT_RESOLVE_PROXY:
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_CONNECT:
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_PEER_FAILED_VERIFICATION:
            return Outcome::ConnectFailed;
        case CURLE_ABORTED_BY_CALLBACK:
        case CURLE_WRITE_ERROR:
        case CURLE_READ_ERROR:
            return Outcome::Aborted;
        case CURLE_OPERATION_TIMEDOUT:
            return Outcome::TimedOut;
        default:
            return Outcome::Broken;
    }
}

Outcome Perform(CURL* handle, const Request& request, SinkAdapter& adapter, std::string* error) {
    char message[CURL_ERROR_SIZE] = {};
    // libcurl keeps a pointer to this list and does not copy it, so it has to live until
    // curl_easy_perform returns.
    std::unique_ptr<curl_slist, ListDeleter> headers;
    for (const std::string& line : request.headers) {
        headers.reset(curl_slist_append(headers.release(), line.c_str()));
    }
    curl_easy_setopt(handle, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers.get());
    curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, message);
    // Keeps libcurl from using signals for its timeouts, which act on the whole process and do not
    // suit a program with threads.
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    // With sameOriginRedirects libcurl hands back the redirect itself, so that SinkAdapter can
    // compare the origins before a new request goes out.
    curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, request.sameOriginRedirects ? 0L : 1L);
    curl_easy_setopt(handle, CURLOPT_MAXREDIRS, kMaxRedirects);
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L);
    // The value 2 demands that the certificate names the host; VERIFYPEER alone checks only the
    // chain of trust.
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(request.timeouts.connectMs));
    // There is no limit on the total time: a slow transfer may go on as long as it keeps moving.
    curl_easy_setopt(handle, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(handle, CURLOPT_LOW_SPEED_TIME, static_cast<long>(request.timeouts.stallSeconds));
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &SinkAdapter::Write);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, &adapter);

    CURLcode code = curl_easy_perform(handle);
    // An empty body never reaches Write, so the sink gets its OnResponse here. If Write has
    // already announced the answer, this only returns the stored verdict. A refusal is turned into
    // an abort.
    if (code == CURLE_OK && !adapter.EnsureResponse()) {
        code = CURLE_ABORTED_BY_CALLBACK;
    }
    // The text is set after a success as well, so callers should judge by the Outcome and not by
    // whether it is empty.
    if (error) {
        *error = message[0] ? message : curl_easy_strerror(code);
    }
    return ToOutcome(code);
}

}  // namespace

const char* OutcomeText(Outcome outcome) {
    switch (outcome) {
        case Outcome::Completed:
            return "completed";
        case Outcome::ConnectFailed:
            return "connect failed";
        case Outcome::Aborted:
            return "aborted";
        case Outcome::TimedOut:
            return "timed out";
        case Outcome::Broken:
            return "broken";
    }
    return "";
}

Outcome Get(const Request& request, ResponseSink& sink, std::string* error) {
    InitializeOnce();
    std::unique_ptr<CURL, EasyDeleter> handle(curl_easy_init());
    if (!handle) {
        return Outcome::ConnectFailed;
    }
    SinkAdapter adapter(handle.get(), sink, request.sameOriginRedirects);
    curl_easy_setopt(handle.get(), CURLOPT_HTTPGET, 1L);
    Outcome outcome = Perform(handle.get(), request, adapter, error);
    // Redirects to the same origin, followed by hand; one too many is a failure.
    Request next = request;
    // Hops 0 to 4 each follow one redirect; a sixth redirect finds hops at 5 and ends the request.
    for (long hops = 0; outcome == Outcome::Completed && !adapter.Redirect().empty(); ++hops) {
        if (hops == kMaxRedirects) {
            if (error) *error = "too many redirects";
            return Outcome::Broken;
        }
        // Has to be copied before Restart, which clears the string that Redirect refers to.
        next.url = adapter.Redirect();
        adapter.Restart();
        outcome = Perform(handle.get(), next, adapter, error);
    }
    return outcome;
}

Outcome Post(const Request& request, const char* body, size_t size, size_t chunkSize, ChunkListener& chunks,
             ResponseSink& sink, std::string* error) {
    InitializeOnce();
    std::unique_ptr<CURL, EasyDeleter> handle(curl_easy_init());
    if (!handle) {
        return Outcome::ConnectFailed;
    }
    SinkAdapter adapter(handle.get(), sink);
    ChunkReader reader(body, size, chunkSize, chunks);
    Request withoutContinue = request;
    // A header name with nothing after the colon removes that header. Otherwise libcurl may
    // announce a large body with "Expect: 100-continue" and wait for the server's reply before
    // sending it.
    withoutContinue.headers.push_back("Expect:");
    curl_easy_setopt(handle.get(), CURLOPT_POST, 1L);
    // Tells libcurl the length in advance for Content-Length; it must equal what the reader hands
    // out in total.
    curl_easy_setopt(handle.get(), CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(size));
    curl_easy_setopt(handle.get(), CURLOPT_READFUNCTION, &ChunkReader::Read);
    curl_easy_setopt(handle.get(), CURLOPT_READDATA, &reader);
    return Perform(handle.get(), withoutContinue, adapter, error);
}

}  // namespace sys::http
