/*
 * Runs downloads of missing resource files from request to answer. LoadConfig finds no local file,
 * the test services forward the request to the transfer threads, these fetch it from the loopback
 * host, and the result returns to the listener through the tick loop. Separate temporary folders
 * hold the served and the downloaded files, so a file in the program folder can only have come
 * through a transfer.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "library/client/net/TvThreadManager.h"
#include "library/client/resource/ConfigContent.h"
#include "library/client/resource/DirectoryManager.h"
#include "tests/library/client/resource/ResourceTestSupport.h"
#include "tools/testservice/web/WebHost.h"

namespace tavlin::test {
namespace {

std::string ReadFile(const std::string& path) {
    // Binary mode keeps the bytes unchanged for comparison. A file that cannot be opened reads as
    // an empty string.
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// The sample resources served by the loopback web host under their web paths; downloads go through
// the real transfer threads into an empty program folder.
class ResourceDownloadTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Port 0 lets the system pick a free port.
        ASSERT_TRUE(web.Start(0));
        services.forward = [this](const std::string& webPath, const std::string& localPath,
                                  DownloadCallbackListener& listener) {
            transfers.DownloadResource(webPath, localPath, &listener);
            return true;
        };
        manager->Init();
    }

    // Serves a file of the project's sample tree under the web path of its local path.
    void Serve(const std::string& localPath) { Serve(localPath, ReadFile(AssetsFolder() + localPath)); }
    void Serve(const std::string& localPath, const std::string& content) {
        // The web path differs from the local one: res/cfg/sample_figure.ini is served as
        // res/cfg/sample/figure.ini.
        www.Write(DirectoryManager().ConverToWebDirectory(localPath), content);
    }

    TransferSettings Settings() {
        TransferSettings settings;
        // A function rather than a value, because Settings() runs while the members are being
        // built, before SetUp has started the host.
        settings.webHost = [this] { return web.GetHostOption(); };
        settings.nextRandom = [this] { return ++random; };
        settings.localFolder = program.Path();
        return settings;
    }

    // Runs main-loop ticks, with the transfer results, until the listener has heard something.
    bool TickUntilAnswered(const RecordingListener& listener) {
        // Gives up after 5000 rounds, at least five seconds of sleeping; the pause leaves the
        // transfer threads time to work.
        for (int tick = 0; tick < 5000; ++tick) {
            services.Tick();
            transfers.DeliverResults();
            if (!listener.loaded.empty() || !listener.failed.empty()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }

    // Members are built in this order: web needs www, transfers needs the program folder and
    // random, and manager needs services.
    TempFolder www;
    TempFolder program;
    testservice::WebHost web{www.Path()};
    int32_t random = 0;
    TvThreadManager transfers{Settings()};
    TestServices services{program.Path()};
    std::shared_ptr<ResourceManager> manager = ResourceManager::Create(services, ResourceSettings{});
};

TEST_F(ResourceDownloadTest, AMissingFileIsDownloadedThenLoaded) {
    const std::string config = ReadFile(AssetsFolder() + "res/cfg/sample_figure.ini");
    // An unreadable sample would be empty, and comparing two empty strings later would prove
    // nothing.
    ASSERT_FALSE(config.empty());
    Serve("res/cfg/sample_figure.ini");
    RecordingListener listener(manager.get());
    manager->LoadConfig("sample_figure.ini", "", "", &listener);
    ASSERT_TRUE(TickUntilAnswered(listener));
    ASSERT_EQ(listener.loaded, std::vector<std::string>{"sample_figure.ini"});
    EXPECT_EQ(services.downloads[0].webPath, "res/cfg/sample/figure.ini");
    EXPECT_EQ(ReadFile(program.Path() + "res/cfg/sample_figure.ini"), config);
    const auto& entries = listener.nodes[0]->GetConfigContent()->GetEntries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].name, "sample_skin.tga");
    EXPECT_EQ(entries[0].sectionType, 3);
    // random goes up with each nextRandom call, so 1 means that the download drew a single number.
    EXPECT_EQ(random, 1);
}

TEST_F(ResourceDownloadTest, AServedFileThatIsNotWhatItsChecksumSaysFailsTheLoad) {
    Serve("res/cfg/sample_figure.ini", "[Texture]\nforged.tga=1\n");
    RecordingListener listener(manager.get());
    // The transfer itself succeeds, but the served text does not match this checksum, so the
    // listener must hear a failure and no load.
    manager->LoadConfig("sample_figure.ini", "7c0d26db8ec7f3333cf72b14a4de6ab5", "", &listener);
    ASSERT_TRUE(TickUntilAnswered(listener));
    EXPECT_EQ(listener.failed, std::vector<std::string>{"sample_figure.ini"});
    EXPECT_TRUE(listener.loaded.empty());
}

TEST_F(ResourceDownloadTest, AFileTheHostLacksFailsTheLoad) {
    RecordingListener listener(manager.get());
    manager->LoadConfig("absent.ini", "", "", &listener);
    ASSERT_TRUE(TickUntilAnswered(listener));
    EXPECT_EQ(listener.failed, std::vector<std::string>{"absent.ini"});
    // A file left behind by the failed transfer would look like a present one to the next load.
    EXPECT_FALSE(std::filesystem::exists(program.Path() + "res/cfg/absent.ini"));
}

}  // namespace
}  // namespace tavlin::test
