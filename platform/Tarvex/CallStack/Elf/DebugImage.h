// DebugImage: an ELF file in memory made of chosen debug sections of a module
// file, or of parts of them, for libdw to read instead of the whole file.
#pragma once

#include <Tarvex/CallStack/Elf/ModuleFile.h>

#include <link.h>

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Tarvex::Core::Details {

class DebugImage {
public:
    // An image of the file whose ELF header this is.
    explicit DebugImage(const ElfW(Ehdr)& file)
        : m_file(file)
    {
    }

    // Adds the section, described by the header it has in the module file,
    // with these contents.
    void Add(std::string_view name, const ElfW(Shdr)& from, std::string contents);
    // Adds the section with its whole contents, read from the file by Build.
    void AddFromFile(std::string_view name, const ElfW(Shdr)& from);

    // Lays out the ELF file in one allocation: its header, the sections'
    // contents, their names and the section header table. False when the
    // module file no longer holds a section's contents.
    bool Build(const ModuleFile& file);
    // The file that Build laid out, kept by the image, as libelf reads it in place.
    char* Data() const { return m_bytes.get(); }
    std::size_t Size() const { return m_size; }

private:
    struct Part {
        ElfW(Shdr) header;    // as in the module file, but for its name
        std::string contents; // when not read from the file
        bool fromFile = false;
    };

    void Append(std::string_view name, const ElfW(Shdr)& from, std::string contents, bool fromFile);

    ElfW(Ehdr) m_file;
    std::vector<Part> m_parts;
    std::string m_names = std::string(1, '\0');
    std::unique_ptr<char[]> m_bytes;
    std::size_t m_size = 0;
};

} // namespace Tarvex::Core::Details
