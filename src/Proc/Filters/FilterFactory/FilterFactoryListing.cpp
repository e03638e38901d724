// FilterFactory::GetRegistrations: the listing of what a factory holds.
#include "Proc/Filters/FilterFactory/FilterFactory.h"

namespace Tarvex::Proc {
namespace {

// Appends entries, one kind's, in load order. The first one walked is what a
// creation with ImplNames::DEFAULT starting at the same moment picks: both
// take the list's first entry with one acquire load.
template <class Creator>
void Append(std::vector<Registration>& registrations, const std::string& kind, const Details::LiveCreatorList<Creator>& entries)
{
    bool first = true;
    for (const CreatorEntry<Creator>& entry : entries) {
        registrations.push_back(Registration{kind, entry.name, entry.module, first});
        first = false;
    }
}

template <class Creator>
void Append(std::vector<Registration>& registrations, const Details::ClassIdRegistry<Creator>& registry)
{
    registry.ForEach([&registrations](const std::string& classId, const Details::LiveCreatorList<Creator>& entries) { Append(registrations, classId, entries); });
}

} // namespace

std::vector<Registration> FilterFactory::GetRegistrations(const FilterFactoryPtr& factory)
{
    const auto* self = dynamic_cast<const FilterFactory*>(factory.get());
    if (!self) {
        TARVEX_RAISE(FilterException, "GetRegistrations needs a factory made by FilterFactory::Create");
    }
    std::vector<Registration> registrations;
#define TARVEX_FILTER_KIND(Kind, Display) Append(registrations, Display, self->m_typedRegistries.Kind);
#include <Tarvex/Proc/FilterKinds.def>
    Append(registrations, self->m_audioExRegistry);
    Append(registrations, self->m_videoExRegistry);
    Append(registrations, self->m_subtitleExRegistry);
    Append(registrations, self->m_rawExRegistry);
    return registrations;
}

} // namespace Tarvex::Proc
