#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace httplib {
class Server;
struct Response;
}

namespace tavlin::testservice {

// One part of a recorded multipart upload.
struct UploadedPart {
    std::string name;
    std::string filename;
    std::string contentType;
    std::string content;
};

// One POST the web host received.
struct RecordedUpload {
    std::string path;
    std::string contentType;  // the request's Content-Type header as sent
    int64_t contentLength = -1;
    std::vector<UploadedPart> parts;
};

// One GET the web host received, with its headers as sent.
struct RecordedRequest {
    std::string path;
    std::string target;  // the path with its query, as sent
    std::multimap<std::string, std::string> headers;
};

// How the answer for one path misbehaves: to a GET, or to a POST once its upload was recorded.
struct Failure {
    enum Kind { NotFound, Truncated, NoLength, Slow, Redirect };
    Kind kind = NotFound;
    std::string body;          // for Truncated (the declared length is twice its size), NoLength and Slow;
                               // the target for Redirect
    int32_t pieceDelayMs = 0;  // for Slow: the pause before each byte
};

// What the face purchase path ("/client/user/save_face_texture") sells: the member's points, the price
// of each face (head template id), the face texture's template id and the next item id handed out.
// A refusal text, when set, is the answer instead.
// With `pay` set the price is paid from a balance kept elsewhere (the points left, none when they are
// too few; a price of 0 reads them) and `tokens` is unused.
struct FaceSale {
    int32_t tokens = 0;
    std::map<int32_t, int32_t> prices;
    int32_t textureTemplateId = 0;
    int32_t nextItemId = 9000;
    std::string refusal;
    std::function<std::optional<int32_t>(int32_t price)> pay;
};

// The web side of the stand-in service on loopback: GET serves files under a folder (each request is
// recorded with its headers), POST under "/client/" and "/gif/" records the upload and answers with
// a fixed reply (a snapshot upload also leaves its small picture where the member's card reads it,
// under the member's folder); chosen paths fail on purpose. For the member set with SetMember it answers the
// auto sign-in (200, 403 for anybody else) and the redirect address (302 to the site path in "url",
// 403 for another session or target), it answers the web re-login with a scripted reply, and it
// serves small pages of its own for the site's paths.
class WebHost {
public:
    explicit WebHost(std::string staticFolder);
    ~WebHost();
    WebHost(const WebHost&) = delete;
    WebHost& operator=(const WebHost&) = delete;

    // Listens on 127.0.0.1 at the port (0: any free port); false when it cannot bind.
    bool Start(int32_t port = 0);
    void Stop();
    int32_t GetPort() const { return mPort; }
    // "127.0.0.1:<port>", the form of the client's "WebHost" option.
    std::string GetHostOption() const;

    void SetMember(int32_t accountId, const std::string& sessionId);
    // The answer to "/client/user/reconnect/<name>/<password>" (200 with this text; 404 while
    // empty). Success: ReconnectSuccess; a refusal "result=false;message=..."; anything else is
    // sent as it is. A slow answer: SetFailure on the request's path.
    void SetReconnectReply(const std::string& reply);
    // The member the sign-in page signs in: the page posts name and password to "/session/sign_in",
    // which answers with the session and the presence server, or with a refusal.
    void SetSignInMember(const std::string& accountName, const std::string& password, int32_t accountId,
                         const std::string& sessionId, const std::string& presenceHost, int32_t presencePort);
    static std::string ReconnectSuccess(const std::string& accountName, int32_t accountId,
                                        const std::string& presenceHost, int32_t presencePort,
                                        const std::string& sessionId);
    void SetFailure(const std::string& path, const Failure& failure);
    // From now on the answers to POSTs of the path wait, once their upload is recorded and answered
    // here, until holding ends (hold false, or Stop); HeldCount tells how many wait.
    void HoldReplies(const std::string& path, bool hold = true);
    size_t HeldCount() const;
    void ClearFailure(const std::string& path);
    void SetReply(const std::string& reply);
    // Movie uploads ("/client/media/save_new") are answered with a new media id each, counting from
    // the first; until it is set they get the fixed reply.
    void SetMediaIds(int32_t first);
    // Answers the face purchase path from the sale: checks the member's fields and the face, charges
    // its price, keeps the picture under "res/face/" where it is served, and answers the key=value
    // reply; until it is set that path gets the fixed reply.
    void SetFaceSale(const FaceSale& sale);
    FaceSale GetFaceSale() const;
    std::vector<RecordedUpload> GetUploads() const;
    std::vector<RecordedRequest> GetRequests() const;

private:
    void InstallHandlers();
    void InstallSiteHandlers();
    bool IsMember(const std::string& accountId, const std::string& sessionId) const;
    // The member's small snapshot goes where the client's member card reads it. Under mMutex.
    void KeepSnapshot(const RecordedUpload& upload);
    // Records the upload and sets its answer. Under mMutex.
    void AnswerUpload(const RecordedUpload& upload, httplib::Response& response);
    // The answer of the face purchase. Under mMutex.
    std::string SellFace(const RecordedUpload& upload);

    std::string mStaticFolder;
    std::unique_ptr<httplib::Server> mServer;
    std::thread mThread;
    int32_t mPort = 0;
    mutable std::mutex mMutex;
    std::map<std::string, Failure> mFailures;
    std::set<std::string> mHeldPaths;
    size_t mHeld = 0;
    bool mStopping = false;
    std::condition_variable mHoldEnded;
    std::string mReply = "ok";
    int32_t mNextMediaId = 0;  // 0: movie uploads get the fixed reply
    bool mSellsFaces = false;
    FaceSale mFaceSale;
    int32_t mFaceFiles = 0;
    std::string mMemberId;
    std::string mMemberSession;
    std::string mReconnectReply;
    std::string mSignInName;
    std::string mSignInPassword;
    std::string mSignInReply;
    std::vector<RecordedUpload> mUploads;
    std::vector<RecordedRequest> mRequests;
};

// Points the program folder's "WebHost" option (in "common/system.ini") at a stand-in's host option;
// false when the option is missing.
bool SetWebHostOption(const std::string& folder, const std::string& webHost);

}  // namespace tavlin::testservice
