/*
 * Checks the upload commands in two ways: the multipart form each one builds, compared byte for
 * byte, and its journey to a loopback web host and back to a listener. Most of the tests run a
 * command on their own thread and then deliver its results frame by frame. The tests that use
 * TvThreadManager leave the sending to its workers and poll DeliverResults until both listeners
 * have what they expect. The last tests run against the demo's own site and shop.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

#include "library/client/net/ThreadProducer.h"
#include "library/client/net/TvThreadManager.h"
#include "library/client/net/UploadFaceoff.h"
#include "library/client/net/UploadFirstOpen.h"
#include "library/client/net/UploadMovieCmd.h"
#include "library/client/net/UploadPictureCmd.h"
#include "library/client/net/UploadSnapshotCmd.h"
#include "tests/library/client/net/TransferTestHost.h"
#include "tools/testservice/DemoPresence.h"

namespace tavlin::test {
namespace {

// Closes a form: the boundary with two hyphens in front, as before each part, and two more behind
// it.
const std::string kEnd = "--Varnue--\r\n";

// The empty line separates the part's header from its value, and the line break after the value
// leads to the next boundary. For the name "id" the part is 57 bytes plus the value.
std::string TextPart(const std::string& name, const std::string& value) {
    return "--Varnue\r\nContent-Disposition: form-data; name=\"" + name + "\"\r\n\r\n" + value + "\r\n";
}

std::string FilePart(const std::string& name, const std::string& fileName, const std::string& content) {
    return "--Varnue\r\nContent-Disposition: form-data; name=\"" + name + "\"; filename=\"" + fileName +
           "\"\r\nContent-Type: application/octet-stream\r\n\r\n" + content + "\r\n";
}

// Completed uploads leave exactly two events, "before" with the total and "after" with the reply.
// Progress is only summed in sent, because the number of progress calls depends on how the body is
// split and delivered.
class RecordingUploadListener : public UploadCallbackListener {
public:
    void OnBeforeUpload(int32_t total) override { events.push_back("before " + std::to_string(total)); }
    void OnUploading(int32_t bytes) override { sent += bytes; }
    void OnAfterUpload(const std::string& reply) override { events.push_back("after " + reply); }
    void OnInterrupt() override { events.push_back("interrupt"); }
    void OnUploadFailed(const std::string& reason) override { events.push_back("failed " + reason); }

    std::vector<std::string> events;
    int64_t sent = 0;
};

class UploadTest : public TransferTestHost {
protected:
    // Builds the form without sending anything, so a test can learn the total size first and then
    // run the same command. On failure the command's own reason is printed.
    std::string Body(UploadCommand& command) {
        std::string body;
        std::string error;
        EXPECT_TRUE(command.BuildBody(body, error)) << error;
        return body;
    }

    std::string Refusal(UploadCommand& command) {
        std::string body;
        std::string error;
        EXPECT_FALSE(command.BuildBody(body, error));
        return error;
    }

    // Sends on the calling thread and then plays eight delivery frames, enough for the few events
    // of one upload, so the listener's record can be checked as soon as this returns.
    void Run(UploadCommand& command) {
        command.Execute();
        for (int frame = 0; frame < 8; ++frame) {
            mCallback.Execute();
        }
    }

    // The producer matters only for interruption: with a null one there is no worker whose
    // interrupt could stop the upload.
    UploadSnapshotCmd Snapshot(const std::string& big, const std::string& small,
                               ThreadProducer* producer = nullptr) {
        return UploadSnapshotCmd(mHost->GetHostOption(), big, small, mCallback, mListener.AddRequest(),
                                 producer);
    }

    UploadCallback mCallback;
    RecordingUploadListener mListener;
};

TEST_F(UploadTest, SnapshotBodyHoldsTwoFilePartsUnderTheirBaseNames) {
    WriteFile(mRoot.File("shots/big.png"), std::string(10, 'B'));
    WriteFile(mRoot.File("shots/small.png"), std::string(20, 's'));
    auto command = Snapshot(mRoot.File("shots/big.png"), mRoot.File("shots/small.png"));
    // Spelled out in full, without TextPart and FilePart, so the layout is pinned independently of
    // those helpers. The folder "shots" does not appear in the file names.
    EXPECT_EQ(Body(command),
              "--Varnue\r\n"
              "Content-Disposition: form-data; name=\"snapshot\"; filename=\"big.png\"\r\n"
              "Content-Type: application/octet-stream\r\n"
              "\r\n"
              "BBBBBBBBBB\r\n"
              "--Varnue\r\n"
              "Content-Disposition: form-data; name=\"snapshot_small\"; filename=\"small.png\"\r\n"
              "Content-Type: application/octet-stream\r\n"
              "\r\n"
              "ssssssssssssssssssss\r\n"
              "--Varnue--\r\n");
    EXPECT_EQ(UploadCommand::BuildHeader(), "Content-type: multipart/form-data, boundary=Varnue\r\n");
}

TEST_F(UploadTest, FaceBodyWithoutTextureHoldsOnlyTheFourFields) {
    // The second number, 99, appears nowhere in the expected body: with an empty texture only the
    // head id, the card id, the session and the account are sent.
    UploadFaceoff command(mHost->GetHostOption(), {7, 99, -3, "", "sess", 42}, mCallback, nullptr, nullptr);
    EXPECT_EQ(Body(command), TextPart("head_id", "7") + TextPart("body_card_id", "-3") +
                                 TextPart("session_id", "sess") + TextPart("account_id", "42") + kEnd);
    EXPECT_EQ(command.GetPath(), "client/user/save_face_texture");
}

TEST_F(UploadTest, MovieBodyFollowsTheFormAndSendsAnEmptyThumbnailWhenItIsMissing) {
    // A path without an extension: the command finds its files by adding .flv, .3gp, .tvs and .jpg
    // to it. No .jpg is written here, so its part is sent with a name but no content.
    const std::string base = mRoot.File("movie/m");
    WriteFile(base + ".flv", "FLV");
    WriteFile(base + ".3gp", "3GP");
    WriteFile(base + ".tvs", "TVS");
    UploadMovieData data{"Title", "Line one\r\nline two", "tag", -5, "bc", "1,2", true, "sess", 42, base};
    UploadMovieCmd command(mHost->GetHostOption(), data, mCallback, nullptr, nullptr);
    // The form has its own order, not that of the struct: the category goes before the tags
    // although it is stored after them. The line break inside the description is kept as it is.
    EXPECT_EQ(Body(command), TextPart("media[title]", "Title") +
                                 TextPart("media[desc]", "Line one\r\nline two") +
                                 TextPart("media[category_id]", "-5") + TextPart("media[media_tags]", "tag") +
                                 TextPart("media[security]", "1") + TextPart("body_card_id", "bc") +
                                 TextPart("item_template_ids", "1,2") + TextPart("session_id", "sess") +
                                 TextPart("account_id", "42") + FilePart("flv", "m.flv", "FLV") +
                                 FilePart("gp3", "m.3gp", "3GP") + FilePart("tvs", "m.tvs", "TVS") +
                                 FilePart("jpg", "m.jpg", "") + kEnd);
    // False is sent as "0" rather than by leaving the field out.
    data.security = false;
    UploadMovieCmd insecure(mHost->GetHostOption(), data, mCallback, nullptr, nullptr);
    EXPECT_NE(Body(insecure).find(TextPart("media[security]", "0")), std::string::npos);
}

TEST_F(UploadTest, FirstOpenBodyHoldsTheId) {
    UploadFirstOpen command(mHost->GetHostOption(), "001a2b3c4d5e", mCallback, nullptr, nullptr);
    EXPECT_EQ(Body(command),
              "--Varnue\r\n"
              "Content-Disposition: form-data; name=\"id\"\r\n"
              "\r\n"
              "001a2b3c4d5e\r\n"
              "--Varnue--\r\n");
}

TEST_F(UploadTest, RefusesUnsafeNamesBoundaryInsidePartsAndMissingFiles) {
    WriteFile(mRoot.File("ok.png"), "ok");
    // The files with odd names do exist, so they are refused for the name and not for being
    // absent. A quote would end the file name early in the part's header, and a carriage return
    // would break the header line.
    WriteFile(mRoot.File("a\"b.png"), "x");
    WriteFile(mRoot.File("a\rb.png"), "x");
    // The boundary inside the content would make a reader end the part there and take the rest for
    // a new one.
    WriteFile(mRoot.File("bound.png"), "before\r\n--Varnue\r\nafter");
    struct Case {
        std::string big;
        std::string expected;
    } cases[] = {
        {mRoot.File("a\"b.png"), "form name refused"},
        {mRoot.File("a\rb.png"), "form name refused"},
        {mRoot.File("bound.png"), "a form part contains the boundary"},
        {mRoot.File("absent.png"), mRoot.File("absent.png file no exist")},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.big);
        auto command = Snapshot(item.big, mRoot.File("ok.png"));
        EXPECT_TRUE(Refusal(command).starts_with(item.expected));
    }
    // Text values are checked like file contents, and the boundary is refused even in the middle
    // of a line.
    UploadFirstOpen boundary(mHost->GetHostOption(), "x--Varnue", mCallback, nullptr, nullptr);
    EXPECT_EQ(Refusal(boundary), "a form part contains the boundary");
}

TEST_F(UploadTest, RefusedFormIsReportedAndNotSent) {
    auto command = Snapshot(mRoot.File("absent.png"), mRoot.File("absent.png"));
    Run(command);
    // The failure is the only event: a form that cannot be built gives no "before", since there is
    // no total to report.
    EXPECT_EQ(mListener.events, std::vector<std::string>{"failed " + mRoot.File("absent.png file no exist")});
    EXPECT_TRUE(mHost->GetUploads().empty());
}

TEST_F(UploadTest, PictureGoesAsOneBmpPartUnderItsBaseName) {
    WriteFile(mRoot.File("pictures/frame.bmp"), "BM1234");
    // Takes host and port as two values, unlike the other commands, which split them out of one
    // host option.
    UploadPictureCmd command("127.0.0.1", mHost->GetPort(), mRoot.File("pictures/frame.bmp"), mCallback,
                             mListener.AddRequest(), nullptr);
    const std::string body = Body(command);
    EXPECT_EQ(body,
              "--Varnue\r\n"
              "Content-Disposition: form-data; name=\"pic\"; filename=\"frame.bmp\"\r\n"
              "Content-Type: image/bmp\r\n"
              "\r\n"
              "BM1234\r\n"
              "--Varnue--\r\n");
    Run(command);
    // The "ok" is what the host replies when the test sets no reply of its own.
    EXPECT_EQ(mListener.events,
              (std::vector<std::string>{"before " + std::to_string(body.size()), "after ok"}));
    const auto uploads = mHost->GetUploads();
    ASSERT_EQ(uploads.size(), 1u);
    EXPECT_EQ(uploads[0].path, "/gif/upload");
    ASSERT_EQ(uploads[0].parts.size(), 1u);
    EXPECT_EQ(uploads[0].parts[0].contentType, "image/bmp");
    EXPECT_EQ(uploads[0].parts[0].content, "BM1234");
}

TEST_F(UploadTest, MissingPictureIsReportedAndNotSent) {
    UploadPictureCmd command("127.0.0.1", mHost->GetPort(), mRoot.File("absent.bmp"), mCallback,
                             mListener.AddRequest(), nullptr);
    Run(command);
    EXPECT_EQ(mListener.events, std::vector<std::string>{"failed " + mRoot.File("absent.bmp file no exist")});
    EXPECT_TRUE(mHost->GetUploads().empty());
}

TEST_F(UploadTest, HostOptionGivesHostAndPort) {
    // Without a scheme or a port the result is port 80, a written port is used as it stands, and
    // https gives 443. The scheme is not part of the host.
    struct Case {
        const char* option;
        const char* host;
        int32_t port;
    } cases[] = {{"web.test", "web.test", 80},
                 {"web.test:8080", "web.test", 8080},
                 {"https://web.test", "web.test", 443}};
    for (const Case& item : cases) {
        UploadFirstOpen command(item.option, "id", mCallback, nullptr, nullptr);
        EXPECT_EQ(command.GetHost(), item.host);
        EXPECT_EQ(command.GetPort(), item.port);
    }
}

TEST_F(UploadTest, SnapshotReachesTheHostWithProgressAndReply) {
    WriteFile(mRoot.File("big.png"), std::string(1000, 'B'));
    WriteFile(mRoot.File("small.png"), std::string(100, 's'));
    auto command = Snapshot(mRoot.File("big.png"), mRoot.File("small.png"));
    const std::string body = Body(command);
    // A reply of 3000 characters shows that a long answer reaches the listener whole.
    mHost->SetReply(std::string(3000, 'r'));
    Run(command);
    ASSERT_EQ(mListener.events.size(), 2u);
    EXPECT_EQ(mListener.events[0], "before " + std::to_string(body.size()));
    EXPECT_EQ(mListener.events[1], "after " + std::string(3000, 'r'));
    // Progress counts the bytes of the whole body, form headers and boundaries included, and not
    // just the 1100 bytes of the two files.
    EXPECT_EQ(mListener.sent, static_cast<int64_t>(body.size()));
    const auto uploads = mHost->GetUploads();
    ASSERT_EQ(uploads.size(), 1u);
    EXPECT_EQ(uploads[0].path, "/client/user/save_snapshot");
    EXPECT_EQ(uploads[0].contentType, "multipart/form-data, boundary=Varnue");
    EXPECT_EQ(uploads[0].contentLength, static_cast<int64_t>(body.size()));
    ASSERT_EQ(uploads[0].parts.size(), 2u);
    EXPECT_EQ(uploads[0].parts[0].name, "snapshot");
    EXPECT_EQ(uploads[0].parts[0].filename, "big.png");
    EXPECT_EQ(uploads[0].parts[0].content, std::string(1000, 'B'));
    EXPECT_EQ(uploads[0].parts[1].name, "snapshot_small");
    EXPECT_EQ(uploads[0].parts[1].content, std::string(100, 's'));
}

// Keeps the size of every chunk written.
class ChunkRecordingUpload : public UploadFirstOpen {
public:
    using UploadFirstOpen::UploadFirstOpen;
    std::vector<size_t> chunks;

protected:
    void OnChunkWritten(size_t size) override {
        chunks.push_back(size);
        // The base still gets the call, so its own handling of each chunk goes on and the
        // listener's total below can be checked as well.
        UploadFirstOpen::OnChunkWritten(size);
    }
};

TEST_F(UploadTest, BodyOf120000BytesIsSentWholeInChunksOf51200) {
    // An empty id measures the bytes of the form itself, 69 here, so an id of 120000 - 69 = 119931
    // characters makes the body exactly 120000 bytes.
    UploadFirstOpen empty(mHost->GetHostOption(), "", mCallback, nullptr, nullptr);
    const size_t overhead = Body(empty).size();
    ChunkRecordingUpload command(mHost->GetHostOption(), std::string(120000 - overhead, 'i'), mCallback,
                                 mListener.AddRequest(), nullptr);
    Run(command);
    // Two full chunks make 102400 bytes, and the remaining 17600 go in a shorter last one.
    EXPECT_EQ(command.chunks, (std::vector<size_t>{51200, 51200, 17600}));
    EXPECT_EQ(mListener.events, (std::vector<std::string>{"before 120000", "after ok"}));
    EXPECT_EQ(mListener.sent, 120000);
    ASSERT_EQ(mHost->GetUploads().size(), 1u);
    EXPECT_EQ(mHost->GetUploads()[0].contentLength, 120000);
}

TEST_F(UploadTest, InterruptBeforeTheFirstChunkSendsNothing) {
    WriteFile(mRoot.File("big.png"), "B");
    ThreadProducer producer;
    // The producer is never initialized: no worker is needed, since the command only has to find
    // it interrupted.
    producer.Interrupt();
    auto command = Snapshot(mRoot.File("big.png"), mRoot.File("big.png"), &producer);
    const size_t total = Body(command).size();
    Run(command);
    // The total is still announced, because the form is built before the interrupt is noticed. The
    // upload then ends with "interrupt" in place of a reply.
    EXPECT_EQ(mListener.events, (std::vector<std::string>{"before " + std::to_string(total), "interrupt"}));
    EXPECT_EQ(mListener.sent, 0);
    EXPECT_TRUE(mHost->GetUploads().empty());
}

TEST_F(UploadTest, UnreachableHostIsReportedAsFailure) {
    // Expects that nothing listens on port 1 of the loopback address, so the connect fails.
    UploadFirstOpen command("127.0.0.1:1", "id", mCallback, mListener.AddRequest(), nullptr);
    Run(command);
    ASSERT_EQ(mListener.events.size(), 2u);
    // Only the start of the reason is compared, and the failure has to be the second and last
    // event.
    EXPECT_TRUE(mListener.events[1].starts_with("failed connect failed")) << mListener.events[1];
}

TEST_F(UploadTest, TwoRequestersOfOneKindEachGetTheirOwnResult) {
    TransferSettings settings;
    settings.webHost = [this] { return mHost->GetHostOption(); };
    // A constant in place of a random number keeps the run repeatable.
    settings.nextRandom = [] { return 0; };
    settings.localFolder = Local();
    RecordingUploadListener first;
    RecordingUploadListener second;
    // Declared after the listeners, so it is destroyed before them and its workers are gone while
    // the listeners still exist.
    TvThreadManager manager(settings);
    manager.UploadFirstOpen("first", &first);
    manager.UploadFirstOpen("second-id", &second);
    const auto done = [&] { return first.events.size() == 2 && second.events.size() == 2; };
    // Uploads run on workers, but the listeners are called from DeliverResults on this thread. At
    // 1 ms or more a round, 5000 rounds allow at least five seconds before the expectations fail.
    for (int frame = 0; frame < 5000 && !done(); ++frame) {
        manager.DeliverResults();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // The ids differ in length, so the totals do too: 57 + 5 + 12 = 74 and 57 + 9 + 12 = 78. A
    // result given to the wrong requester would therefore show.
    const std::string firstTotal = std::to_string(TextPart("id", "first").size() + kEnd.size());
    const std::string secondTotal = std::to_string(TextPart("id", "second-id").size() + kEnd.size());
    EXPECT_EQ(first.events, (std::vector<std::string>{"before " + firstTotal, "after ok"}));
    EXPECT_EQ(second.events, (std::vector<std::string>{"before " + secondTotal, "after ok"}));
}

// An interrupted movie worker goes on with the next upload once resumed.
TEST_F(UploadTest, AResumedMovieWorkerSendsTheUploadQueuedWhileInterrupted) {
    const std::string base = mRoot.File("movie/m");
    WriteFile(base + ".flv", "FLV");
    WriteFile(base + ".3gp", "3GP");
    WriteFile(base + ".tvs", "TVS");
    TransferSettings settings;
    settings.webHost = [this] { return mHost->GetHostOption(); };
    settings.nextRandom = [] { return 0; };
    settings.localFolder = Local();
    TvThreadManager manager(settings);
    const UploadMovieData data{"Title", "", "tag", 1, "bc", "1", true, "sess", 42, base};
    RecordingUploadListener first;
    RecordingUploadListener second;
    const auto deliverUntil = [&manager](const std::function<bool()>& done) {
        for (int frame = 0; frame < 5000 && !done(); ++frame) {
            manager.DeliverResults();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // Asks once more after the loop, so running out of rounds returns false and the caller's
        // assertion stops the test.
        return done();
    };
    manager.UploadMovie(data, &first);
    // The first upload has to be finished before the interrupt, which could otherwise stop it
    // midway and leave the host with one upload instead of two.
    ASSERT_TRUE(deliverUntil([&] { return first.events.size() == 2; }));
    manager.InterruptUploadMovie();
    // Queued while the movie worker is interrupted, so it can only be sent because of the resume
    // that follows.
    manager.UploadMovie(data, &second);
    manager.ResumeUploadMovie();
    ASSERT_TRUE(deliverUntil([&] { return second.events.size() == 2; }));
    EXPECT_EQ(second.events[1], "after ok");
    EXPECT_EQ(mHost->GetUploads().size(), 2u);
}

// The demo's site answers each uploaded movie with a new media id, the reply the export reads as
// success.
TEST_F(UploadTest, TheDemoSiteAnswersEachMovieWithANewMediaId) {
    testservice::SetUpDemoWeb(*mHost);
    const std::string base = mRoot.File("movie/m");
    // All four files exist and hold one byte, as their content plays no part in the reply.
    for (const char* extension : {".flv", ".3gp", ".tvs", ".jpg"}) WriteFile(base + extension, "M");
    const UploadMovieData data{"海边", "", "", 1, "1865", "", true, testservice::kDemoSession, testservice::kDemoAccount, base};
    for (int round = 0; round < 2; ++round) {
        UploadMovieCmd command(mHost->GetHostOption(), data, mCallback, mListener.AddRequest(), nullptr);
        Run(command);
    }
    // Two events per round, "before" at 0 and 2 and the replies at 1 and 3. The second reply is
    // one higher than the first, so the site counts on between uploads.
    ASSERT_EQ(mListener.events.size(), 4u);
    EXPECT_EQ(mListener.events[1], "after " + std::to_string(testservice::kDemoFirstMediaId));
    EXPECT_EQ(mListener.events[3], "after " + std::to_string(testservice::kDemoFirstMediaId + 1));
}

// The demo's face sale pays from the points the shop keeps: one balance for both.
TEST_F(UploadTest, TheDemoFaceSaleAndTheShopSpendOneBalance) {
    // Names the source tree that holds the assets; when it is not set, the current folder is used.
    const char* source = std::getenv("TAVLIN_SOURCE_DIR");
    const std::string assets = std::string(source ? source : ".") + "/assets";
    testservice::PresenceServer presence(testservice::DemoPresence(assets));
    presence.Shop().With([](testservice::ShopScript& shop) { shop.points -= 100; });  // spent in the shop
    // The host has to know the same account and session that the command sends below.
    mHost->SetMember(testservice::kDemoAccount, testservice::kDemoSession);
    // The sale is given the presence server's own shop rather than a copy of its points, which is
    // why both sides see each other's spending.
    mHost->SetFaceSale(testservice::DemoFaceSale(assets, presence.SharedShop()));
    constexpr int32_t kPhotoFace = 1036, kPrice = 360;  // the sample's photo face
    UploadFaceoff command(mHost->GetHostOption(), {kPhotoFace, 0, 1865, "", testservice::kDemoSession, testservice::kDemoAccount},
                          mCallback, mListener.AddRequest(), nullptr);
    Run(command);
    // First the 100 spent in the shop, then the price of 360: the balance must be 460 below the
    // starting points.
    const int32_t left = testservice::kDemoPoints - 100 - kPrice;
    ASSERT_EQ(mListener.events.size(), 2u);
    // Searching backwards from position 0 can match only at the start, so this tests the beginning
    // of the reply and leaves out what follows the token.
    EXPECT_EQ(mListener.events[1].rfind("after result=true;token=" + std::to_string(left) + ";", 0), 0u) << mListener.events[1];
    // The shop must show the same balance that the sale's reply gave, which proves that the
    // purchase was taken from the shared points.
    EXPECT_EQ(presence.Shop().Get().points, left);
}

}  // namespace
}  // namespace tavlin::test
