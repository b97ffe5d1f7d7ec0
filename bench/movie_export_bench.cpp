// Movie export: the dressed sample figure dancing five times (12 s, 300 frames at 25 frames a second)
// with the sample sine as music, exported at 480 x 360 to an mpg through the movie controller; beside it
// the same frames rendered alone into a bitmap, the same frames, rendered before, encoded alone with a
// tone, the same frames and tone piped to the ffmpeg command line with the export's rates, and to the same
// command line throwing them away (its start and its reading of the frames); the five interleaved on one
// core. CPU time of the whole process (the encoder may work on threads of its own), and of the ffmpeg
// child for the command line. Prints the whole export's median seconds, scaled to 250 frames, the ratio
// whole / (render + encode) of the medians, the file sizes, the ratio of the whole export to the command
// line, and to the command line's own conversion and encoding (the command line less its reading).
// Goals: the whole export of 250 frames at most 2 s, the ratio whole / (render + encode) at most 1.2,
// and the encoding alone at most 0.3 of the command line. An export that writes nothing fails the run.
#include <sys/resource.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchSupport.h"
#include "library/client/audio/MusicChannel.h"
#include "library/client/audio/SoundEngine.h"
#include "library/client/export/EncodecParams.h"
#include "library/client/export/FFMpegEncode.h"
#include "library/client/export/FileWriter.h"
#include "library/client/movie/ComposeSceneLogic.h"
#include "library/client/movie/MovieControllerLogic.h"
#include "library/client/net/ItemInfo.h"
#include "library/client/net/NetworkEvent.h"
#include "library/client/scene/Role.h"
#include "library/client/scene/RoleSprite.h"
#include "library/client/scene/Scene.h"
#include "library/client/scene/SceneSprite.h"
#include "library/common/ByteBuff.h"
#include "library/common/ClientOptions.h"
#include "library/common/EventType.h"
#include "library/common/Helper.h"
#include "library/common/IniConfig.h"
#include "library/common/LEC.h"
#include "library/common/UEC.h"
#include "platform/gdi/Image.h"
#include "platform/snd/NullDevice.h"
#include "platform/snd/PlaySound.h"
#include "platform/win/Window.h"
#include "tests/library/client/movie/PreviewAnnouncement.h"
#include "tests/library/client/scene/SampleSceneApp.h"
#include "tools/samplegen/SampleItems.h"
#include "tools/samplegen/SampleSet.h"

namespace {

using namespace tavlin;

constexpr int32_t kFrames = 250;  // the goal's unit
constexpr int32_t kWidth = 480;
constexpr int32_t kHeight = 360;
constexpr int32_t kFrameRate = 25;
constexpr int32_t kStep = 1000 / kFrameRate;
constexpr int32_t kDances = 5;  // two seconds each, half a second between two: 12 s, 300 frames
constexpr int32_t kSampleRate = 44100;

class ExportApp : public test::SceneIntegrationApp {
public:
    ExportApp(const std::string& folder, SoundEngine& soundEngine)
        : SceneIntegrationApp(folder, {800, 600}), sound(soundEngine) {}
    SoundEngine* GetSoundEngine() override { return &sound; }
    SoundEngine& sound;
};

// Answers the studio's tab question with the movie tab.
class MovieTab : public IEventHandler {
public:
    void Handle(Event* event) override {
        if (event->GetCode() != LEC::GetUsingType) return;
        if (auto* type = PointerParam<UsingType::Enum>(event->GetUserData())) *type = UsingType::Movie;
    }
};

// The movie editor over the sample set: the figure dancing five times in a 480 x 360 preview window,
// the null sound device, the sample sine as music, the controller on the loop's clock.
class Studio {
public:
    Studio() : written(samplegen::WriteSampleSet(program.Path(), false)) {
        FileWriter::Create();
        snd::SetDefaultDeviceFactory([this] {
            return std::make_unique<snd::NullDevice>([this] { return app.clock.systemTime; },
                                                     [](int16_t* in, uint32_t frames) {
                                                         std::memset(in, 0, frames * 4);
                                                     });
        });
        app.clock.SetPeriod(33);
        app.clock.Start();
        ready = written && engine.Init() == 0 && app.engine->CreateDevice();
        app.dispatcher.Register(EventType::Logic, &tab);
        logic = std::make_unique<ComposeSceneLogic>();
        const IniConfig ini(program.Path() + "sample/items.ini");
        Role role(1);
        role.mName = "ann";
        role.mBodyType = 1;
        for (const ItemInfo& item : samplegen::ReadSampleOutfit(ini, "outfit1")) role.Wear(item);
        logic->BuildScene(role, 1);
        window = win::CreateWindowEx(0, "render_test_window", "preview", win::WS_POPUP, 40, 30, kWidth, kHeight,
                                     nullptr, 0, nullptr);
        win::ShowWindow(window, win::SW_SHOWNOACTIVATE);
        test::AnnouncePreview(window);  // sets the output size from the window's
        Load();
        const auto dance = samplegen::FindSampleItem(samplegen::ReadSampleItems(ini), "dance");
        for (int32_t i = 0; i < kDances; ++i) logic->AddSequence(-1, dance, "ann", 3);
        Load();
        int32_t total = 0;
        logic->GetStartTime(&total);
        frames = total / kStep;
        ready = ready && frames >= kFrames;
        controller = std::make_unique<MovieControllerLogic>([this] { return app.clock.systemTime; });
        controller->mComposeSceneLogic = logic.get();
        ready = ready && controller->mMusicChannel->Load(program.Path() + "res/voice/sine.wav", false);
    }
    ~Studio() {
        controller.reset();
        logic.reset();
        for (int i = 0; i < 3; ++i) app.Tick(33);
        win::DestroyWindow(window);
        app.dispatcher.UnregisterAll(&tab);
        engine.Release();
        snd::ClosePlaySound();
        snd::SetDefaultDeviceFactory({});
        FileWriter::Destroy();
    }
    void Load() {
        RoleSprite* figure = logic->GetSprite()->GetFirstRoleSprite();
        for (int tick = 0; tick < 300 && (figure->IsLoading() || logic->IsLoading()); ++tick) app.services.Tick();
        for (int tick = 0; tick < 5; ++tick) app.services.Tick();
    }
    // The whole export of the movie to name.mpg, run to its end; the most threads the process had
    // while it ran, counted now and then, into threads.
    void Export(const std::string& name, int& threads) {
        std::string fileName = name;
        Helper::SendEvent(EventType::UserInterface, UEC::SaveAnimation, &fileName, RenderFormat::Mpg);
        for (int i = 0; i < 4000 && controller->mCtrlStatus != 0; ++i) {
            app.Tick(33);
            if (i % 50 == 0) threads = std::max(threads, bench::ThreadCount());
        }
    }
    // Every frame of the movie drawn into the output bitmap, as the export draws them, nothing
    // encoded; each frame's pixels handed to keep when given.
    void RenderFrames(std::vector<std::vector<uint32_t>>* keep) {
        logic->SetOutputStatus(2);
        logic->SetPlayRange(0, -1, nullptr);
        logic->PlayAnimation();
        logic->UpdateAnimationText();
        logic->Update(0, false);
        for (int32_t frame = 0; frame < frames; ++frame) {
            logic->Update(kStep, false);
            logic->Render(6);
            if (!keep) continue;
            gdi::Image* image = logic->GetSnapShot(2);
            std::vector<uint32_t>& pixels = keep->emplace_back(static_cast<size_t>(kWidth) * kHeight, 0u);
            if (!image || image->GetWidth() != kWidth || image->GetHeight() != kHeight) continue;
            for (int32_t y = 0; y < kHeight; ++y) {
                std::memcpy(&pixels[static_cast<size_t>(y) * kWidth], image->GetBits() + y * image->GetPitch(), kWidth * 4);
            }
        }
        logic->SetOutputStatus(1);
        logic->Stop();
    }

    test::TempFolder program;
    bool written;
    SoundEngine engine;
    ExportApp app{program.Path(), engine};
    MovieTab tab;
    win::HWND window = nullptr;
    std::unique_ptr<ComposeSceneLogic> logic;
    std::unique_ptr<MovieControllerLogic> controller;
    bool ready = false;
    int32_t frames = 0;  // of the whole movie
};

Studio& TheStudio() {
    static Studio studio;
    return studio;
}

// Bytes of the file, 0 when it is missing.
uint64_t FileSize(const std::string& path) {
    std::error_code error;
    const uint64_t size = std::filesystem::file_size(path, error);
    return error ? 0 : size;
}

uint64_t gExportBytes = 0, gCommandBytes = 0;
bool gNothingWritten = false;

void WholeExport(benchmark::State& state) {
    Studio& studio = TheStudio();
    if (!studio.ready) {
        state.SkipWithError("the sample movie did not load");
        return;
    }
    const std::string name = studio.program.Path() + "bench-movie";
    int threads = 0;
    for (auto _ : state) {
        std::remove((name + ".mpg").c_str());
        studio.Export(name, threads);
        gExportBytes = FileSize(name + ".mpg");
        if (gExportBytes == 0) {
            gNothingWritten = true;
            state.SkipWithError("the export wrote nothing");
            break;
        }
    }
    state.counters["threads"] = threads;
    state.counters["file_kb"] = static_cast<double>(gExportBytes) / 1024.0;
    std::remove((name + ".mpg").c_str());
}

void RenderOnly(benchmark::State& state) {
    Studio& studio = TheStudio();
    if (!studio.ready) {
        state.SkipWithError("the sample movie did not load");
        return;
    }
    for (auto _ : state) studio.RenderFrames(nullptr);
}

// One frame period of a stereo 440 Hz tone.
std::vector<int16_t> ToneBlock(int32_t index) {
    const int32_t samples = kSampleRate / kFrameRate;
    std::vector<int16_t> block(static_cast<size_t>(samples) * 2);
    for (int32_t i = 0; i < samples; ++i) {
        const double t = static_cast<double>(index * samples + i) / kSampleRate;
        block[2 * i] = block[2 * i + 1] = static_cast<int16_t>(10000.0 * std::sin(2.0 * M_PI * 440.0 * t));
    }
    return block;
}

// The movie's frames as the export draws them, and a tone block for each, made once.
struct Material {
    std::vector<std::vector<uint32_t>> frames;
    std::vector<std::vector<int16_t>> sound;
};

const Material& TheMaterial() {
    static const Material material = [] {
        Material made;
        TheStudio().RenderFrames(&made.frames);
        for (int32_t i = 0; i < TheStudio().frames; ++i) made.sound.push_back(ToneBlock(i));
        return made;
    }();
    return material;
}

// The export's encoder settings for the movie's size.
EncodecParam MovieParam(const std::string& name) {
    const IniConfig ini("/nonexistent/system.ini");
    const ClientOptions options(ini);
    const VideoFormat video{kWidth, kHeight, ExportPixelFormat(), kFrameRate};
    const AudioFormat audio{2, kSampleRate, 16};
    return MakeEncodecParam(RenderFormat::Mpg, &video, &audio, name, options);
}

void EncodeOnly(benchmark::State& state) {
    Studio& studio = TheStudio();
    if (!studio.ready) {
        state.SkipWithError("the sample movie did not load");
        return;
    }
    const Material& material = TheMaterial();
    const EncodecParam param = MovieParam(studio.program.Path() + "bench-encode");
    int threads = 0;
    for (auto _ : state) {
        FFMpegEncode encoder;
        if (!encoder.Init(param) || !encoder.Start()) {
            state.SkipWithError("encoder did not start");
            break;
        }
        for (int32_t i = 0; i < studio.frames; ++i) {
            // The encoder reads the buffers only.
            ByteBuff frame(reinterpret_cast<uint8_t*>(const_cast<uint32_t*>(material.frames[i].data())),
                           static_cast<uint32_t>(material.frames[i].size() * 4));
            ByteBuff block(reinterpret_cast<uint8_t*>(const_cast<int16_t*>(material.sound[i].data())),
                           static_cast<uint32_t>(material.sound[i].size() * 2));
            encoder.WriteVideoFrame(frame);
            encoder.WriteAudioFrame(block);
        }
        threads = std::max(threads, bench::ThreadCount());
        if (!encoder.End() || !encoder.Close()) state.SkipWithError("file not written");
    }
    state.counters["threads"] = threads;
    std::remove((param.outputName + "." + param.formatName).c_str());
}

double ChildrenCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

std::vector<double> gCommandChildSeconds;  // the ffmpeg child's CPU time of each run
std::vector<double> gReadChildSeconds;     // the same for the command line that only reads

// The same frames piped to the ffmpeg command line, the tone from a file, at the export's rates; the
// child's CPU time is kept apart (the process's own is the pipe's writing). With encode false the
// command line reads both inputs the same way and throws them away: its start and its reading of
// the frames, without their conversion, encoding and file.
void RunFfmpeg(benchmark::State& state, bool encode) {
    Studio& studio = TheStudio();
    if (!studio.ready) {
        state.SkipWithError("the sample movie did not load");
        return;
    }
    const Material& material = TheMaterial();
    const EncodecParam param = MovieParam(studio.program.Path() + "bench-command");
    const std::string tone = studio.program.Path() + "bench-tone.raw";
    if (FILE* file = std::fopen(tone.c_str(), "wb")) {
        for (const std::vector<int16_t>& block : material.sound) std::fwrite(block.data(), 2, block.size(), file);
        std::fclose(file);
    }
    const std::string output = param.outputName + ".mpg";
    char outputArgs[512];
    if (encode) {
        std::snprintf(outputArgs, sizeof outputArgs, "-b:v %d -b:a %d -ar %d -ac %d '%s'", param.videoBitRate,
                      param.audioBitRate, param.outAudio.sampleRate, param.outAudio.channels, output.c_str());
    } else {
        std::snprintf(outputArgs, sizeof outputArgs, "-c copy -f null -");
    }
    char command[1024];
    std::snprintf(command, sizeof command,
                  "ffmpeg -v error -y -f rawvideo -pix_fmt bgra -video_size %dx%d -framerate %d -i pipe:0 "
                  "-f s16le -ar %d -ac 2 -i '%s' %s",
                  kWidth, kHeight, kFrameRate, kSampleRate, tone.c_str(), outputArgs);
    for (auto _ : state) {
        std::remove(output.c_str());
        const double before = ChildrenCpuSeconds();
        FILE* pipe = ::popen(command, "w");
        if (!pipe) {
            state.SkipWithError("ffmpeg did not start");
            break;
        }
        for (const std::vector<uint32_t>& frame : material.frames) std::fwrite(frame.data(), 4, frame.size(), pipe);
        const int status = ::pclose(pipe);
        (encode ? gCommandChildSeconds : gReadChildSeconds).push_back(ChildrenCpuSeconds() - before);
        if (!encode) {
            if (status != 0) state.SkipWithError("the ffmpeg command line did not read the frames");
            continue;
        }
        gCommandBytes = FileSize(output);
        if (status != 0 || gCommandBytes == 0) {
            state.SkipWithError("the ffmpeg command line wrote nothing");
            break;
        }
    }
    std::remove(output.c_str());
    std::remove(tone.c_str());
}

void FfmpegCommand(benchmark::State& state) { RunFfmpeg(state, true); }

void FfmpegReadOnly(benchmark::State& state) { RunFfmpeg(state, false); }

double Median(std::vector<double> values) {
    if (values.empty()) return 0.0;
    std::sort(values.begin(), values.end());
    const size_t half = values.size() / 2;
    return values.size() % 2 ? values[half] : (values[half - 1] + values[half]) / 2;
}

constexpr int kRuns = 5;

}  // namespace

int main(int argc, char** argv) {
    const int core = bench::PinToOneCore();
    benchmark::Initialize(&argc, argv);
    TheStudio();  // loaded before the timed runs
    if (!TheStudio().ready) {
        std::fprintf(stderr, "movie_export_bench: the sample movie did not load\n");
        return 1;
    }
    TheMaterial();
    bench::RegisterInterleaved("", {{"WholeExport", WholeExport}, {"RenderOnly", RenderOnly}, {"EncodeOnly", EncodeOnly},
                                    {"FfmpegCommand", FfmpegCommand}, {"FfmpegReadOnly", FfmpegReadOnly}},
                               kRuns, 1);
    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    if (gNothingWritten) {
        std::fprintf(stderr, "\nmovie_export_bench: FAILED: the export wrote no file\n");
        benchmark::Shutdown();
        return 1;
    }
    // The reporter's times are in milliseconds.
    const double whole = reporter.MedianCpuTime("WholeExport") / 1000;
    const double render = reporter.MedianCpuTime("RenderOnly") / 1000;
    const double encode = reporter.MedianCpuTime("EncodeOnly") / 1000;
    const double pipe = reporter.MedianCpuTime("FfmpegCommand") / 1000;
    const double child = Median(gCommandChildSeconds);
    const int32_t frames = TheStudio().frames;
    std::printf("\npinned to core %d; medians of interleaved runs, CPU time of the process\n", core);
    if (whole > 0.0 && render + encode > 0.0 && frames > 0) {
        std::printf("%d frames at %dx%d to mpg: the whole export %.2f s of CPU time, %.2f s for %d frames "
                    "(goal at most 2 s); rendering alone %.2f s, encoding alone %.2f s; ratio whole / "
                    "(render + encode) %.2f (goal at most 1.2); %zu + %zu + %zu runs; %d + %d + %d threads\n",
                    frames, kWidth, kHeight, whole, whole * kFrames / frames, kFrames, render, encode,
                    whole / (render + encode), reporter.Runs("WholeExport"), reporter.Runs("RenderOnly"),
                    reporter.Runs("EncodeOnly"), reporter.Threads("WholeExport"), reporter.Threads("RenderOnly"),
                    reporter.Threads("EncodeOnly"));
    }
    if (whole > 0.0 && child > 0.0 && gCommandBytes > 0) {
        std::printf(
            "the ffmpeg command line on the same frames: %.2f s of CPU time (%.2f s ffmpeg, %.2f s the "
            "pipe); encoding alone / command line %.2f (goal at most 0.3), whole export / command line %.2f; "
            "files: the export %.0f KB, the command line %.0f KB (export / command line %.2f); %zu runs\n",
            child + pipe, child, pipe, encode / (child + pipe), whole / (child + pipe), gExportBytes / 1024.0,
            gCommandBytes / 1024.0, static_cast<double>(gExportBytes) / gCommandBytes,
            gCommandChildSeconds.size());
    }
    const double read = Median(gReadChildSeconds) + reporter.MedianCpuTime("FfmpegReadOnly") / 1000;
    if (whole > 0.0 && child > 0.0 && read > 0.0 && child + pipe > read) {
        const double converted = child + pipe - read;
        std::printf("of the command line, its start and the reading of the frames (the same command line throwing "
                    "them away) %.2f s, their conversion, encoding and file %.2f s: whole export / that %.2f, "
                    "encoding alone / that %.2f; %zu runs\n",
                    read, converted, whole / converted, encode / converted, gReadChildSeconds.size());
    }
    benchmark::Shutdown();
    return 0;
}
