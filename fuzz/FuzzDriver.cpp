// Runs a fuzz target without libFuzzer: replays the corpus files named on the command line, then
// mutates them at random (fixed seed) for the given number of seconds.
//   fuzz_frames_driver [-seconds=N] [-seed=N] file-or-folder...

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

// Defined by the fuzz target linked with this driver. Its return value is ignored; a target
// reports failure by ending the process.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

// Folders are read one level deep, in whatever order the file system lists them, so a seed repeats
// a run just for the same order. A file that can't be opened becomes an empty input.
std::vector<std::string> ReadCorpus(const std::vector<std::string>& paths) {
    std::vector<std::string> inputs;
    auto readFile = [&](const std::filesystem::path& path) {
        std::ifstream file(path, std::ios::binary);
        inputs.emplace_back(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    };
    for (const std::string& path : paths) {
        if (std::filesystem::is_directory(path)) {
            for (const auto& entry : std::filesystem::directory_iterator(path)) {
                if (entry.is_regular_file()) readFile(entry.path());
            }
        } else {
            readFile(path);
        }
    }
    return inputs;
}

void Mutate(std::string& input, std::mt19937& random) {
    const int edits = 1 + static_cast<int>(random() % 4);
    for (int i = 0; i < edits; ++i) {
        // The position may equal the size, which lets insertions append; overwriting and erasing
        // skip that case. On an empty input only insertions have an effect.
        const size_t at = input.empty() ? 0 : random() % (input.size() + 1);
        switch (random() % 4) {
            case 0:
                if (at < input.size()) input[at] = static_cast<char>(random());
                break;
            case 1:
                input.insert(at, 1, static_cast<char>(random()));
                break;
            case 2:
                if (at < input.size()) input.erase(at, 1 + random() % 8);
                break;
            default: {
                // Explicit lengths are needed because some entries hold zero bytes, where a plain
                // C string would stop. The modulo below must match the number of entries.
                static const std::string interesting[] = {std::string("\xFF\xFF", 2), std::string("\x00\x80", 2),
                                                          std::string("\x00\x00\x10\x00", 4),
                                                          std::string("\x01\x00\x10\x00", 4),
                                                          std::string("\xFF\x7F", 2)};
                input.insert(at, interesting[random() % 5]);
                break;
            }
        }
    }
    // Mutated inputs can return to the corpus and be mutated again, so without a cap they could
    // keep growing.
    if (input.size() > 4096) input.resize(4096);
}

}  // namespace

int main(int argc, char** argv) {
    long seconds = 10;
    unsigned seed = 1;
    std::vector<std::string> paths;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "-seconds=", 9) == 0) {
            // Zero, or text that is not a number, gives 0 seconds: the corpus is replayed and
            // nothing is mutated.
            seconds = std::strtol(argv[i] + 9, nullptr, 10);
        } else if (std::strncmp(argv[i], "-seed=", 6) == 0) {
            seed = static_cast<unsigned>(std::strtoul(argv[i] + 6, nullptr, 10));
        } else {
            paths.emplace_back(argv[i]);
        }
    }
    std::vector<std::string> corpus = ReadCorpus(paths);
    // One empty input keeps the modulo in the loop below from dividing by zero.
    if (corpus.empty()) corpus.emplace_back();
    for (const std::string& input : corpus) {
        LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(input.data()), input.size());
    }
    std::mt19937 random(seed);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    uint64_t runs = 0;
    while (std::chrono::steady_clock::now() < end) {
        std::string input = corpus[random() % corpus.size()];
        Mutate(input, random);
        LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(input.data()), input.size());
        ++runs;
        // Every 64th mutant joins the corpus until it holds 256 inputs, so edits can build on each
        // other. Selection is by count, not by coverage.
        if (runs % 64 == 0 && corpus.size() < 256) corpus.push_back(input);
    }
    // Reached only when no input ended the process.
    std::printf("fuzz driver: %zu corpus inputs, %llu mutated runs in %ld s, clean\n", corpus.size(),
                static_cast<unsigned long long>(runs), seconds);
    return 0;
}
