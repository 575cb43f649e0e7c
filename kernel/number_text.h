// Numbers in messages: the shortest text that reads back as the same double.
#pragma once

#include <charconv>
#include <string>

// 0.5, 1, -5, 0.3333333333333333; "inf" and "nan" for values that are no finite number.
inline std::string shortestText(double value) {
    char buffer[64];
    const std::to_chars_result result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}
