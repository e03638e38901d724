#pragma once

// Inputs: the objects the inspector hands to creations in place of a host's.

#include <Tarvex/Proc/IFilterFactory.h>

#include <string>
#include <utility>

namespace Tarvex::Inspect {

// The inspector's own minimal objects, handed to the factory and to the
// creation operations where a host would hand its real ones.
struct Inputs {
    Inputs();

    Proc::StreamVideoPtr video;
    Proc::StreamAudioPtr audio;
    Proc::StreamSubtitlePtr subtitle;
    Proc::StreamRawPtr raw;
    Proc::EffectFactoryPtr effectFactory;
    // The factory refers to this pointer object: it must outlive the factory.
    Proc::FactoryDataVideoPtr factoryDataVideo;
    Proc::ASSLibraryPtr assLibrary;
};

// Settings that report a given class id, for class ids whose settings class
// the inspector does not know.
class ClassIdSettings final : public Proc::SettingsFilter {
public:
    explicit ClassIdSettings(std::string classId) : m_classId(std::move(classId)) {}

    const std::string& GetClassId() const override { return m_classId; }

private:
    std::string m_classId;
};

} // namespace Tarvex::Inspect
