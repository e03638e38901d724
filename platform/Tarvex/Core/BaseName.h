#pragma once

// CheckBaseName: the test every module name passes before it becomes a file name.

#include <string>

namespace Tarvex::Core {

// Throws std::invalid_argument unless name is a plain module base name: not
// empty, not "." or "..", without a path separator or a NUL. Such a name can
// only ever name a file inside the plugin folder.
void CheckBaseName(const std::string& name);

} // namespace Tarvex::Core
