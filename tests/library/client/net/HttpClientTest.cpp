/*
 * Exercises the HTTP client directly against the local test host, without the thread manager. Post
 * sends a body in chunks, asking a ChunkListener before each one and telling it the size
 * afterwards, while the answer goes to a ResponseSink. The tests check the chunk sizes, a listener
 * that stops the upload, and the refusal of other URL schemes.
 */
#include <gtest/gtest.h>

#include "platform/sys/http/HttpClient.h"
#include "tests/library/client/net/TransferTestHost.h"

namespace tavlin::test {
namespace {

class RecordingChunks : public sys::http::ChunkListener {
public:
    // Counts down per question: with allowed at 1, the first chunk passes and the second is
    // refused.
    bool BeforeChunk() override { return allowed-- > 0; }
    void OnChunkWritten(size_t size) override { chunks.push_back(size); }

    int allowed = 100;
    std::vector<size_t> chunks;
};

class CollectingSink : public sys::http::ResponseSink {
public:
    bool OnResponse(const sys::http::Response& response) override {
        status = response.status;
        return true;
    }
    // Appends, because a body may arrive in several calls.
    bool OnBody(const char* data, size_t size) override {
        body.append(data, size);
        return true;
    }

    int32_t status = 0;
    std::string body;
};

class HttpClientTest : public TransferTestHost {
protected:
    sys::http::Request PostTo(const std::string& path) {
        sys::http::Request request;
        request.url = "http://" + mHost->GetHostOption() + path;
        request.headers.push_back("Content-Type: application/octet-stream");
        return request;
    }
};

TEST_F(HttpClientTest, PostsInChunksOfTheGivenSize) {
    const std::string body(120000, 'p');
    RecordingChunks chunks;
    CollectingSink sink;
    EXPECT_EQ(sys::http::Post(PostTo("/client/raw"), body.data(), body.size(), 51200, chunks, sink),
              sys::http::Outcome::Completed);
    // 120000 bytes make two full chunks of 51200 and a last one of 17600; the sizes reported add
    // up to the body.
    EXPECT_EQ(chunks.chunks, (std::vector<size_t>{51200, 51200, 17600}));
    EXPECT_EQ(sink.status, 200);
    EXPECT_EQ(sink.body, "ok");
    ASSERT_EQ(mHost->GetUploads().size(), 1u);
    EXPECT_EQ(mHost->GetUploads()[0].parts.at(0).content, body);
}

TEST_F(HttpClientTest, StopsWhenAChunkIsRefused) {
    const std::string body(120000, 'p');
    RecordingChunks chunks;
    chunks.allowed = 1;
    CollectingSink sink;
    EXPECT_EQ(sys::http::Post(PostTo("/client/raw"), body.data(), body.size(), 51200, chunks, sink),
              sys::http::Outcome::Aborted);
    EXPECT_EQ(chunks.chunks, std::vector<size_t>{51200});
    // An upload stopped partway must not be recorded by the host as a finished one.
    EXPECT_TRUE(mHost->GetUploads().empty());
}

TEST_F(HttpClientTest, RefusesSchemesOtherThanHttp) {
    CollectingSink sink;
    sys::http::Request request;
    // The schemes are turned down with the same outcome as a failed connection, and the empty sink
    // below shows that no file content was read.
    for (const char* url : {"file:///etc/passwd", "ftp://127.0.0.1/x", "gopher://127.0.0.1/"}) {
        request.url = url;
        EXPECT_EQ(sys::http::Get(request, sink), sys::http::Outcome::ConnectFailed) << url;
    }
    EXPECT_TRUE(sink.body.empty());
}

}  // namespace
}  // namespace tavlin::test
