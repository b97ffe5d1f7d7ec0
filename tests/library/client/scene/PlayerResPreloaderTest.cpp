/*
 * Follows a PlayerResPreloader from its construction to the verdict it posts for its request ids.
 * The preloader looks its item records up through a helper hook, asks for the ones it needs from
 * the server, loads the files through the resource manager and then answers with a done or failed
 * event. Nothing moves by itself here: resource ticks advance the loads and dispatcher deliveries
 * carry the events, so Run alternates the two. The fixture's event handler keeps requests and
 * verdicts in the order they arrive.
 */
#include "library/client/scene/PlayerResPreloader.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "library/client/net/ItemInfoMap.h"
#include "library/client/net/PresenceRequests.h"
#include "library/client/resource/PreloadRegistry.h"
#include "library/client/resource/ResourcePreloader.h"
#include "library/common/Event.h"
#include "library/common/Helper.h"
#include "library/common/LEC.h"
#include "tests/library/client/scene/ItemRecord.h"
#include "tests/library/client/resource/ResourceTestSupport.h"
#include "tests/library/common/TestApplication.h"

namespace tavlin::test {
namespace {

// The preload verdicts and item-record requests on channel 2.
class PreloadEvents : public IEventHandler {
public:
    // A verdict is flattened to text such as "done 7 player 5 items 2", made of the request id,
    // the player id and the number of item ids. Item requests keep their id lists, and other codes
    // are passed over.
    void Handle(Event* event) override {
        if (event->GetCode() == LEC::GetItemInfoList) {
            ItemInfoListReq* request = nullptr;
            if (event->GetUserData().Get(request) && request) requested.push_back(request->itemIds);
        }
        if (event->GetCode() != LEC::PlayerPreloadDone && event->GetCode() != LEC::PlayerPreloadFailed) return;
        int32_t seqId = 0;
        int32_t playerId = 0;
        std::vector<int32_t> ids;
        event->GetUserData().Get(seqId);
        event->GetPayload2().Get(ids);
        event->GetPayload3().Get(playerId);
        verdicts.push_back((event->GetCode() == LEC::PlayerPreloadDone ? "done " : "failed ") + std::to_string(seqId) +
                           " player " + std::to_string(playerId) + " items " + std::to_string(ids.size()));
    }
    std::vector<std::vector<int32_t>> requested;
    std::vector<std::string> verdicts;
};

class PlayerResPreloaderTest : public ::testing::Test {
protected:
    PlayerResPreloaderTest() {
        // The lambda captures the fixture, so the hook has to be in place before a preloader is
        // built and cleared again in the destructor.
        Helper::Hooks().itemInfoMap = [this] { return &items; };
        app.dispatcher.Register(EventType::Logic, &events);
        InstallPreloaders(*manager);
        manager->Init();
        PreloadRegistry::Install();
    }
    ~PlayerResPreloaderTest() override {
        PreloadRegistry::Clear();
        manager->Exit();
        // The members are destroyed in reverse order, so events goes before the dispatcher in app
        // and must be unregistered while both exist.
        app.dispatcher.UnregisterAll(&events);
        Helper::Hooks().itemInfoMap = nullptr;
    }
    // A file under the program folder; its checksum.
    std::string Put(const std::string& path, const std::string& content) {
        folder.Write(path, content);
        return Md5Hex(content);
    }
    // Resource ticks, then an event delivery, count times.
    void Run(int count) {
        for (int i = 0; i < count; ++i) {
            services.Tick();
            app.dispatcher.DispatchAll();
        }
    }

    TestApplication app;
    TempFolder folder;
    TestServices services{folder.Path()};
    std::shared_ptr<ResourceManager> manager = ResourceManager::Create(services, ResourceSettings{});
    ItemInfoMap items;
    PreloadEvents events;
};

TEST_F(PlayerResPreloaderTest, KnownRecordsStartAtTheNextDeliveryAndTheBodyTypeNamesTheFiles) {
    const std::string mesh = Put("res/mesh/hat.x", "xof");
    // The checksums form a chain: the record holds that of the config file, and the config file
    // holds that of the mesh. All of them match what is on disk, so no download is started.
    const std::string config = Put("res/cfg/003_hat.cfg", "[Mesh]\nhat.x=" + mesh + "\n");
    items[1] = ItemRecord(1, 1, 10, "body.cfg", "");
    // This body type 3 selects the "003=" checksum from a record and puts the prefix 003_ before
    // the config names of both items.
    items[1].extra = 3;
    items[2] = ItemRecord(2, 2, 30, "hat.cfg", "001=aa,003=" + config + ",004=bb");
    Put("res/cfg/003_body.cfg", "[Mesh]\n");
    items[1].checksum = "003=" + Md5Hex("[Mesh]\n");
    PlayerResPreloader preloader(5, {1, 2}, 7, manager.get());
    // Both records are known, so nothing is requested, but loading still waits for the delivery
    // below rather than starting in the constructor.
    EXPECT_TRUE(events.requested.empty());
    EXPECT_FALSE(manager->IsPending("003_hat.cfg"));
    app.dispatcher.DispatchAll();
    EXPECT_TRUE(manager->IsPending("003_hat.cfg"));
    Run(6);
    EXPECT_EQ(events.verdicts, std::vector<std::string>{"done 7 player 5 items 2"});
    EXPECT_TRUE(services.downloads.empty());
}

TEST_F(PlayerResPreloaderTest, PropsAndMissingRecordsAreAskedForFirst) {
    items[3] = ItemRecord(3, 8, 0, "ball.cfg", "");
    items[4] = ItemRecord(4, 4, 0, "bg.cfg", "");
    PlayerResPreloader preloader(5, {3, 4, 9}, 7, manager.get());
    ASSERT_EQ(events.requested.size(), 1u);
    // Item 3 is a prop and is asked for although its record is present, and item 9 has no record.
    // Item 4 is known and not asked for, but its file must wait until the other two are answered.
    EXPECT_EQ(events.requested[0], (std::vector<int32_t>{3, 9}));
    Run(2);
    EXPECT_FALSE(manager->IsPending("bg.cfg"));
}

TEST_F(PlayerResPreloaderTest, TwoRequestsShareOnePreloadAndAreAnsweredInOrder) {
    const std::string config = Put("res/cfg/bg.cfg", "[Texture]\n");
    items[4] = ItemRecord(4, 4, 0, "bg.cfg", config);
    PlayerResPreloader preloader(5, {4}, 7, manager.get());
    EXPECT_TRUE(preloader.IsForPlayer(5, {4}));
    // The id lists must match in full, so a repeated id makes it a different request.
    EXPECT_FALSE(preloader.IsForPlayer(5, {4, 4}));
    EXPECT_FALSE(preloader.IsForPlayer(6, {4}));
    preloader.AddSeqId(9);
    // Adding an id twice keeps it once, which is why two verdicts and not three are expected.
    preloader.AddSeqId(9);
    EXPECT_TRUE(preloader.HasSeqId(9));
    Run(6);
    EXPECT_EQ(events.verdicts, (std::vector<std::string>{"done 7 player 5 items 1", "done 9 player 5 items 1"}));
}

TEST_F(PlayerResPreloaderTest, AFailedDownloadFailsEveryWaitingRequestOnce) {
    items[4] = ItemRecord(4, 4, 0, "bg.cfg", "");
    PlayerResPreloader preloader(5, {4}, 7, manager.get());
    preloader.AddSeqId(9);
    Run(3);
    ASSERT_EQ(services.downloads.size(), 1u);
    // The config is not on disk, so the ticks above started one download. Reporting its failure by
    // hand must settle both waiting ids, each with one verdict.
    services.downloads[0].listener->OnFailed(services.downloads[0].localPath);
    Run(3);
    EXPECT_EQ(events.verdicts, (std::vector<std::string>{"failed 7 player 5 items 1", "failed 9 player 5 items 1"}));
}

// The answer a preloader posts itself when it knows every record names it by its request id only:
// when the preloader is gone before the delivery, no other preloader takes the answer.
TEST_F(PlayerResPreloaderTest, AnAnswerToAPreloaderDeletedBeforeItsDeliveryIsDropped) {
    items[4] = ItemRecord(4, 4, 0, "bg.cfg", "");
    PlayerResPreloader waiting(6, {8}, 9, manager.get());  // its record comes from the server
    auto gone = std::make_unique<PlayerResPreloader>(5, std::vector<int32_t>{4}, 7, manager.get());
    // The constructor has already posted the answer for request 7, and the preloader goes before
    // DispatchAll delivers it. The other preloader waits under id 9, so it must neither take the
    // answer nor start loading bg.cfg.
    gone.reset();
    Run(3);
    EXPECT_FALSE(manager->IsPending("bg.cfg"));
    EXPECT_TRUE(events.verdicts.empty());
    EXPECT_FALSE(waiting.HasSeqId(7));
}

}  // namespace
}  // namespace tavlin::test
