/*
 * Describes a media file through ffprobe so that tests can compare containers, streams and timing.
 * ProbeMedia makes a first run that yields one line per stream and one for the format, which
 * Fields splits into key and value. If that run succeeds, MeasureEnds makes a second run over the
 * decoded frames and fills in the end time of each stream it could measure. The order of the
 * stream records matters, because the second run refers to streams by index.
 */
#include "MediaProbe.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>

namespace tavlin::test {

namespace {

// "key=value|key=value" of one ffprobe section line.
std::map<std::string, std::string> Fields(const std::string& line) {
    std::map<std::string, std::string> fields;
    std::istringstream parts(line);
    std::string part;
    while (std::getline(parts, part, '|')) {
        // Splits at the first '=' only, so a value may itself contain that character. Parts
        // without one are dropped.
        const size_t equals = part.find('=');
        if (equals != std::string::npos) fields[part.substr(0, equals)] = part.substr(equals + 1);
    }
    return fields;
}

// Each stream's end from its decoded frames ("index,time,duration" lines); a frame without a
// duration lasts as long as the stream's previous one.
void MeasureEnds(const std::string& path, std::vector<ProbedStream>& streams) {
    const std::string command = "ffprobe -v error -show_entries frame=stream_index,best_effort_timestamp_time,"
                                "pkt_duration_time -of csv=p=0 '" + path + "' 2>/dev/null";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return;
    // The start and end begin at opposite extremes, so the first frame sets both, and a stream
    // without frames keeps end below start.
    struct Range {
        double start = 1e18;
        double end = -1e18;
        double lastDuration = 0;
    };
    std::vector<Range> ranges(streams.size());
    char line[256];
    while (std::fgets(line, sizeof line, pipe)) {
        size_t index = 0;
        double time = 0, duration = 0;
        const int read = std::sscanf(line, "%zu,%lf,%lf", &index, &time, &duration);
        // Two fields are enough, since a duration that isn't a number stops sscanf after the time.
        // Fewer than two, or an index beyond the known streams, gives nothing to measure.
        if (read < 2 || index >= ranges.size()) continue;
        Range& range = ranges[index];
        if (read == 3) range.lastDuration = duration;
        range.start = std::min(range.start, time);
        // Takes the maximum rather than the last line read, so the result doesn't depend on the
        // order of the frames.
        range.end = std::max(range.end, time + range.lastDuration);
    }
    ::pclose(pipe);
    double origin = 1e18;
    // All streams share one origin, which keeps a late start visible. If audio starts at 0 and
    // video runs from 0.5 to 1.5, the video's end is 1.5, not 1.0.
    for (const Range& range : ranges) origin = std::min(origin, range.start);
    for (size_t i = 0; i < streams.size(); ++i)
        if (ranges[i].end > ranges[i].start) streams[i].end = ranges[i].end - origin;
}

}  // namespace

// Returns a copy, so the caller may keep it after the ProbedMedia is gone.
ProbedStream ProbedMedia::Stream(const std::string& codecType) const {
    for (const ProbedStream& stream : streams)
        if (stream.codecType == codecType) return stream;
    return {};
}

ProbedMedia ProbeMedia(const std::string& path) {
    ProbedMedia probed;
    const std::string command =
        "ffprobe -v error -count_frames -show_entries "
        "format=format_name,duration:stream=codec_type,codec_name,width,height,sample_rate,channels,"
        "nb_read_frames,duration -of compact=p=0:nk=0 '" +
        path + "' 2>/dev/null";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return probed;
    char line[1024];
    while (std::fgets(line, sizeof line, pipe)) {
        std::string text(line);
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
        std::map<std::string, std::string> fields = Fields(text);
        // Both kinds of line have a duration key, so the branch is chosen by a key that only one
        // kind has: codec_type for a stream, format_name for the container.
        if (fields.count("codec_type")) {
            ProbedStream stream;
            stream.codecType = fields["codec_type"];
            stream.codecName = fields["codec_name"];
            // A field that is absent, such as the width of an audio stream, is created as an empty
            // string by operator[] and converts to 0.
            stream.width = std::atoi(fields["width"].c_str());
            stream.height = std::atoi(fields["height"].c_str());
            stream.sampleRate = std::atoi(fields["sample_rate"].c_str());
            stream.channels = std::atoi(fields["channels"].c_str());
            stream.frames = std::atoi(fields["nb_read_frames"].c_str());
            stream.duration = std::atof(fields["duration"].c_str());
            probed.streams.push_back(stream);
        } else if (fields.count("format_name")) {
            probed.formatName = fields["format_name"];
            probed.duration = std::atof(fields["duration"].c_str());
        }
    }
    // Needs both a clean exit and a format line; without them the records read so far stay, but no
    // ends are measured.
    probed.opened = ::pclose(pipe) == 0 && !probed.formatName.empty();
    if (probed.opened) MeasureEnds(path, probed.streams);
    return probed;
}

// system() returns 0 only if the shell could start the program and it exited with 0.
bool HasFfprobe() { return std::system("ffprobe -version >/dev/null 2>&1") == 0; }

}  // namespace tavlin::test
