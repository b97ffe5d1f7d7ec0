/*
 * Keeps named values under key paths in an ini file, except that values under kRunKey become
 * desktop entries in the autostart folder. The public functions compare the normalised key with
 * kRunKey first; other keys go through the ini file, which is loaded whole, searched or changed in
 * memory and, after a change, written back whole. gRegistryMutex covers each such pass over the
 * ini file. Numbers share that file with texts and are told apart by the kDwordTag prefix.
 */
#include "platform/sys/Registry.h"

#include <SimpleIni.h>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "platform/sys/AtomicFile.h"
#include "platform/sys/RuntimeDir.h"

namespace sys {
namespace {

// Spelled the way NormalKey spells keys, in lower case with '/', because it is compared with
// NormalKey's result.
constexpr const char* kRunKey = "software/microsoft/windows/currentversion/run";
constexpr const char* kDwordTag = "dword:";
// Holds the command verbatim in the desktop entry, so reading it back need not undo the quoting of
// the Exec line.
constexpr const char* kValueField = "X-Tavlin-Value=";

std::mutex gRegistryMutex;

std::string NormalKey(const std::string& key) {
    std::string out;
    for (char c : key) {
        char n = c == '\\' ? '/' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        // Drops a slash at the start or after another slash. With the trimming below,
        // "\Software\\Tavlin\" becomes "software/tavlin", so every spelling of a path reaches the
        // same section.
        if (n == '/' && (out.empty() || out.back() == '/')) continue;
        out += n;
    }
    while (!out.empty() && out.back() == '/') out.pop_back();
    return out;
}

// A line break inside a name or value would end its line in the stored file and begin another
// entry there.
bool IsSingleLine(const std::string& text) {
    return text.find_first_of("\r\n") == std::string::npos;
}

std::string ConfigHome() {
    // Only an absolute path is taken; a relative one would make the store move with the working
    // directory.
    if (const char* home = std::getenv("XDG_CONFIG_HOME"); home && *home == '/') return home;
    const char* user = std::getenv("HOME");
    return std::string(user && *user ? user : "/tmp") + "/.config";
}

std::string StorePath() { return ConfigHome() + "/tavlin/registry.ini"; }

// The name becomes part of a file name and of the entry's Name line, so '/', blanks and control
// characters are refused. Callers check it before they use AutostartPath.
bool IsSafeValueName(const std::string& name) {
    if (name.empty() || name.size() > 100) return false;
    for (char c : name)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == '.')) return false;
    return name[0] != '.';
}

std::string AutostartPath(const std::string& name) {
    return ConfigHome() + "/autostart/tavlin-" + name + ".desktop";
}

// Splits `"path" arg arg` into words; a word in double quotes may hold blanks.
std::vector<std::string> SplitCommand(const std::string& command) {
    std::vector<std::string> words;
    size_t i = 0;
    while (i < command.size()) {
        if (command[i] == ' ') { ++i; continue; }
        std::string word;
        if (command[i] == '"') {
            // A quote that is never closed takes the rest of the command as one word.
            size_t end = command.find('"', i + 1);
            if (end == std::string::npos) end = command.size();
            word = command.substr(i + 1, end - i - 1);
            // Steps over the closing quote. After an unclosed one this is size() + 1, which the
            // loop condition still ends on.
            i = end + 1;
        } else {
            // A quote inside an unquoted word is an ordinary character: a"b c gives the words a"b
            // and c.
            size_t end = command.find(' ', i);
            if (end == std::string::npos) end = command.size();
            word = command.substr(i, end - i);
            i = end;
        }
        words.push_back(std::move(word));
    }
    return words;
}

// One argument quoted for an Exec line of a desktop entry.
std::string QuoteExecArgument(const std::string& word) {
    std::string out = "\"";
    for (char c : word) {
        // These four keep a special meaning inside double quotes, so each gets a backslash: a$b
        // becomes "a\$b".
        if (c == '"' || c == '`' || c == '$' || c == '\\') out += '\\';
        // A single '%' starts a field code in an Exec line, so it is doubled: 50% becomes "50%%".
        if (c == '%') out += '%';
        out += c;
    }
    return out + "\"";
}

std::optional<std::string> ReadAutostartValue(const std::string& name) {
    std::ifstream in(AutostartPath(name));
    std::string line;
    // The first line that starts with the field wins. A missing file yields no lines and so no
    // value.
    while (std::getline(in, line))
        if (line.rfind(kValueField, 0) == 0) return line.substr(std::string(kValueField).size());
    return std::nullopt;
}

bool LoadStore(CSimpleIniA& ini) {
    ini.SetUnicode(false);
    ini.SetMultiKey(false);
    SI_Error rc = ini.LoadFile(StorePath().c_str());
    // SI_FILE is what a store that has not been created yet gives; it counts as an empty store, so
    // that the first write can succeed.
    return rc >= 0 || rc == SI_FILE;
}

bool SaveStore(CSimpleIniA& ini) {
    std::string path = StorePath();
    if (!MakePrivateFolders(path.substr(0, path.rfind('/')))) return false;
    std::string content;
    if (ini.Save(content, false) < 0) return false;
    return WriteFileAtomic(path, content.data(), content.size());
}

bool SetRaw(const std::string& key, const std::string& name, const std::string& stored) {
    // The ini format ends a name at the first '=', so a name holding one would be read back as a
    // shorter name with a different value.
    if (name.empty() || !IsSingleLine(name) || !IsSingleLine(stored) || name.find('=') != std::string::npos)
        return false;
    // Held from the load to the save: two threads changing different values would otherwise each
    // write back a file lacking the other's change.
    std::lock_guard<std::mutex> lock(gRegistryMutex);
    CSimpleIniA ini(false, false, false);
    // Has to stop here on an error, since SaveStore replaces the whole file with what was loaded.
    if (!LoadStore(ini)) return false;
    ini.SetValue(NormalKey(key).c_str(), name.c_str(), stored.c_str());
    return SaveStore(ini);
}

std::optional<std::string> GetRaw(const std::string& key, const std::string& name) {
    std::lock_guard<std::mutex> lock(gRegistryMutex);
    CSimpleIniA ini(false, false, false);
    if (!LoadStore(ini)) return std::nullopt;
    const char* value = ini.GetValue(NormalKey(key).c_str(), name.c_str(), nullptr);
    if (!value) return std::nullopt;
    // The pointer belongs to `ini`, which ends with this call, so the text is copied out.
    return std::string(value);
}

}  // namespace

std::string MakeAutostartEntry(const std::string& name, const std::string& command) {
    std::string exec;
    for (const std::string& word : SplitCommand(command)) {
        if (!exec.empty()) exec += ' ';
        exec += QuoteExecArgument(word);
    }
    std::ostringstream out;
    out << "[Desktop Entry]\nType=Application\nName=" << name << "\nExec=" << exec << "\n"
        << kValueField << command << "\nX-GNOME-Autostart-enabled=true\n";
    return out.str();
}

namespace Registry {

bool SetString(const std::string& key, const std::string& name, const std::string& value) {
    if (NormalKey(key) != kRunKey) return SetRaw(key, name, value);
    if (!IsSafeValueName(name) || !IsSingleLine(value)) return false;
    std::string path = AutostartPath(name);
    if (!MakePrivateFolders(path.substr(0, path.rfind('/')))) return false;
    const std::string entry = MakeAutostartEntry(name, value);
    return WriteFileAtomic(path, entry.data(), entry.size());
}

bool SetDword(const std::string& key, const std::string& name, uint32_t value) {
    // Run values are command lines; a number has no autostart form.
    if (NormalKey(key) == kRunKey) return false;
    return SetRaw(key, name, kDwordTag + std::to_string(value));
}

std::optional<std::string> GetString(const std::string& key, const std::string& name) {
    if (NormalKey(key) == kRunKey) {
        if (!IsSafeValueName(name)) return std::nullopt;
        return ReadAutostartValue(name);
    }
    std::optional<std::string> raw = GetRaw(key, name);
    // A value stored by SetDword is not handed out as text; GetDword makes the opposite test.
    if (!raw || raw->rfind(kDwordTag, 0) == 0) return std::nullopt;
    return raw;
}

std::optional<uint32_t> GetDword(const std::string& key, const std::string& name) {
    if (NormalKey(key) == kRunKey) return std::nullopt;
    std::optional<std::string> raw = GetRaw(key, name);
    if (!raw || raw->rfind(kDwordTag, 0) != 0) return std::nullopt;
    // Parsing starts behind the tag: "dword:42" is read from "42" in base 10, the form
    // std::to_string wrote.
    return static_cast<uint32_t>(std::strtoul(raw->c_str() + std::string(kDwordTag).size(), nullptr, 10));
}

bool DeleteValue(const std::string& key, const std::string& name) {
    if (NormalKey(key) == kRunKey) {
        if (!IsSafeValueName(name)) return false;
        return std::remove(AutostartPath(name).c_str()) == 0;
    }
    std::lock_guard<std::mutex> lock(gRegistryMutex);
    CSimpleIniA ini(false, false, false);
    if (!LoadStore(ini)) return false;
    // False when there is no such value, and then the file is not rewritten. The last argument
    // leaves a section in place when its last value goes.
    if (!ini.Delete(NormalKey(key).c_str(), name.c_str(), false)) return false;
    return SaveStore(ini);
}

}  // namespace Registry
}  // namespace sys
