// An OpenGL context with no window system, for tests and benchmarks that draw or pick.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

// Makes an OSMesa compatibility-profile context with an RGBA colour buffer and 16-bit depth
// current for its whole life. Not copyable; one at a time per thread.
class OffscreenGL {
public:
    OffscreenGL(int width, int height);
    ~OffscreenGL();
    OffscreenGL(const OffscreenGL&) = delete;
    OffscreenGL& operator=(const OffscreenGL&) = delete;

    // False when the context could not be created or made current.
    bool ok() const { return context_ != nullptr; }
    int width() const { return width_; }
    int height() const { return height_; }
    // The red, green and blue bytes at column x and row y counted from the top, after finishing
    // all drawing; black outside the buffer.
    std::array<std::uint8_t, 3> pixel(int x, int yFromTop) const;

private:
    int width_;
    int height_;
    std::vector<std::uint8_t> buffer_;
    void* context_ = nullptr;
};
