// Pictures as image files.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// The PNG file of a width x height picture given as rows of red, green and blue bytes from the
// bottom row up (as glReadPixels gives them). False, with the reason, when it cannot be encoded.
bool encodePng(int width, int height, const std::vector<std::uint8_t>& rgbBottomUp,
               std::string& png, std::string& error);

// The size of a PNG file's picture; false when the bytes are not a PNG file.
bool decodePngSize(const std::string& png, int& width, int& height);

} // namespace platform
