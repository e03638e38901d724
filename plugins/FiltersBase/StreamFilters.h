#pragma once

// Base classes of the sample filters: a filter of each stream kind that keeps
// its input's format.

#include <Tarvex/Plugin.h>

#include <utility>

namespace FiltersBase {

// A filter of a video kind that keeps its input's format.
template <class Interface>
class VideoFilter : public Tarvex::RefCounted<Interface> {
public:
    explicit VideoFilter(Tarvex::Proc::StreamVideoPtr input = {}) : m_input(std::move(input)) {}

    Tarvex::Proc::VideoFormat GetVideoFormat() const override
    {
        return m_input ? m_input->GetVideoFormat() : Tarvex::Proc::VideoFormat{};
    }

private:
    Tarvex::Proc::StreamVideoPtr m_input;
};

// A filter of an audio kind that keeps its input's format.
template <class Interface>
class AudioFilter : public Tarvex::RefCounted<Interface> {
public:
    explicit AudioFilter(Tarvex::Proc::StreamAudioPtr input = {}) : m_input(std::move(input)) {}

    Tarvex::Proc::AudioFormat GetAudioFormat() const override
    {
        return m_input ? m_input->GetAudioFormat() : Tarvex::Proc::AudioFormat{};
    }

private:
    Tarvex::Proc::StreamAudioPtr m_input;
};

// A filter of a raw kind that keeps its input's size.
template <class Interface>
class RawFilter : public Tarvex::RefCounted<Interface> {
public:
    explicit RawFilter(Tarvex::Proc::StreamRawPtr input = {}) : m_input(std::move(input)) {}

    std::uint64_t GetSize() const override { return m_input ? m_input->GetSize() : 0; }

private:
    Tarvex::Proc::StreamRawPtr m_input;
};

// Controllers and detectors: their interfaces have no operations of their own.
template <class Interface>
class Controller : public Tarvex::RefCounted<Interface> {};

} // namespace FiltersBase
