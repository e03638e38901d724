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

// The file offsets of the dynamic entries of tag, in the dynamic section as
// the file holds it.
inline std::vector<std::size_t> DynamicEntryOffsets(const Bytes& bytes, std::int64_t tag)
{
    const Elf64_Phdr dynamic = Segment(bytes, PT_DYNAMIC);
    std::vector<std::size_t> offsets;
    for (std::size_t offset = dynamic.p_offset; offset + sizeof(Elf64_Dyn) <= dynamic.p_offset + dynamic.p_filesz; offset += sizeof(Elf64_Dyn)) {
        Elf64_Dyn entry;
        std::memcpy(&entry, bytes.data() + offset, sizeof entry);
        if (entry.d_tag == DT_NULL) {
            break;
        }
        if (entry.d_tag == tag) {
            offsets.push_back(offset);
        }
    }
    if (offsets.empty()) {
        throw std::logic_error("the fixture module has no dynamic entry of tag " + std::to_string(tag));
    }
    return offsets;
}

inline std::uint64_t DynamicValue(const Bytes& bytes, std::int64_t tag)
{
    Elf64_Dyn entry;
    std::memcpy(&entry, bytes.data() + DynamicEntryOffsets(bytes, tag).front(), sizeof entry);
    return entry.d_un.d_val;
}

// Sets every dynamic entry of tag to value(bytes).
inline auto SetDynamicEntry(std::int64_t tag, std::function<std::uint64_t(const Bytes&)> value)
{
    return [tag, value](Bytes& bytes) {
        const std::uint64_t set = value(bytes);
        for (const std::size_t offset : DynamicEntryOffsets(bytes, tag)) {
            Patch(bytes, offset + offsetof(Elf64_Dyn, d_un), set);
        }
    };
}

// The file offset of address, in the loadable segment that holds it.
inline std::size_t FileOffsetOf(const Bytes& bytes, std::uint64_t address)
{
    const Elf64_Ehdr header = Header(bytes);
    for (std::size_t index = 0; index < header.e_phnum; ++index) {
        Elf64_Phdr segment;
        std::memcpy(&segment, bytes.data() + header.e_phoff + index * sizeof(Elf64_Phdr), sizeof segment);
        if (segment.p_type == PT_LOAD && address >= segment.p_vaddr && address - segment.p_vaddr < segment.p_filesz) {
            return static_cast<std::size_t>(segment.p_offset + (address - segment.p_vaddr));
        }
    }
    throw std::logic_error("no loadable segment of the fixture module holds " + std::to_string(address));
}

// A GNU hash table of no buckets, which the system's loader divides by.
inline void ClearGnuHashBuckets(Bytes& bytes)
{
    Patch<std::uint32_t>(bytes, FileOffsetOf(bytes, DynamicValue(bytes, DT_GNU_HASH)), 0);
}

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
