#include "webadapter/VersionResource.h"

#include <elf.h>
#include <cctype>
#include <cstring>
#include <fstream>
#include <vector>

namespace tavlin {
namespace {

constexpr uint64_t kMaxSectionSize = 64 * 1024;

bool ReadAt(std::ifstream& in, uint64_t offset, void* out, size_t size) {
    in.seekg(static_cast<std::streamoff>(offset));
    in.read(static_cast<char*>(out), static_cast<std::streamsize>(size));
    return static_cast<size_t>(in.gcount()) == size;
}

std::optional<std::string> ReadSection(std::ifstream& in, const Elf64_Shdr& section) {
    if (section.sh_type == SHT_NOBITS || section.sh_size > kMaxSectionSize) return std::nullopt;
    std::string bytes(section.sh_size, '\0');
    if (!ReadAt(in, section.sh_offset, bytes.data(), bytes.size())) return std::nullopt;
    return bytes;
}

bool IsHexWord(const std::string& word) {
    if (word.size() != 8) return false;
    for (char c : word)
        if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
    return true;
}

}  // namespace

std::optional<std::string> ReadVersionResource(const std::string& filePath) {
    std::ifstream in(filePath, std::ios::binary);
    Elf64_Ehdr header;
    if (!in || !ReadAt(in, 0, &header, sizeof(header))) return std::nullopt;
    if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != ELFCLASS64 ||
        header.e_shentsize != sizeof(Elf64_Shdr) || header.e_shstrndx >= header.e_shnum)
        return std::nullopt;
    std::vector<Elf64_Shdr> sections(header.e_shnum);
    if (!ReadAt(in, header.e_shoff, sections.data(), sections.size() * sizeof(Elf64_Shdr)))
        return std::nullopt;
    std::optional<std::string> names = ReadSection(in, sections[header.e_shstrndx]);
    if (!names) return std::nullopt;
    for (const Elf64_Shdr& section : sections) {
        if (section.sh_name >= names->size()) continue;
        if (std::strcmp(names->c_str() + section.sh_name, kVersionSection) == 0)
            return ReadSection(in, section);
    }
    return std::nullopt;
}

std::optional<std::string> QueryVersionValue(const std::string& resource, const std::string& path) {
    const std::string prefix = path + "=";
    size_t start = 0;
    while (start < resource.size()) {
        size_t end = resource.find('\0', start);
        if (end == std::string::npos) end = resource.size();
        if (resource.compare(start, prefix.size(), prefix) == 0 && end - start >= prefix.size())
            return resource.substr(start + prefix.size(), end - start - prefix.size());
        start = end + 1;
    }
    return std::nullopt;
}

std::string GetFileVersion(const std::string& filePath, const std::string& unreadable) {
    std::optional<std::string> resource = ReadVersionResource(filePath);
    if (!resource) return unreadable;
    std::string translations = QueryVersionValue(*resource, "\\VarFileInfo\\Translation").value_or("");
    std::string first = translations.substr(0, translations.find(' '));
    if (!IsHexWord(first)) return {};
    for (char& c : first) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return QueryVersionValue(*resource, "\\StringFileInfo\\" + first + "\\FileVersion").value_or("");
}

}  // namespace tavlin
