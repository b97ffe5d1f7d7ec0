#include "tools/figure-shot/FigureShot.h"

#include "tools/figure-shot/RootShot.h"

#include <chrono>
#include <cstdio>
#include <cstring>

#include "library/client/net/ItemInfo.h"
#include "library/client/render/BitmapWrapper.h"
#include "library/client/render/RenderEngine.h"
#include "library/client/render/WindowWrapper.h"
#include "library/client/resource/AnimationPlayItem.h"
#include "library/client/scene/Role.h"
#include "library/client/scene/RoleSprite.h"
#include "library/client/scene/SceneSprite.h"
#include "library/client/scene/SpriteLoader.h"
#include "library/client/scene/TextSprite.h"
#include "library/client/scene/ViewerBase.h"
#include "library/common/ApplicationBase.h"
#include "library/common/ClientOptions.h"
#include "library/common/Helper.h"
#include "library/common/IniConfig.h"
#include "platform/gdi/Image.h"
#include "platform/gdi/ScreenShot.h"
#include "platform/win/Window.h"
#include "tools/samplegen/SampleItems.h"
#include "tools/samplegen/SampleSet.h"

namespace figureshot {

namespace {

constexpr int kWidth = 240;
constexpr int kHeight = 180;
// Downloads run in real time beside the stepped clock: a loaded machine may take a while.
constexpr std::chrono::seconds kGiveUp{120};
const char* const kRole = "ann";

// The sample background, which the item list does not hold.
tavlin::ItemInfo SampleBackground() {
    tavlin::ItemInfo bg;
    bg.templateId = 2001;
    bg.resName = "bg01";
    bg.checksum = tavlin::Helper::GetMD5String(samplegen::MakeSampleSet().at("res/cfg/bg01"));
    bg.string3 = "2020-01-01 00:00:00";
    return bg;
}

// A plain top-level window of the picture's size that closes on request.
win::HWND MakeShowWindow() {
    static const bool registered = [] {
        win::WNDCLASS plain;
        plain.lpszClassName = "figure_shot_window";
        plain.lpfnWndProc = &win::DefWindowProc;
        return win::RegisterClass(plain);
    }();
    if (!registered) return nullptr;
    return win::CreateWindowEx(0, "figure_shot_window", "figure-shot", win::WS_OVERLAPPED | win::WS_CAPTION | win::WS_SYSMENU | win::WS_VISIBLE, 40,
                               40, kWidth, kHeight, nullptr, 0, nullptr);
}

}  // namespace

int32_t ShotTask::Execute(int32_t, uint32_t, uint32_t, int32_t) {
    switch (mStep) {
        case Step::Start:
            Build();
            break;
        case Step::Playing:
            if (!mBackgroundReady) break;
            // The frame of the tick that started the animation was drawn while it loaded.
            if (!mDrawnPlaying) {
                mDrawnPlaying = true;
                break;
            }
            mPlayedMs += mOptions.frameMs;
            if (mOptions.show) {
                if (!win::IsWindow(mWindow)) Finish(0, "the window was closed");
                break;
            }
            if (mOptions.desktop) {
                if (mPlayedMs < mOptions.times.front()) break;
                if (WriteRootShot(mOptions.outPath)) {
                    Finish(0, "wrote " + mOptions.outPath);
                } else {
                    Finish(1, "cannot write " + mOptions.outPath);
                }
                break;
            }
            // The frame drawn in the tick after a time shows that time.
            while (mShot < mOptions.times.size() && mPlayedMs > mOptions.times[mShot]) Shoot();
            if (mShot < mOptions.times.size()) break;
            if (++mRow < Rows()) {  // the next outfit or animation on a scene of its own
                mLogic.ClearScene();
                mStep = Step::Start;
                mBackgroundReady = false;
                mPlayedMs = 0;
                mShot = 0;
            } else if (WritePicture()) {
                Finish(0, "wrote " + mOptions.outPath);
            } else {
                Finish(1, "cannot write " + mOptions.outPath);
            }
            break;
        default:
            break;
    }
    const bool loading = mStep == Step::Loading || (mStep == Step::Playing && !mBackgroundReady);
    if (loading && std::chrono::steady_clock::now() - mStarted > kGiveUp) Finish(1, "the figure did not load");
    return 0;
}

void ShotTask::Build() {
    mStep = Step::Loading;
    mStarted = std::chrono::steady_clock::now();  // each row has the whole time to load
    tavlin::Role role(1);
    role.mName = kRole;
    tavlin::IniConfig ini(mOptions.itemsIni);
    const std::string outfit = "outfit" + std::to_string(Outfit());
    role.mBodyType = ini.GetInt(outfit.c_str(), "bodyType", 1);
    // The outfit lists a suit's pieces itself; without a service to ask, the suit's list of them is left out.
    for (tavlin::ItemInfo item : samplegen::ReadSampleOutfit(ini, outfit)) {
        item.partsText.clear();
        role.Wear(item);
    }

    const int32_t built = tavlin::Helper::NewSeqId();
    new tavlin::SpriteLoad(built, [this] { Play(); }, [this] { Finish(1, "the figure failed to load"); });
    mLogic.BuildScene(role, built);
    tavlin::SceneSprite* scene = mLogic.GetSprite();
    tavlin::RenderEngine* engine = tavlin::Helper::GetRenderEngine();
    if (mOptions.desktop) {
        scene->SetRenderWrapper(engine->CreateWrapper(tavlin::RenderTargetKind::Pierced, 0, 0));
        scene->SetViewer(engine->CreateViewer(tavlin::ViewerType::Pierced));
        mBackgroundReady = true;  // a desktop figure stands alone
        return;
    }
    if (mOptions.show) {
        auto* window = new tavlin::WindowWrapper(tavlin::SIZE{kWidth, kHeight}, nullptr);
        mWindow = MakeShowWindow();
        window->SetWnd(mWindow);
        scene->SetRenderWrapper(window);
    } else {
        scene->SetRenderWrapper(engine->CreateWrapper(tavlin::RenderTargetKind::Bitmap, kWidth, kHeight));
    }
    scene->SetViewer(engine->CreateViewer(tavlin::ViewerType::Static));
    const int32_t background = tavlin::Helper::NewSeqId();
    new tavlin::SpriteLoad(background, [this] { mBackgroundReady = true; },
                           [this] { Finish(1, "the background failed to load"); });
    mLogic.UseBg(SampleBackground(), background);
}

void ShotTask::Play() {
    const auto items = samplegen::ReadSampleItems(tavlin::IniConfig(mOptions.itemsIni));
    const tavlin::ItemInfo motion = samplegen::FindSampleItem(items, Animation());
    const int32_t added = tavlin::Helper::NewSeqId();
    new tavlin::SpriteLoad(
        added,
        [this, played = motion.resName] {
            tavlin::AnimationPlayRequest request;
            request.items.push_back(std::make_unique<tavlin::AnimationPlayItem>());
            request.items.back()->name = played;
            request.items.back()->speed = gClientConst.ANIMATION_SPEED;
            request.replace = true;
            mLogic.GetSprite()->GetFirstRoleSprite()->PlayAnimation(std::move(request));
            mStep = Step::Playing;
            mDrawnPlaying = false;
        },
        [this] { Finish(1, "the animation failed to load"); });
    mLogic.AddAnimation(motion, kRole, added);
}

// Copies the last frame into its place on the sheet: a row per outfit and animation, a column per time.
void ShotTask::Shoot() {
    const size_t width = kWidth, height = kHeight;
    const size_t sheetWidth = width * mOptions.times.size();
    mSheet.resize(sheetWidth * height * Rows(), 0xFF000000u);
    auto* target = dynamic_cast<tavlin::BitmapWrapper*>(mLogic.GetSprite()->GetRenderWrapper());
    const uint8_t* frame = target ? target->GetImagePtr() : nullptr;
    if (frame) {
        for (size_t y = 0; y < height; ++y) {
            uint32_t* row = &mSheet[(mRow * height + y) * sheetWidth + mShot * width];
            std::memcpy(row, frame + y * width * 4, width * 4);
            for (size_t x = 0; x < width; ++x) row[x] |= 0xFF000000u;
        }
    }
    ++mShot;
}

bool ShotTask::WritePicture() {
    const int width = kWidth * static_cast<int>(mOptions.times.size());
    const int height = kHeight * static_cast<int>(Rows());
    return gdi::WritePixelsPng(mOptions.outPath, mSheet, {width, height});
}

void ShotTask::Finish(int result, const std::string& message) {
    if (mStep == Step::Done) return;  // a request the clearing ends reports after the first result
    mStep = Step::Done;
    mResult = result;
    std::printf("figure-shot: %s\n", message.c_str());
    std::fflush(stdout);
    if (tavlin::ApplicationBase* app = tavlin::ApplicationBase::Instance()) app->Stop();
    mLogic.ClearScene();  // before the client deletes what is left of the sprite tree
}

}  // namespace figureshot
