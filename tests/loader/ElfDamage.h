#pragma once

// Damages to the bytes of a copy of a real ELF module, for the tests of the
// plugin file check: patches, cuts and moved program headers.
#include <Tarvex/IoPath.h>

#include <elf.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

namespace Tarvex::Testing {

using Bytes = std::vector<char>;

inline Bytes ReadFile(const ioPath& file)
{
    std::ifstream in(file.native(), std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

template <class T>
void Patch(Bytes& bytes, std::size_t offset, T value)
{
    std::memcpy(bytes.data() + offset, &value, sizeof(value));
}

const auto Truncate = [](std::size_t size) { return [size](Bytes& bytes) { bytes.resize(size); }; };
template <class T>
auto Set(std::size_t offset, T value)
{
    return [offset, value](Bytes& bytes) { Patch(bytes, offset, value); };
}

// 12345 -> "12,345".
inline std::string Grouped(std::uint64_t value)
{
    std::string digits = std::to_string(value);
    for (auto at = static_cast<std::ptrdiff_t>(digits.size()) - 3; at > 0; at -= 3) {
        digits.insert(static_cast<std::size_t>(at), 1, ',');
    }
    return digits;
}

inline Elf64_Ehdr Header(const Bytes& bytes)
{
    Elf64_Ehdr header;
    std::memcpy(&header, bytes.data(), sizeof header);
    return header;
}

// The offset of the program header of type, the last one when there are several.
inline std::size_t SegmentOffset(const Bytes& bytes, std::uint32_t type)
{
    const Elf64_Ehdr header = Header(bytes);
    std::size_t found = 0;
    for (std::size_t index = 0; index < header.e_phnum; ++index) {
        const std::size_t offset = header.e_phoff + index * sizeof(Elf64_Phdr);
        Elf64_Phdr segment;
        std::memcpy(&segment, bytes.data() + offset, sizeof segment);
        if (segment.p_type == type) {
            found = offset;
        }
    }
    if (found == 0) {
        throw std::logic_error("the fixture module has no program header of type " + std::to_string(type));
    }
    return found;
}

inline Elf64_Phdr Segment(const Bytes& bytes, std::uint32_t type)
{
    Elf64_Phdr segment;
    std::memcpy(&segment, bytes.data() + SegmentOffset(bytes, type), sizeof segment);
    return segment;
}

// Moves the segment of type to address with size bytes.
inline auto MoveSegment(std::uint32_t type, std::function<std::uint64_t(const Bytes&)> address, std::uint64_t size)
{
    return [type, address, size](Bytes& bytes) {
        const std::size_t offset = SegmentOffset(bytes, type);
        Patch(bytes, offset + offsetof(Elf64_Phdr, p_vaddr), address(bytes));
        Patch(bytes, offset + offsetof(Elf64_Phdr, p_filesz), size);
        Patch(bytes, offset + offsetof(Elf64_Phdr, p_memsz), size);
    };
}

const auto FarAway = [](const Bytes&) -> std::uint64_t { return 0x7000'0000; };
// The first byte of the last loadable segment's zero-filled tail.
const auto ZeroFilledTail = [](const Bytes& bytes) -> std::uint64_t {
    const Elf64_Phdr load = Segment(bytes, PT_LOAD);
    if (load.p_memsz <= load.p_filesz) {
        throw std::logic_error("the fixture module's last loadable segment has no zero-filled tail");
    }
    return load.p_vaddr + load.p_filesz;
};

// Cuts the file right after its last loadable segment: every segment is
// whole, the section header table is gone.
inline void CutAfterTheSegments(Bytes& bytes)
{
    const Elf64_Phdr load = Segment(bytes, PT_LOAD);
    bytes.resize(load.p_offset + load.p_filesz);
}

// Cuts the file after the first entries of its section header table.
inline auto CutInsideTheSectionHeaders(std::size_t entries)
{
    return [entries](Bytes& bytes) {
        const Elf64_Ehdr header = Header(bytes);
        if (header.e_shnum <= entries) {
            throw std::logic_error("the fixture module has too few section headers");
        }
        bytes.resize(header.e_shoff + entries * sizeof(Elf64_Shdr));
    };
}

// Cuts the file one byte inside its last loadable segment.
inline void CutInsideTheLastSegment(Bytes& bytes)
{
    const Elf64_Phdr load = Segment(bytes, PT_LOAD);
    bytes.resize(load.p_offset + load.p_filesz - 1);
}

} // namespace Tarvex::Testing
