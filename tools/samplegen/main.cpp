// Writes the sample figure set: samplegen [--out DIR] [--web DIR]. By default the local layout goes
// to "assets" (run from the source folder); --web writes the same files under their web paths for
// the stand-in web host.
#include <cstdio>
#include <string>

#include "tools/samplegen/SampleSet.h"

int main(int argc, char** argv) {
    std::string out;
    std::string web;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        if (option == "--out") {
            out = argv[i + 1];
        } else if (option == "--web") {
            web = argv[i + 1];
        } else {
            std::fprintf(stderr, "usage: samplegen [--out DIR] [--web DIR]\n");
            return 2;
        }
    }
    if (out.empty() && web.empty()) out = "assets";
    if (!out.empty() && !samplegen::WriteSampleSet(out, false)) return 1;
    if (!web.empty() && !samplegen::WriteSampleSet(web, true)) return 1;
    return 0;
}
