// Writes small ELF files for the version-information tests: a 64-bit file
// whose only sections are an optional version section with the given bytes
// and the section-name table, and a builder for the section's bytes.
#pragma once

#include "support/TestEnvironment.h"

#include <elf.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace testenv {

// The version section's bytes: the pairs in order, then the closing empty key.
inline std::string VersionSection(const std::vector<std::pair<std::string, std::string>>& pairs)
{
    std::string bytes("QUIBELVERSION1", 15);
    for (const auto& pair : pairs) {
        bytes += pair.first;
        bytes.push_back('\0');
        bytes += pair.second;
        bytes.push_back('\0');
    }
    bytes.push_back('\0');
    return bytes;
}

inline std::string ElfWithSection(const std::string& name, const std::string& contents)
{
    const std::string names
        = std::string("\0", 1) + name + std::string("\0", 1) + ".shstrtab" + std::string("\0", 1);
    Elf64_Ehdr header {};
    std::memcpy(header.e_ident, ELFMAG, SELFMAG);
    header.e_ident[EI_CLASS] = ELFCLASS64;
    header.e_ident[EI_DATA] = ELFDATA2LSB;
    header.e_ident[EI_VERSION] = EV_CURRENT;
    header.e_type = ET_DYN;
    header.e_machine = EM_X86_64;
    header.e_version = EV_CURRENT;
    header.e_ehsize = sizeof(Elf64_Ehdr);
    header.e_shentsize = sizeof(Elf64_Shdr);
    header.e_shnum = 3;
    header.e_shstrndx = 2;
    std::size_t contentsOffset = sizeof(Elf64_Ehdr);
    std::size_t namesOffset = contentsOffset + contents.size();
    header.e_shoff = namesOffset + names.size();
    Elf64_Shdr sections[3] {};
    sections[1].sh_name = 1;
    sections[1].sh_type = SHT_PROGBITS;
    sections[1].sh_offset = contentsOffset;
    sections[1].sh_size = contents.size();
    sections[2].sh_name = static_cast<Elf64_Word>(2 + name.size());
    sections[2].sh_type = SHT_STRTAB;
    sections[2].sh_offset = namesOffset;
    sections[2].sh_size = names.size();
    std::string file(reinterpret_cast<const char*>(&header), sizeof header);
    file += contents;
    file += names;
    file.append(reinterpret_cast<const char*>(sections), sizeof sections);
    return file;
}

// Writes the file into a fresh folder and returns its path.
inline std::string WriteElfWithVersion(const std::string& hint, const std::string& section)
{
    std::string path = MakeTempFolder(hint) + "/module.so";
    WriteFileBytes(path, ElfWithSection(".quibel_version", section));
    return path;
}

} // namespace testenv
