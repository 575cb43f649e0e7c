// PNG encoding and decoding through Qt's image formats.
#include "platform/image_file.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>

namespace platform {

// Turns bottom-up RGB bytes into a PNG held in a string and reads a picture's size back from such
// a string, all in memory through QImage. Reading the size decodes the whole picture. The PNG and
// the size are written to their output arguments only on success.
bool encodePng(int width, int height, const std::vector<std::uint8_t>& rgbBottomUp,
               std::string& png, std::string& error) {
    if (width <= 0 || height <= 0 ||
        rgbBottomUp.size() != static_cast<std::size_t>(width) * height * 3) {
        error = "the picture is empty";
        return false;
    }
    QImage image(width, height, QImage::Format_RGB888);
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* row = rgbBottomUp.data() + static_cast<std::size_t>(height - 1 - y) *
                                                           static_cast<std::size_t>(width) * 3;
        // QImage pads its rows to a multiple of four bytes, so they are copied one at a time: at
        // width 3, 9 bytes go into a 12-byte row.
        std::copy(row, row + static_cast<std::size_t>(width) * 3, image.scanLine(y));
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG")) {
        error = "the PNG encoder refused the picture";
        return false;
    }
    png.assign(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    return true;
}

bool decodePngSize(const std::string& png, int& width, int& height) {
    QImage image;
    if (!image.loadFromData(reinterpret_cast<const uchar*>(png.data()),
                            static_cast<int>(png.size()), "PNG")) {
        return false;
    }
    width = image.width();
    height = image.height();
    return true;
}

} // namespace platform
