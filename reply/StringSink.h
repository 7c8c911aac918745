#pragma once

#include "BodySink.h"

#include <string>

// A body appended to a string in memory.
class StringSink : public BodySink
{
public:
    explicit StringSink(std::string& body) : body(body) {}

    bool take(const char* data, std::size_t count) override
    {
        body.append(data, count);
        return true;
    }

private:
    std::string& body;
};
