/*
 * Turns JPEG bytes into a QImage and libjpeg's failures into EInvalidGraphic. loadSkinPicture()
 * reads the resource and passes it to decodeJpeg(), which leaves the libjpeg calls to
 * decodeInto(). A fatal error jumps from the callback back into decodeInto(), which returns false,
 * and the exception is thrown only after that, outside libjpeg's C frames.
 */
#include "picture.h"

#include "exceptions.h"

#include <QFile>
#include <csetjmp>
#include <cstdio>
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

// Decodes into `image`; false with libjpeg's complaint in
// `errors.message`. Kept free of C++ objects with destructors, since the error path longjmps.
bool decodeInto(const QByteArray &data, QImage &image, ErrorManager &errors)
{
    jpeg_decompress_struct info;
    info.err = jpeg_std_error(&errors.pub);
    errors.pub.error_exit = onFatalError;
    errors.pub.emit_message = onMessage;
    // Set before the first call that can fail, as onFatalError() needs a filled jump buffer.
    if (setjmp(errors.jump)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, reinterpret_cast<const unsigned char *>(data.constData()),
                 static_cast<unsigned long>(data.size()));
    jpeg_read_header(&info, TRUE);
    // Three bytes per pixel in this order match Format_RGB888, so rows can be decoded straight
    // into the image.
    info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info);
    image = QImage(static_cast<int>(info.output_width), static_cast<int>(info.output_height),
                   QImage::Format_RGB888);
    if (image.isNull()) {
        errors.message[0] = '\0';
        std::snprintf(errors.message, sizeof errors.message, "зображення завелике");
        jpeg_destroy_decompress(&info);
        return false;
    }
    while (info.output_scanline < info.output_height) {
        // The address is fetched for each row because QImage pads rows to 4 bytes: 5 pixels take
        // 15 bytes, but the next row starts at 16.
        JSAMPROW row = image.scanLine(static_cast<int>(info.output_scanline));
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return true;
}

} // namespace

QImage decodeJpeg(const QByteArray &data, const QString &name)
{
    if (data.isEmpty())
        throw EInvalidGraphic(QStringLiteral("Зображення «%1» порожнє").arg(name));
    ErrorManager errors{};
    QImage image;
    if (!decodeInto(data, image, errors))
        throw EInvalidGraphic(QStringLiteral("Зображення «%1» не вдалося декодувати: %2")
                                  .arg(name, QString::fromLocal8Bit(errors.message)));
    return image;
}

QImage loadSkinPicture(const QString &name)
{
    QFile file(QStringLiteral(":/skin/") + name);
    if (!file.open(QIODevice::ReadOnly))
        throw EInvalidGraphic(QStringLiteral("Зображення «%1» відсутнє").arg(name));
    return decodeJpeg(file.readAll(), name);
}
