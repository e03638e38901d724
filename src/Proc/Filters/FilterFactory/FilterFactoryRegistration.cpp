// The registration operations: each appends one entry to its registry.

#include "Proc/Filters/FilterFactory/FilterFactoryRegistries.h"

namespace Tarvex::Proc {

#define TARVEX_FILTER_KIND(Kind, Display)                                                                \
    void FilterFactory::RegisterFilter##Kind(const std::string& implName, Filter##Kind##Creator creator) \
    {                                                                                                \
        Append(m_typedRegistries.Kind, implName, creator);                                           \
    }
#include <Tarvex/Proc/FilterKinds.def>

void FilterFactory::RegisterFilterAudioEx(const std::string& classId, const std::string& implName, FilterAudioExCreator creator)
{
    Append(m_audioExRegistry, classId, implName, std::move(creator));
}

void FilterFactory::RegisterFilterVideoEx(const std::string& classId, const std::string& implName, FilterVideoExCreator creator)
{
    Append(m_videoExRegistry, classId, implName, std::move(creator));
}

void FilterFactory::RegisterFilterSubtitleEx(const std::string& classId, const std::string& implName, FilterSubtitleExCreator creator)
{
    Append(m_subtitleExRegistry, classId, implName, std::move(creator));
}

void FilterFactory::RegisterFilterRawEx(const std::string& classId, const std::string& implName, FilterRawExCreator creator)
{
    Append(m_rawExRegistry, classId, implName, std::move(creator));
}

} // namespace Tarvex::Proc
