#pragma once

#include "HTTPHeaderMap.h"

#include <string>

// One part of a multipart body: its header lines (written in map order) and its
// bytes (written unchanged).
struct HTTPMultipartItem
{
    HTTPHeaderMap headers;
    std::string content;
};
