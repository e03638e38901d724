#pragma once

// A module file's bytes, read to be altered and written to a copy, with its
// section table and .symtab at hand (64-bit ELF).

#include <gtest/gtest.h>

#include <elf.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace Tarvex::Testing {

class ElfImage {
public:
    explicit ElfImage(const char* file)
    {
        std::ifstream in(file, std::ios::binary);
        m_bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    Elf64_Shdr& Section(std::size_t index) { return At<Elf64_Shdr>(Header().e_shoff + index * sizeof(Elf64_Shdr)); }

    // The section of that name; none when the file has none.
    Elf64_Shdr* FindSection(const char* name)
    {
        const Elf64_Shdr& names = Section(Header().e_shstrndx);
        for (std::size_t index = 0; index < Header().e_shnum; ++index) {
            if (std::strcmp(&At<char>(names.sh_offset + Section(index).sh_name), name) == 0) {
                return &Section(index);
            }
        }
        return nullptr;
    }

    std::size_t SectionIndex(const char* name)
    {
        if (const Elf64_Shdr* section = FindSection(name)) {
            return static_cast<std::size_t>(section - &Section(0));
        }
        ADD_FAILURE() << "no section " << name;
        return 0;
    }

    // The .symtab entries that are functions.
    std::vector<Elf64_Sym*> Functions()
    {
        const Elf64_Shdr& table = Section(SectionIndex(".symtab"));
        std::vector<Elf64_Sym*> functions;
        for (std::size_t offset = 0; offset < table.sh_size; offset += sizeof(Elf64_Sym)) {
            auto& symbol = At<Elf64_Sym>(table.sh_offset + offset);
            if (ELF64_ST_TYPE(symbol.st_info) == STT_FUNC && symbol.st_shndx != SHN_UNDEF) {
                functions.push_back(&symbol);
            }
        }
        return functions;
    }

    char* Name(const Elf64_Sym& symbol) { return &At<char>(Section(Section(SectionIndex(".symtab")).sh_link).sh_offset + symbol.st_name); }

    Elf64_Sym& Function(const char* part)
    {
        for (Elf64_Sym* symbol : Functions()) {
            if (std::strstr(Name(*symbol), part) != nullptr) {
                return *symbol;
            }
        }
        ADD_FAILURE() << "no function " << part;
        return *Functions().front();
    }

    // Moves .symtab to the end of the file, after count empty entries.
    void GrowSymbolTable(std::size_t count)
    {
        const std::size_t table = SectionIndex(".symtab");
        const std::vector<char> symbols(m_bytes.begin() + static_cast<long>(Section(table).sh_offset),
                                        m_bytes.begin() + static_cast<long>(Section(table).sh_offset + Section(table).sh_size));
        m_bytes.resize((m_bytes.size() + 7) / 8 * 8);
        Section(table).sh_offset = m_bytes.size();
        Section(table).sh_size = symbols.size() + count * sizeof(Elf64_Sym);
        Section(table).sh_info += static_cast<Elf64_Word>(count);
        m_bytes.resize(m_bytes.size() + count * sizeof(Elf64_Sym));
        m_bytes.insert(m_bytes.end(), symbols.begin(), symbols.end());
    }

    void Write(const std::filesystem::path& file) const { std::ofstream(file, std::ios::binary).write(m_bytes.data(), static_cast<std::streamsize>(m_bytes.size())); }

    // The bytes at the offset in the file, as a T.
    template <class T>
    T& At(std::uint64_t offset)
    {
        return *reinterpret_cast<T*>(m_bytes.data() + offset);
    }

private:
    Elf64_Ehdr& Header() { return At<Elf64_Ehdr>(0); }

    std::vector<char> m_bytes;
};

} // namespace Tarvex::Testing
