// Texts in the inspector's JSON: UTF-8 as it is, other bytes escaped and in hex.
#include "JsonText.h"

#include <Tarvex/Text/Escaped.h>

#include <boost/algorithm/hex.hpp>
#include <boost/json.hpp>

#include <iterator>

namespace json = boost::json;

namespace Tarvex::Inspect {

namespace {

std::string HexKey(std::string_view key)
{
    return std::string(key) + "Hex";
}

} // namespace

void PutText(json::object& object, std::string_view key, std::string_view text)
{
    if (Core::Utils::IsUtf8(text)) {
        object[key] = text;
        return;
    }
    object[key] = Core::Utils::Escaped(text);
    std::string hex;
    boost::algorithm::hex(text, std::back_inserter(hex));
    object[HexKey(key)] = hex;
}

std::string GetText(const json::object& object, std::string_view key)
{
    if (const json::value* hex = object.if_contains(HexKey(key))) {
        return boost::algorithm::unhex(std::string(hex->as_string()));
    }
    return std::string(object.at(key).as_string());
}

} // namespace Tarvex::Inspect
