#pragma once

#include <map>
#include <string>

// Header lines by name. std::string compares its bytes as unsigned chars, so the
// map walks names in byte-wise order ("Accept" before "accept"), and names are
// case-sensitive: the same word in another case is another entry.
using HTTPHeaderMap = std::map<std::string, std::string>;
