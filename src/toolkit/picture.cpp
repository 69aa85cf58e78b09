#include "picture.h"

#include "exceptions.h"

#include <csetjmp>
#include <cstdio>
#include <limits>
#include <new>
// jpeglib.h wants FILE and size_t declared before it.
#include <jpeglib.h>

namespace {

struct ErrorManager {
    // Must stay the first member: libjpeg knows just this part, and onFatalError() casts its
    // address back to the whole struct.
    jpeg_error_mgr pub;
    jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

void onFatalError(j_common_ptr info)
{
    auto *errors = reinterpret_cast<ErrorManager *>(info->err);
    (*info->err->format_message)(info, errors->message);
    // libjpeg requires that error_exit does not return. The 1 makes setjmp() return non-zero,
    // which selects the clean-up branch.
    longjmp(errors->jump, 1);
}

// libjpeg warnings (a few damaged bytes it can live with) are not fatal.
void onMessage(j_common_ptr, int) {}

// Room for the decoded rows, or null when the picture is too large to hold.
uint32_t *allocatePixels(TBitmap &bitmap, unsigned width, unsigned height)
{
    constexpr unsigned long long largest = std::numeric_limits<int>::max() / 4;
    if (width == 0 || height == 0 || (unsigned long long)width * height > largest)
        return nullptr;
    try {
        bitmap.pixels.assign(size_t(width) * height, 0xFF000000u);
    } catch (const std::bad_alloc &) {
        return nullptr;
    }
    bitmap.width = int(width);
    bitmap.height = int(height);
    return bitmap.pixels.data();
}

// Decodes into `bitmap`; false with libjpeg's complaint in `errors.message`.
// Every C++ object it touches lives outside, since the error path longjmps.
bool decodeInto(std::string_view data, TBitmap &bitmap, std::vector<unsigned char> &row, ErrorManager &errors)
{
    jpeg_decompress_struct info;
    info.err = jpeg_std_error(&errors.pub);
    errors.pub.error_exit = onFatalError;
    errors.pub.emit_message = onMessage;
    if (setjmp(errors.jump)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, reinterpret_cast<const unsigned char *>(data.data()), static_cast<unsigned long>(data.size()));
    jpeg_read_header(&info, TRUE);
    info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info);
    uint32_t *pixels = allocatePixels(bitmap, info.output_width, info.output_height);
    if (!pixels) {
        std::snprintf(errors.message, sizeof errors.message, "зображення завелике");
        jpeg_destroy_decompress(&info);
        return false;
    }
    row.resize(size_t(info.output_width) * 3);
    while (info.output_scanline < info.output_height) {
        uint32_t *out = pixels + size_t(info.output_scanline) * info.output_width;
        JSAMPROW in = row.data();
        jpeg_read_scanlines(&info, &in, 1);
        for (unsigned x = 0; x < info.output_width; ++x)
            out[x] = 0xFF000000u | uint32_t(in[3 * x]) << 16 | uint32_t(in[3 * x + 1]) << 8 | in[3 * x + 2];
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return true;
}

} // namespace

TBitmap decodeJpeg(std::string_view data, const std::string &name)
{
    if (data.empty())
        throw EInvalidGraphic("Зображення «" + name + "» порожнє");
    ErrorManager errors{};
    TBitmap bitmap;
    std::vector<unsigned char> row;
    if (!decodeInto(data, bitmap, row, errors))
        throw EInvalidGraphic("Зображення «" + name + "» не вдалося декодувати: " + errors.message);
    return bitmap;
}
