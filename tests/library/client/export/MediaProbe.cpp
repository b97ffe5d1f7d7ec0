#include "MediaProbe.h"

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
        const size_t equals = part.find('=');
        if (equals != std::string::npos) fields[part.substr(0, equals)] = part.substr(equals + 1);
    }
    return fields;
}

}  // namespace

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
        if (fields.count("codec_type")) {
            ProbedStream stream;
            stream.codecType = fields["codec_type"];
            stream.codecName = fields["codec_name"];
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
    probed.opened = ::pclose(pipe) == 0 && !probed.formatName.empty();
    return probed;
}

}  // namespace tavlin::test
