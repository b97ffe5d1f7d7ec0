#include "webadapter/VersionResource.h"

#include <gtest/gtest.h>

#include <elf.h>
#include <cstring>

#include "tests/support/TempFolder.h"

namespace {

using tavlin::test::TempFolder;

// A minimal 64-bit ELF file: header, the section name table and one section of the given name and bytes.
std::string ElfWithSection(const std::string& name, const std::string& bytes) {
    const std::string names = std::string("\0.shstrtab\0", 11) + name + '\0';
    Elf64_Ehdr header{};
    std::memcpy(header.e_ident, ELFMAG, SELFMAG);
    header.e_ident[EI_CLASS] = ELFCLASS64;
    header.e_ident[EI_DATA] = ELFDATA2LSB;
    header.e_ident[EI_VERSION] = EV_CURRENT;
    header.e_type = ET_EXEC;
    header.e_machine = EM_X86_64;
    header.e_version = EV_CURRENT;
    header.e_ehsize = sizeof(Elf64_Ehdr);
    header.e_shentsize = sizeof(Elf64_Shdr);
    header.e_shnum = 3;
    header.e_shstrndx = 1;
    const uint64_t namesAt = sizeof(Elf64_Ehdr);
    const uint64_t bytesAt = namesAt + names.size();
    header.e_shoff = bytesAt + bytes.size();
    Elf64_Shdr sections[3]{};
    sections[1].sh_name = 1;
    sections[1].sh_type = SHT_STRTAB;
    sections[1].sh_offset = namesAt;
    sections[1].sh_size = names.size();
    sections[2].sh_name = 11;
    sections[2].sh_type = SHT_PROGBITS;
    sections[2].sh_offset = bytesAt;
    sections[2].sh_size = bytes.size();
    std::string file(reinterpret_cast<const char*>(&header), sizeof(header));
    file += names + bytes;
    file.append(reinterpret_cast<const char*>(sections), sizeof(sections));
    return file;
}

std::string Entries(std::initializer_list<std::string> entries) {
    std::string block;
    for (const std::string& entry : entries) block += entry + '\0';
    return block;
}

TEST(VersionResource, FileVersionOfTheFirstTranslation) {
    TempFolder folder;
    const std::string full = Entries({"\\VarFileInfo\\Translation=080404B0 040904b0",
                                      "\\StringFileInfo\\040904b0\\FileVersion=2.0.0.0",
                                      "\\StringFileInfo\\080404b0\\FileVersion=1.1.8.3"});
    struct Case {
        const char* name;
        std::string file;
        std::string version;
    };
    const Case cases[] = {
        {"full resource", ElfWithSection("tavlin_version", full), "1.1.8.3"},
        {"no FileVersion string",
         ElfWithSection("tavlin_version", Entries({"\\VarFileInfo\\Translation=080404b0",
                                                   "\\StringFileInfo\\080404b0\\ProductName=x"})),
         ""},
        {"no translation",
         ElfWithSection("tavlin_version", Entries({"\\StringFileInfo\\080404b0\\FileVersion=1"})), ""},
        {"bad translation",
         ElfWithSection("tavlin_version", Entries({"\\VarFileInfo\\Translation=0804",
                                                   "\\StringFileInfo\\0804\\FileVersion=1"})),
         ""},
        {"other section only", ElfWithSection("tavlin_other", full), ""},
        {"not an ELF file", "#!/bin/sh\nexit 0\n", ""},
        {"truncated ELF file", ElfWithSection("tavlin_version", full).substr(0, 80), ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(tavlin::GetFileVersion(folder.Write("program", c.file)), c.version) << c.name;
    EXPECT_EQ(tavlin::GetFileVersion(folder.Dir() + "/missing"), "");
}

TEST(VersionResource, ReadsTheSectionBytesExactly) {
    TempFolder folder;
    const std::string block = Entries({"\\VarFileInfo\\Translation=080404b0", "a=b=c"});
    auto resource =
        tavlin::ReadVersionResource(folder.Write("program", ElfWithSection("tavlin_version", block)));
    ASSERT_TRUE(resource);
    EXPECT_EQ(*resource, block);
    EXPECT_EQ(tavlin::QueryVersionValue(*resource, "a"), "b=c");
    EXPECT_EQ(tavlin::QueryVersionValue(*resource, "\\VarFileInfo"), std::nullopt);
    EXPECT_EQ(tavlin::QueryVersionValue(*resource, "b"), std::nullopt);
}

}  // namespace
