// Reading of the class registration file.
#ifndef MELCOM_CLASS_REGISTRY_H
#define MELCOM_CLASS_REGISTRY_H

#include <istream>
#include <optional>
#include <string>
#include <string_view>

#include "melcom/Com.h"

namespace melcom {

// Parses "{8A606DC1-E44D-4956-BDB9-33F3173E2478}" (braces required, hex digits
// in either case). Anything else gives nothing.
std::optional<GUID> ParseGuid(std::string_view text);

// The library path of the first well-formed line naming the class; malformed
// lines are passed over.
std::optional<std::string> FindClassLibrary(std::istream& registry, const GUID& classId);

}  // namespace melcom

#endif
