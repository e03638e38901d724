#pragma once

// The typed filter kinds as the inspector knows them: built from
// FilterKinds.def, so that a kind added there must get its case in the switch
// of CreateTyped (KindCreation.cpp) before the inspector compiles.

#include <algorithm>
#include <array>
#include <optional>
#include <string_view>

namespace Tarvex::Inspect {

enum class FilterKind {
#define TARVEX_FILTER_KIND(Kind, Display) Kind,
#include <Tarvex/Proc/FilterKinds.def>
};

struct FilterKindNames {
    std::string_view name;    // as in RegisterFilterResize: "Resize"
    std::string_view display; // as the factory's creation operation names it: "Resize filter"
};

// Indexed by FilterKind.
inline constexpr std::array kFilterKinds = {
#define TARVEX_FILTER_KIND(Kind, Display) FilterKindNames{#Kind, Display},
#include <Tarvex/Proc/FilterKinds.def>
};

inline const FilterKindNames& NamesOf(FilterKind kind)
{
    return kFilterKinds.at(static_cast<std::size_t>(kind));
}

// The typed kind named name, if there is one.
inline std::optional<FilterKind> FilterKindNamed(std::string_view name)
{
    const auto found = std::ranges::find(kFilterKinds, name, &FilterKindNames::name);
    return found == kFilterKinds.end() ? std::nullopt : std::optional(static_cast<FilterKind>(found - kFilterKinds.begin()));
}

} // namespace Tarvex::Inspect
