#pragma once

#include <cstdint>
#include <string>

#include "library/client/net/ThreadCommand.h"
#include "library/client/net/UploadCallback.h"
#include "platform/sys/http/HttpClient.h"

namespace tavlin {

class ThreadProducer;

// Sends one multipart/form-data POST to the web host: the form is built in memory, then written in
// chunks of 51,200 bytes with progress, and the producer's interrupt is checked before each chunk.
class UploadCommand : public ThreadCommand {
public:
    static constexpr const char* kBoundary = "Varnue";
    static constexpr size_t kChunkSize = 51200;

    // hostOption: the "WebHost" option, a host optionally followed by ":" and a port (80 without);
    // path: the request's object name without the leading "/".
    UploadCommand(const std::string& hostOption, std::string path, UploadCallback& callback,
                  UploadCallback::Requester requester, ThreadProducer* producer,
                  sys::http::Timeouts timeouts);

    void Execute() override;
    void OnFailed(const std::string& reason) override;

    // The whole request body; false (with the reason) when the form data is refused.
    bool BuildBody(std::string& body, std::string& error);
    static std::string BuildHeader();

    const std::string& GetHost() const { return mHost; }
    int32_t GetPort() const { return mPort; }
    const std::string& GetPath() const { return mPath; }

protected:
    // Appends the command's fields; each Add... returns false once the form is refused.
    virtual bool AddFormFields() = 0;
    bool AddTextField(const std::string& name, const std::string& value);
    bool AddIntField(const std::string& name, int32_t value);
    // The file's base name is sent as its file name; a file that cannot be read refuses the form.
    bool AddFileField(const std::string& filePath, const std::string& name,
                      const std::string& contentType = "application/octet-stream");
    // A file part without content, for a file that may be absent.
    bool AddEmptyFilePart(const std::string& filePath, const std::string& name);
    // Each chunk of at most kChunkSize bytes, once written: reported as progress.
    virtual void OnChunkWritten(size_t size);

private:
    class Chunks;

    void SetHost(const std::string& hostOption);
    bool Refuse(const std::string& reason);
    bool AppendPart(const std::string& disposition, const std::string& content);
    bool IsInterrupted() const;

    std::string mScheme = "http";
    std::string mHost;
    int32_t mPort = 80;
    std::string mPath;
    UploadCallback& mCallback;
    UploadCallback::Requester mRequester;
    ThreadProducer* mProducer;
    sys::http::Timeouts mTimeouts;
    std::string mBody;
    std::string mError;
};

}  // namespace tavlin
