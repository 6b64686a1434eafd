#include "engine/backend/gl/Screenshot.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "engine/backend/gl/Gl.h"

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include "stb_image_write.h"

namespace engine {

bool saveScreenshot(const std::string& file, int width, int height, std::string& error) {
    std::vector<unsigned char> px(size_t(width) * size_t(height) * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    // GL rows start at the bottom; PNG rows at the top. The frame is opaque whatever its alpha.
    std::vector<unsigned char> out(px.size());
    size_t row = size_t(width) * 4;
    for (int y = 0; y < height; ++y) {
        const unsigned char* src = &px[size_t(height - 1 - y) * row];
        unsigned char* dst = &out[size_t(y) * row];
        for (size_t i = 0; i < row; i += 4) {
            dst[i] = src[i];
            dst[i + 1] = src[i + 1];
            dst[i + 2] = src[i + 2];
            dst[i + 3] = 255;
        }
    }
    // Encoded in memory and written here, so a failed write or close (a full disk, a folder in
    // the way) is reported rather than lost in the encoder's unchecked stdio calls.
    int len = 0;
    unsigned char* png = stbi_write_png_to_mem(out.data(), int(row), width, height, 4, &len);
    if (!png) {
        error = "cannot encode " + file;
        return false;
    }
    std::FILE* f = std::fopen(file.c_str(), "wb");
    bool ok = f && std::fwrite(png, 1, size_t(len), f) == size_t(len);
    int err = errno;
    if (f && std::fclose(f) != 0 && ok) {
        ok = false;
        err = errno;
    }
    STBIW_FREE(png);
    if (!ok) {
        error = "cannot write '" + file + "': " + std::strerror(err);
        return false;
    }
    return true;
}

} // namespace engine
