// Writes pictures as baseline JPEG through libjpeg itself, so that the result
// is what the player's own decoder is built for: sequential (not
// progressive) Huffman coding, three components, 8-bit tables.
#include "skingen.h"

#include <csetjmp>
#include <cstdio>
#include <jpeglib.h>

#include <stdexcept>

namespace skingen {

namespace {

// The luminance table of the JPEG standard (Annex K), in natural order.
// It also serves the two colour-difference components: the skin's small
// saturated glyphs on neutral grey would otherwise get coloured speckles
// around them, which show at the edges of pictures laid over the panel.
const unsigned int kLuminanceTable[64] = {
    16, 11, 10, 16, 24, 40, 51, 61,     12, 12, 14, 19, 26, 58, 60, 55,
    14, 13, 16, 24, 40, 57, 69, 56,     14, 17, 22, 29, 51, 87, 80, 62,
    18, 22, 37, 56, 68, 109, 103, 77,   24, 35, 55, 64, 81, 104, 113, 92,
    49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98, 112, 100, 103, 99,
};

// libjpeg reports errors through a callback that must not return; it jumps
// back into compress() below. No C++ object with a destructor lives in the
// frames it skips.
struct ErrorManager {
    jpeg_error_mgr base;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

void jumpOnError(j_common_ptr cinfo)
{
    auto *err = reinterpret_cast<ErrorManager *>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, err->message);
    std::longjmp(err->jump, 1);
}

// Returns nullptr on success, else libjpeg's message (kept in err).
const char *compress(FILE *file, const QImage &rgb, int quality, ErrorManager &err)
{
    jpeg_compress_struct cinfo;
    cinfo.err = jpeg_std_error(&err.base);
    err.base.error_exit = jumpOnError;
    if (setjmp(err.jump)) {
        jpeg_destroy_compress(&cinfo);
        return err.message;
    }
    jpeg_create_compress(&cinfo);
    jpeg_stdio_dest(&cinfo, file);
    cinfo.image_width = JDIMENSION(rgb.width());
    cinfo.image_height = JDIMENSION(rgb.height());
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE); // TRUE: baseline-compatible tables
    jpeg_add_quant_table(&cinfo, 1, kLuminanceTable, jpeg_quality_scaling(quality), TRUE);
    // Full-resolution chroma: the skin is full of one-pixel coloured lines and
    // small blue glyphs that 2x2 subsampling would smear.
    for (int c = 0; c < 3; ++c) {
        cinfo.comp_info[c].h_samp_factor = 1;
        cinfo.comp_info[c].v_samp_factor = 1;
    }
    cinfo.optimize_coding = TRUE; // still a baseline (SOF0) file
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(rgb.constScanLine(int(cinfo.next_scanline)));
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    return nullptr;
}

} // namespace

void writeJpeg(const QImage &image, const QString &path, int quality)
{
    const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
    FILE *file = std::fopen(path.toLocal8Bit().constData(), "wb");
    if (!file)
        throw std::runtime_error("cannot write " + path.toStdString());
    ErrorManager err{};
    const char *failure = compress(file, rgb, quality, err);
    const bool closed = std::fclose(file) == 0;
    if (failure)
        throw std::runtime_error(path.toStdString() + ": " + failure);
    if (!closed)
        throw std::runtime_error("cannot write " + path.toStdString());
}

} // namespace skingen
