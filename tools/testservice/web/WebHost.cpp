/*
 * Runs an HTTP server on loopback whose answers are set through the setters while the server's own
 * threads read them, with mMutex guarding that shared state. A GET first meets the pre-routing
 * handler, which records it and may answer with a failure; otherwise it goes on to the static
 * folder's files and then to the handlers for the site's paths. An upload is read whole, recorded
 * and answered under the lock, and may wait there before its reply leaves. The constructor
 * installs the handlers, Start binds and runs the server on a thread, and Stop ends the waits, the
 * connections and the thread, in that order.
 */
#include "tools/testservice/web/WebHost.h"

#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "library/common/UserInfo.h"
#include "tools/testservice/web/SignInPage.h"
#include "tools/testservice/web/SitePages.h"

namespace tavlin::testservice {
namespace {

const char* kOctetStream = "application/octet-stream";

// Both callers pass an entry of mFailures while holding mMutex, but httplib runs the content
// providers after the handler has returned and the lock is gone. The providers therefore capture
// copies: by then the entry may have been replaced or erased.
void ServeFailure(const Failure& failure, httplib::Response& response) {
    switch (failure.kind) {
        case Failure::NotFound:
            response.status = 404;
            response.set_content("not found", "text/plain");
            return;
        case Failure::Redirect:
            response.set_redirect(failure.body);
            return;
        case Failure::Truncated: {
            // Declares twice the bytes it sends, then drops the connection.
            const std::string body = failure.body;
            // A body of 5 bytes is announced as 10. The provider writes the 5 at offset 0 and
            // returns false, which httplib takes as a cancelled response, so the client sees good
            // headers and then half the content.
            response.set_content_provider(body.size() * 2, kOctetStream,
                                          [body](size_t offset, size_t, httplib::DataSink& sink) {
                                              if (offset == 0 && !body.empty()) {
                                                  sink.write(body.data(), body.size());
                                              }
                                              return false;
                                          });
            return;
        }
        case Failure::NoLength:
        case Failure::Slow: {
            // Slow sends one byte per call and NoLength the whole body in one piece without a
            // pause. A Slow body of 3 bytes with a delay of 200 ms takes about 600 ms.
            const std::string body = failure.body;
            const int32_t delayMs = failure.kind == Failure::Slow ? failure.pieceDelayMs : 0;
            const size_t piece = failure.kind == Failure::Slow ? 1 : body.size();
            response.set_chunked_content_provider(
                kOctetStream, [body, delayMs, piece](size_t offset, httplib::DataSink& sink) {
                    // httplib calls again with the offset grown by what was written, until done()
                    // ends the chunks. An empty body ends here on the first call.
                    if (offset >= body.size()) {
                        sink.done();
                        return true;
                    }
                    std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
                    const size_t size = std::min(piece, body.size() - offset);
                    return sink.write(body.data() + offset, size);
                });
            return;
        }
    }
}

// Ends the connections this process took on a port: a client that keeps one open and idle would
// hold the server's threads until they gave up on it. The server closes the sockets itself.
void EndConnectionsOnPort(int32_t port) {
    // With the error_code form, a directory that cannot be opened gives an empty loop instead of
    // an exception.
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", error)) {
        const int fd = std::atoi(entry.path().filename().c_str());
        struct stat status {};
        sockaddr_in local{};
        socklen_t length = sizeof(local);
        // Passes by files and pipes, and the descriptor the directory iterator itself has open.
        if (::fstat(fd, &status) != 0 || !S_ISSOCK(status.st_mode)) continue;
        // The family is checked before sin_port is read, because only an IPv4 address has the
        // layout of sockaddr_in.
        if (::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &length) != 0 || local.sin_family != AF_INET) continue;
        // An accepted socket has the listening port as its local port, while a client within this
        // same process has it as its remote one and is left alone. shutdown wakes a thread blocked
        // in a read but keeps the descriptor open, so the server's later close still hits the
        // right socket.
        if (ntohs(local.sin_port) == port) ::shutdown(fd, SHUT_RDWR);
    }
}

}  // namespace

// The handlers capture this, which holds because the class can be neither copied nor moved. They
// read the members at each request, so setters work before and after Start.
WebHost::WebHost(std::string staticFolder)
    : mStaticFolder(std::move(staticFolder)), mServer(std::make_unique<httplib::Server>()) {
    InstallHandlers();
}

// The thread uses the members, so it has to be joined before they are destroyed; destroying a
// joinable std::thread would also end the program.
WebHost::~WebHost() {
    Stop();
}

bool WebHost::Start(int32_t port) {
    {
        std::lock_guard<std::mutex> lock(mMutex);
        // Clears what an earlier Stop left; with the flag still set, held replies would not wait
        // at all.
        mStopping = false;
    }
    // bind_to_any_port gives the chosen port or a negative number, bind_to_port only a bool; both
    // are brought to a port or -1.
    if (port == 0) {
        mPort = mServer->bind_to_any_port("127.0.0.1");
    } else {
        mPort = mServer->bind_to_port("127.0.0.1", port) ? port : -1;
    }
    if (mPort <= 0) {
        mPort = 0;
        return false;
    }
    // Binding was done on the caller's thread, so the port is known and a failure reported on
    // return; only the accept loop runs on the new thread.
    mThread = std::thread([this] { mServer->listen_after_bind(); });
    // A stop before the server runs would be lost, so Start returns only once it runs.
    for (int i = 0; i < 5000 && !mServer->is_running(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return mServer->is_running();
}

void WebHost::HoldReplies(const std::string& path, bool hold) {
    {
        std::lock_guard<std::mutex> lock(mMutex);
        if (hold) {
            mHeldPaths.insert(path);
        } else {
            mHeldPaths.erase(path);
        }
    }
    // Waiters of different paths share this condition variable, so all are woken; each checks its
    // own path and goes back to waiting if that is still held.
    mHoldEnded.notify_all();
}

// Counts a reply only after its upload was recorded, so once this gives 1, GetUploads already
// holds that upload.
size_t WebHost::HeldCount() const {
    std::lock_guard<std::mutex> lock(mMutex);
    return mHeld;
}

// Held handlers are released first, since the listening call returns only when the server's worker
// threads have finished; then accepting stops, idle connections are cut, and the join can end. A
// second call finds no joinable thread and skips that part.
void WebHost::Stop() {
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mStopping = true;
    }
    mHoldEnded.notify_all();
    if (mThread.joinable()) {
        mServer->stop();
        EndConnectionsOnPort(mPort);
        mThread.join();
    }
}

std::string WebHost::GetHostOption() const {
    return "127.0.0.1:" + std::to_string(mPort);
}

// Applies to each request of the path until ClearFailure; a second call replaces the first. The
// path is compared whole and without the query.
void WebHost::SetFailure(const std::string& path, const Failure& failure) {
    std::lock_guard<std::mutex> lock(mMutex);
    mFailures[path] = failure;
}

void WebHost::ClearFailure(const std::string& path) {
    std::lock_guard<std::mutex> lock(mMutex);
    mFailures.erase(path);
}

// The id is kept as text because URLs and form fields bring it as text: "012" does not match
// member 12. An empty session means that nobody is a member.
void WebHost::SetMember(int32_t accountId, const std::string& sessionId) {
    std::lock_guard<std::mutex> lock(mMutex);
    mMemberId = std::to_string(accountId);
    mMemberSession = sessionId;
}

// Fixes only the answer of the sign-in form. IsMember looks at what SetMember stored, so the
// session handed out here is accepted elsewhere only if SetMember got the same one.
void WebHost::SetSignInMember(const std::string& accountName, const std::string& password, int32_t accountId,
                              const std::string& sessionId, const std::string& presenceHost, int32_t presencePort) {
    std::lock_guard<std::mutex> lock(mMutex);
    mSignInName = accountName;
    mSignInPassword = password;
    mSignInReply = ReconnectSuccess(accountName, accountId, presenceHost, presencePort, sessionId);
}

void WebHost::SetReconnectReply(const std::string& reply) {
    std::lock_guard<std::mutex> lock(mMutex);
    mReconnectReply = reply;
}

std::string WebHost::ReconnectSuccess(const std::string& accountName, int32_t accountId,
                                      const std::string& presenceHost, int32_t presencePort,
                                      const std::string& sessionId) {
    return "result=true;account_name=" + accountName + ";account_id=" + std::to_string(accountId) +
           ";presence_host=" + presenceHost + ";presence_port=" + std::to_string(presencePort) +
           ";session_id=" + sessionId;
}

// Takes mMutex itself and so must not be called with it held, as std::mutex is not recursive;
// SellFace, which runs under the lock, compares the fields on its own. The test for an empty
// session keeps empty ids from matching the unset defaults.
bool WebHost::IsMember(const std::string& accountId, const std::string& sessionId) const {
    std::lock_guard<std::mutex> lock(mMutex);
    return !mMemberSession.empty() && accountId == mMemberId && sessionId == mMemberSession;
}

void WebHost::SetReply(const std::string& reply) {
    std::lock_guard<std::mutex> lock(mMutex);
    mReply = reply;
}

// A first id of 500 answers 500, then 501. Zero or less brings the fixed reply back.
void WebHost::SetMediaIds(int32_t first) {
    std::lock_guard<std::mutex> lock(mMutex);
    mNextMediaId = first;
}

// Returns a copy, since the server's threads may append to the list at any moment.
std::vector<RecordedUpload> WebHost::GetUploads() const {
    std::lock_guard<std::mutex> lock(mMutex);
    return mUploads;
}

std::vector<RecordedRequest> WebHost::GetRequests() const {
    std::lock_guard<std::mutex> lock(mMutex);
    return mRequests;
}

void WebHost::InstallHandlers() {
    // httplib looks for a file before it tries the Get handlers, so a file in the folder wins over
    // a built-in page of the same path. Pictures written by SellFace and KeepSnapshot are served
    // this way.
    mServer->set_mount_point("/", mStaticFolder);
    mServer->set_pre_routing_handler([this](const httplib::Request& request, httplib::Response& response) {
        // Other methods are not recorded here; uploads are recorded by their own handler once the
        // body is in.
        if (request.method != "GET") {
            return httplib::Server::HandlerResponse::Unhandled;
        }
        std::lock_guard<std::mutex> lock(mMutex);
        RecordedRequest& recorded = mRequests.emplace_back();
        recorded.path = request.path;
        recorded.target = request.target;
        recorded.headers.insert(request.headers.begin(), request.headers.end());
        auto found = mFailures.find(request.path);
        if (found == mFailures.end()) {
            return httplib::Server::HandlerResponse::Unhandled;
        }
        ServeFailure(found->second, response);
        return httplib::Server::HandlerResponse::Handled;
    });
    mServer->Post("/session/sign_in", [this](const httplib::Request& request, httplib::Response& response) {
        std::lock_guard<std::mutex> lock(mMutex);
        // get_param_value gives an empty string for a missing field, so without the test for an
        // empty name a blank form would sign in while no member is set.
        const bool known = !mSignInName.empty() && request.get_param_value("account_name") == mSignInName &&
                           request.get_param_value("password") == mSignInPassword;
        response.set_content(known ? mSignInReply : "result=false;message=帐号或密码错误", "text/plain; charset=utf-8");
    });
    // The form with a ContentReader gets the body unread, which lets the handler tell a broken-off
    // upload from a complete one.
    mServer->Post("/(client|gif)/.*", [this](const httplib::Request& request, httplib::Response& response,
                                             const httplib::ContentReader& reader) {
        RecordedUpload upload;
        upload.path = request.path;
        upload.contentType = request.get_header_value("Content-Type");
        // Stays -1 when no length was sent, as with a chunked body.
        if (request.has_header("Content-Length")) {
            upload.contentLength = std::stoll(request.get_header_value("Content-Length"));
        }
        bool complete = false;
        if (request.is_multipart_form_data()) {
            // The first callback runs at the start of each part, the second for every piece of its
            // content. Parts arrive one after another, so parts.back() is the one being filled.
            complete = reader(
                [&upload](const httplib::MultipartFormData& part) {
                    upload.parts.push_back({part.name, part.filename, part.content_type, ""});
                    return true;
                },
                [&upload](const char* data, size_t size) {
                    upload.parts.back().content.append(data, size);
                    return true;
                });
        } else {
            // A plain body becomes a single unnamed part, present even when the body is empty.
            upload.parts.emplace_back();
            complete = reader([&upload](const char* data, size_t size) {
                upload.parts.back().content.append(data, size);
                return true;
            });
        }
        // Locked only after the body was read, so a slow upload does not block other requests or
        // the setters.
        std::unique_lock<std::mutex> lock(mMutex);
        if (!complete) {
            response.status = 400;
            return;
        }
        // Settles the response before any hold: a SetReply made while the reply waits no longer
        // changes it.
        AnswerUpload(upload, response);
        if (!mHeldPaths.contains(request.path)) return;
        ++mHeld;
        // httplib sends the response when the handler returns, so waiting here delays it. The wait
        // gives up mMutex meanwhile, which lets other requests, HoldReplies and Stop proceed.
        mHoldEnded.wait(lock, [&] { return mStopping || !mHeldPaths.contains(request.path); });
        --mHeld;
    });
    InstallSiteHandlers();
}

// Recording comes before the failure lookup, so a path set to fail still shows its uploads. The
// first match decides: failure, face sale, media id, fixed reply; a failed movie upload therefore
// uses up no id.
void WebHost::AnswerUpload(const RecordedUpload& upload, httplib::Response& response) {
    if (upload.path == "/client/user/save_snapshot") KeepSnapshot(upload);
    mUploads.push_back(upload);
    if (auto found = mFailures.find(upload.path); found != mFailures.end()) {
        ServeFailure(found->second, response);
        return;
    }
    if (upload.path == "/client/user/save_face_texture" && mSellsFaces) {
        response.set_content(SellFace(upload), "text/plain");
        return;
    }
    if (upload.path == "/client/media/save_new" && mNextMediaId > 0) {
        response.set_content(std::to_string(mNextMediaId++), "text/plain");
        return;
    }
    response.set_content(mReply, "text/plain");
}

// Replaces the whole sale, next item id included. mFaceFiles runs on, so pictures of a later sale
// do not overwrite earlier ones.
void WebHost::SetFaceSale(const FaceSale& sale) {
    std::lock_guard<std::mutex> lock(mMutex);
    mFaceSale = sale;
    mSellsFaces = true;
}

// The copy shows what purchases changed: the next item id and, without pay, the tokens left.
FaceSale WebHost::GetFaceSale() const {
    std::lock_guard<std::mutex> lock(mMutex);
    return mFaceSale;
}

std::string WebHost::SellFace(const RecordedUpload& upload) {
    std::map<std::string, const UploadedPart*> fields;
    // The map points into upload.parts, which outlives it. If a name comes twice, the last part
    // counts.
    for (const UploadedPart& part : upload.parts) fields[part.name] = &part;
    const auto text = [&fields](const char* name) {
        auto found = fields.find(name);
        return found != fields.end() ? found->second->content : std::string();
    };
    const auto balance = [this] { return mFaceSale.pay ? mFaceSale.pay(0).value_or(0) : mFaceSale.tokens; };
    // Built before anything is charged, so a refusal reports the untouched balance.
    const std::string refused = "result=false;token=" + std::to_string(balance());
    if (!mFaceSale.refusal.empty()) return mFaceSale.refusal;
    if (mMemberSession.empty() || text("account_id") != mMemberId || text("session_id") != mMemberSession) {
        return refused;
    }
    const int32_t head = std::atoi(text("head_id").c_str());
    const auto price = mFaceSale.prices.find(head);
    // atoi gives 0 for a missing or non-numeric field, so a purchase without a body card is
    // refused here.
    if (price == mFaceSale.prices.end() || std::atoi(text("body_card_id").c_str()) == 0) return refused;
    int32_t left = 0;
    // pay runs with mMutex held, so it must not call back into methods of this object that lock.
    if (mFaceSale.pay) {
        const std::optional<int32_t> paid = mFaceSale.pay(price->second);
        if (!paid) return refused;
        left = *paid;
    } else {
        if (mFaceSale.tokens < price->second) return refused;
        // With 500 tokens and a price of 120, left and tokens both become 380; a price of 600 was
        // refused above with nothing taken.
        left = mFaceSale.tokens -= price->second;
    }
    // From a next id of 9000 the head gets 9000 and the texture below 9001; without a picture only
    // 9000 is used.
    const int32_t headItemId = mFaceSale.nextItemId++;
    std::string reply = "result=true;token=" + std::to_string(left) + ";template_ids=" +
                        std::to_string(head) + ";item_ids=" + std::to_string(headItemId) +
                        ";price=" + std::to_string(price->second);
    auto picture = fields.find("face_texture");
    if (picture != fields.end() && !mStaticFolder.empty()) {
        // No underscore: the client asks for a resource with each "_" read as "/".
        const std::string name = "res/face/" + mMemberId + "-" + std::to_string(++mFaceFiles) + ".jpg";
        const std::filesystem::path path = std::filesystem::path(mStaticFolder) / name;
        std::error_code ignored;
        std::filesystem::create_directories(path.parent_path(), ignored);
        std::ofstream(path, std::ios::binary | std::ios::trunc) << picture->second->content;
        // The path behind one leading character, as every image path of an item record.
        reply += ";face_texture_path=/" + name + ";face_texture_tempalte_id=" +
                 std::to_string(mFaceSale.textureTemplateId) + ";face_texture_item_id=" +
                 std::to_string(mFaceSale.nextItemId++);
    }
    return reply;
}

void WebHost::KeepSnapshot(const RecordedUpload& upload) {
    // Without a member or a folder there is no place for the picture; the upload is still recorded
    // by the caller.
    if (mMemberId.empty() || mStaticFolder.empty()) return;
    for (const UploadedPart& part : upload.parts) {
        if (part.name != "snapshot_small") continue;
        std::string folder;
        tavlin::MakeUserFolder(std::stoi(mMemberId), folder);
        // The first character is cut because operator/ drops its left side when the right one is
        // absolute: a leading slash would lead out of the static folder.
        const std::filesystem::path path =
            std::filesystem::path(mStaticFolder) / folder.substr(1) / "snapshot" / "snapshot_small.bmp";
        std::error_code ignored;
        std::filesystem::create_directories(path.parent_path(), ignored);
        std::ofstream(path, std::ios::binary | std::ios::trunc) << part.content;
    }
}

void WebHost::InstallSiteHandlers() {
    mServer->Get(R"(/client/user/auto_sign_in/([^/]+)/([^/]+))",
                 [this](const httplib::Request& request, httplib::Response& response) {
                     // matches[0] is the whole path, so the account id is group 1 and the session
                     // group 2.
                     const bool member = IsMember(request.matches[1], request.matches[2]);
                     response.status = member ? 200 : 403;
                     response.set_content(member ? "result=true" : "result=false", "text/plain");
                 });
    mServer->Get(R"(/client/user/sign_in/([^/]+))", [](const httplib::Request&, httplib::Response& response) {
        response.set_content(std::string(SignInPage()), "text/html; charset=utf-8");
    });
    // The name may be empty, the password may not. Neither is compared with anything; the scripted
    // reply alone decides.
    mServer->Get(R"(/client/user/reconnect/([^/]*)/([^/]+))",
                 [this](const httplib::Request&, httplib::Response& response) {
                     std::lock_guard<std::mutex> lock(mMutex);
                     response.status = mReconnectReply.empty() ? 404 : 200;
                     response.set_content(mReconnectReply, "text/plain");
                 });
    mServer->Get(R"(/client/user/redirect/([^/]+)/([^/]+)/)",
                 [this](const httplib::Request& request, httplib::Response& response) {
                     const std::string target = request.get_param_value("url");
                     // A browser reads a target starting with two slashes as another host. "/shop"
                     // passes, while "//shop", "/" and an empty target get 403.
                     const bool sitePath = target.size() > 1 && target[0] == '/' && target[1] != '/';
                     if (!sitePath || !IsMember(request.matches[1], request.matches[2])) {
                         response.status = 403;
                         response.set_content("forbidden", "text/plain");
                         return;
                     }
                     response.set_redirect(target);
                 });
    for (const SitePage& page : SitePages()) {
        const std::string body = page.body.empty()
                                     ? "<h1>" + std::string(page.title) + "</h1><p>" + std::string(page.text) + "</p>"
                                     : std::string(page.body);
        // Built once per page and captured by value; only the member mark is left for each
        // request, since the member can change after the handlers are installed.
        const std::string html = "<html><head><meta charset=\"utf-8\"><title>" + std::string(page.title) +
                                 "</title></head><body bgcolor=\"#FFF8EE\" text=\"#5A3A1A\">" + body +
                                 "</body></html>";
        mServer->Get(std::string(page.path), [this, html](const httplib::Request&, httplib::Response& response) {
            std::string content = html;
            const std::string member = [this] {
                std::lock_guard<std::mutex> lock(mMutex);
                return mMemberId.empty() ? std::string("0") : mMemberId;
            }();
            // The search resumes at the start of the inserted text. It still ends, because the id
            // is a plain number and cannot contain the mark.
            for (size_t at = content.find(kMemberMark); at != std::string::npos; at = content.find(kMemberMark, at)) {
                content.replace(at, kMemberMark.size(), member);
            }
            response.set_content(content, "text/html; charset=utf-8");
        });
    }
}

// The folder must end with a slash, as the file name is appended directly. A file that cannot be
// read gives an empty text, hence false with nothing written.
bool SetWebHostOption(const std::string& folder, const std::string& webHost) {
    std::ifstream in(folder + "common/system.ini", std::ios::binary);
    std::string options{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    const size_t at = options.find("WebHost=");
    if (at == std::string::npos) return false;
    // Replaces up to the line's end and keeps the newline. On a last line without one, find gives
    // npos and the huge count is cut at the end of the text.
    options.replace(at, options.find('\n', at) - at, "WebHost=" + webHost);
    std::ofstream(folder + "common/system.ini", std::ios::trunc) << options;
    return true;
}

}  // namespace tavlin::testservice
