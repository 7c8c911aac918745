#pragma once

#include "HTTPMultipartItem.h"

#include <cstdint>
#include <map>
#include <string>

// A multipart body: the boundary without its leading dashes, and the parts,
// written in ascending key order.
struct HTTPMultipart
{
    std::string boundary;
    std::map<std::int64_t, HTTPMultipartItem> parts;
};
