/*
 * Builds a multipart form in memory, posts it in chunks and reports the course of the upload
 * through UploadCallback. Execute calls BuildBody, where AddFormFields fills mBody through the Add
 * methods; if it returns false, the upload fails before anything is sent. During the post, Chunks
 * asks the producer before each piece and ReplySink asks while the reply comes in, so an
 * interruption can stop either half.
 */
#include "library/client/net/UploadCommand.h"

#include <fstream>
#include <functional>
#include <iterator>

#include "library/client/net/ThreadProducer.h"
#include "library/common/Logger.h"

namespace tavlin {
namespace {

const char* kCrLf = "\r\n";
const char* kOctetStream = "application/octet-stream";

// Form names and file names go inside a quoted header parameter.
bool IsSafeParameter(const std::string& text) {
    // A line break would end the header line early and a quote would end the parameter, so text
    // with either is refused. Empty text passes.
    return text.find_first_of("\r\n\"") == std::string::npos;
}

std::string BaseName(const std::string& path) {
    // Both separators count, so the last of either kind decides: dir\sub/pic.png gives pic.png. A
    // path that ends in a separator gives an empty name.
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string Disposition(const std::string& name) {
    return "Content-Disposition: form-data; name=\"" + name + "\"";
}

std::string FileDisposition(const std::string& name, const std::string& fileName,
                            const std::string& contentType) {
    return Disposition(name) + "; filename=\"" + fileName + "\"" + kCrLf + "Content-Type: " + contentType;
}

// Collects the reply of the upload; an interruption while the reply comes in stops the transfer.
class ReplySink : public sys::http::ResponseSink {
public:
    explicit ReplySink(std::function<bool()> interrupted) : mIsInterrupted(std::move(interrupted)) {}
    bool OnResponse(const sys::http::Response& response) override {
        mStatus = response.status;
        return !Stopped();
    }
    bool OnBody(const char* data, size_t size) override {
        if (Stopped()) return false;
        mReply.append(data, size);
        return true;
    }

    int32_t mStatus = 0;
    std::string mReply;
    bool mInterrupted = false;

private:
    bool Stopped() {
        // Once seen, an interruption sticks. Execute still finds it after the post, even if the
        // producer has been resumed in the meantime.
        if (!mInterrupted && mIsInterrupted()) mInterrupted = true;
        return mInterrupted;
    }
    std::function<bool()> mIsInterrupted;
};

}  // namespace

// Asks the producer before each chunk and reports each chunk written.
class UploadCommand::Chunks : public sys::http::ChunkListener {
public:
    explicit Chunks(UploadCommand& command) : mCommand(command) {}

    bool BeforeChunk() override {
        mInterrupted = mCommand.IsInterrupted();
        return !mInterrupted;
    }
    void OnChunkWritten(size_t size) override { mCommand.OnChunkWritten(size); }

    bool mInterrupted = false;

private:
    UploadCommand& mCommand;
};

UploadCommand::UploadCommand(const std::string& hostOption, std::string path, UploadCallback& callback,
                             UploadCallback::Requester requester, ThreadProducer* producer,
                             sys::http::Timeouts timeouts)
    : mPath(std::move(path)),
      mCallback(callback),
      mRequester(std::move(requester)),
      mProducer(producer),
      mTimeouts(timeouts) {
    SetHost(hostOption);
}

// Splits the host option into scheme, host and port. With https and host:8443 the port is 8443;
// without a colon it is 443 for https and 80 otherwise, and substr with npos keeps the whole rest
// as the host. An option without a scheme leaves mScheme as it was.
void UploadCommand::SetHost(const std::string& hostOption) {
    std::string rest = hostOption;
    for (const char* scheme : {"http", "https"}) {
        const std::string prefix = std::string(scheme) + "://";
        if (rest.starts_with(prefix)) {
            mScheme = scheme;
            rest = rest.substr(prefix.size());
        }
    }
    const size_t colon = rest.find(':');
    mHost = rest.substr(0, colon);
    mPort =
        colon == std::string::npos ? (mScheme == "https" ? 443 : 80) : std::atoi(rest.c_str() + colon + 1);
}

std::string UploadCommand::BuildHeader() {
    return std::string("Content-type: multipart/form-data, boundary=") + kBoundary + kCrLf;
}

// On failure body is left untouched and error holds the last refusal. mBody is cleared on both
// paths, since a moved-from string has no guaranteed content and a half-built form must not leak
// into the next build.
bool UploadCommand::BuildBody(std::string& body, std::string& error) {
    mBody.clear();
    mError.clear();
    const bool built = AddFormFields();
    if (built) {
        // The trailing two dashes mark the last delimiter of the form; without them a receiver
        // cannot tell that no part follows.
        mBody += std::string("--") + kBoundary + "--" + kCrLf;
        body = std::move(mBody);
    }
    mBody.clear();
    error = mError;
    return built;
}

bool UploadCommand::AddTextField(const std::string& name, const std::string& value) {
    if (!IsSafeParameter(name)) {
        return Refuse("form name refused: " + name);
    }
    return AppendPart(Disposition(name), value);
}

bool UploadCommand::AddIntField(const std::string& name, int32_t value) {
    return AddTextField(name, std::to_string(value));
}

bool UploadCommand::AddFileField(const std::string& filePath, const std::string& name,
                                 const std::string& contentType) {
    const std::string fileName = BaseName(filePath);
    if (!IsSafeParameter(name) || !IsSafeParameter(fileName)) {
        return Refuse("form name refused: " + name + " " + fileName);
    }
    std::ifstream file(filePath, std::ios::binary);
    if (!file) {
        return Refuse(filePath + " file no exist");
    }
    const std::string content{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    if (file.bad()) {
        return Refuse(filePath + " cannot be read");
    }
    return AppendPart(FileDisposition(name, fileName, contentType), content);
}

// Adds a file part with no content. The file is not opened, so it need not exist; only its base
// name is used.
bool UploadCommand::AddEmptyFilePart(const std::string& filePath, const std::string& name) {
    const std::string fileName = BaseName(filePath);
    if (!IsSafeParameter(name) || !IsSafeParameter(fileName)) {
        return Refuse("form name refused: " + name + " " + fileName);
    }
    return AppendPart(FileDisposition(name, fileName, kOctetStream), {});
}

bool UploadCommand::AppendPart(const std::string& disposition, const std::string& content) {
    const std::string delimiter = std::string("--") + kBoundary;
    // A receiver splits the form at this delimiter, so content holding it would be cut in two.
    // Each part is the delimiter line, its headers, a blank line, the content and a line break
    // that belongs to the next delimiter.
    if (content.find(delimiter) != std::string::npos) {
        return Refuse("a form part contains the boundary");
    }
    mBody += delimiter + kCrLf + disposition + kCrLf + kCrLf;
    mBody += content;
    mBody += kCrLf;
    return true;
}

// Returns false so that a caller can record the reason and fail in one statement.
bool UploadCommand::Refuse(const std::string& reason) {
    mError = reason;
    return false;
}

bool UploadCommand::IsInterrupted() const {
    // A command without a producer counts as not interrupted.
    return mProducer && mProducer->IsInterrupted();
}

void UploadCommand::OnChunkWritten(size_t size) {
    mCallback.Report(mRequester, UploadCallback::Progress, static_cast<int64_t>(size));
}

void UploadCommand::OnFailed(const std::string& reason) {
    mCallback.Report(mRequester, UploadCallback::Failed, 0, reason);
}

void UploadCommand::Execute() {
    std::string body;
    std::string error;
    if (!BuildBody(body, error)) {
        TV_LOG_ERROR(TV_NV(mPath) << TV_NV(error));
        mCallback.Report(mRequester, UploadCallback::Failed, 0, error);
        return;
    }
    // The total covers the whole body, delimiters and part headers included, so it is larger than
    // the files alone. It is queued before the post so that it precedes any progress.
    mCallback.Report(mRequester, UploadCallback::TotalKnown, static_cast<int64_t>(body.size()));

    sys::http::Request request;
    request.url = mScheme + "://" + mHost + ":" + std::to_string(mPort) + "/" + mPath;
    std::string header = BuildHeader();
    // BuildHeader ends its line with CR and LF, two characters that are cut off here because the
    // request takes the header as a list entry without them.
    header.resize(header.size() - 2);
    request.headers.push_back(header);
    request.timeouts = mTimeouts;
    ReplySink reply([this] { return IsInterrupted(); });
    Chunks chunks(*this);
    const sys::http::Outcome outcome =
        sys::http::Post(request, body.data(), body.size(), kChunkSize, chunks, reply, &error);
    // Interruption is checked before the outcome, because a transfer stopped by these listeners
    // may not count as completed and would otherwise be reported as failed. After the total,
    // exactly one of Interrupted, Failed or Reply ends the upload.
    if (chunks.mInterrupted || reply.mInterrupted) {
        mCallback.Report(mRequester, UploadCallback::Interrupted);
    } else if (outcome != sys::http::Outcome::Completed) {
        TV_LOG_ERROR(TV_NV(request.url)
                     << "outcome=" << sys::http::OutcomeText(outcome) << ' ' << TV_NV(error));
        mCallback.Report(mRequester, UploadCallback::Failed, 0,
                         std::string(sys::http::OutcomeText(outcome)) + ": " + error);
    } else if (reply.mStatus < 200 || reply.mStatus > 299) {
        // A completed exchange can still fail: 204 is accepted, while 302, 404 or a status left at
        // 0 is not.
        TV_LOG_ERROR(TV_NV(request.url) << TV_NV(reply.mStatus));
        mCallback.Report(mRequester, UploadCallback::Failed, 0, "status=" + std::to_string(reply.mStatus));
    } else {
        mCallback.Report(mRequester, UploadCallback::Reply, 0, reply.mReply);
    }
}

}  // namespace tavlin
