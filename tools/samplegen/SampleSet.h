#pragma once

#include <map>
#include <string>

namespace samplegen {

// Every file of the sample figure set by its path in the client's local layout ("res/...", and
// "sample/items.ini"), made the same way on every run.
std::map<std::string, std::string> MakeSampleSet();
// The text X files that the set's binary ones were encoded from, by the binary file's path.
std::map<std::string, std::string> SampleTextTwins();
// Writes the set under the folder, by local paths or by web paths; false when a file cannot be written.
bool WriteSampleSet(const std::string& folder, bool webPaths);
// The path a download asks for: every "_" turned into "/".
std::string WebPath(const std::string& localPath);

}  // namespace samplegen
