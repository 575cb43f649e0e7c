// The offscreen OpenGL context of the tests, on OSMesa.
#include "tests/support/offscreen_gl.h"

#include <GL/gl.h>
#include <GL/osmesa.h>

// Lets OpenGL draw into memory that the object owns. The constructor creates an OSMesa context,
// binds it to buffer_ and sets the viewport; pixel() then reads colours straight from that buffer.
// context_ is set only after both creating and binding have succeeded, so it is the one sign of
// success that ok(), pixel() and the destructor go by.
OffscreenGL::OffscreenGL(int width, int height)
    : width_(width > 0 ? width : 1), height_(height > 0 ? height : 1),
      buffer_(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_) * 4, 0) {
    const int attributes[] = {OSMESA_FORMAT,
                              OSMESA_RGBA,
                              OSMESA_DEPTH_BITS,
                              16,
                              OSMESA_PROFILE,
                              OSMESA_COMPAT_PROFILE,
                              0};
    OSMesaContext context = OSMesaCreateContextAttribs(attributes, nullptr);
    if (context == nullptr) {
        return;
    }
    if (!OSMesaMakeCurrent(context, buffer_.data(), GL_UNSIGNED_BYTE, width_, height_)) {
        OSMesaDestroyContext(context);
        return;
    }
    context_ = context;
    glViewport(0, 0, width_, height_);
}

OffscreenGL::~OffscreenGL() {
    if (context_ != nullptr) {
        OSMesaDestroyContext(static_cast<OSMesaContext>(context_));
    }
}

std::array<std::uint8_t, 3> OffscreenGL::pixel(int x, int yFromTop) const {
    if (context_ == nullptr || x < 0 || x >= width_ || yFromTop < 0 || yFromTop >= height_) {
        return {0, 0, 0};
    }
    glFinish();
    // OSMesa's rows run bottom-up, as OpenGL's window coordinates do.
    const std::size_t row = static_cast<std::size_t>(height_ - 1 - yFromTop);
    // Each pixel takes four bytes. In a 4 x 3 buffer, x = 1 and yFromTop = 0 give row 2, so the
    // offset is (2 * 4 + 1) * 4 = 36.
    const std::size_t at =
        (row * static_cast<std::size_t>(width_) + static_cast<std::size_t>(x)) * 4;
    return {buffer_[at], buffer_[at + 1], buffer_[at + 2]};
}
