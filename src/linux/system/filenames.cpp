#include "filenames.h"

#include <QStringDecoder>
#include <QStringEncoder>
#include <QUrl>

namespace {

// Length of the valid UTF-8 sequence starting at `at`, 0 if there is none.
int validSequenceLength(const QByteArray &bytes, int at)
{
    const auto byte = [&](int i) { return static_cast<unsigned char>(bytes[i]); };
    const unsigned char lead = byte(at);
    int length = 0;
    char32_t code = 0;
    if (lead < 0x80)
        return 1;
    if ((lead & 0xE0) == 0xC0) { length = 2; code = lead & 0x1F; }
    else if ((lead & 0xF0) == 0xE0) { length = 3; code = lead & 0x0F; }
    else if ((lead & 0xF8) == 0xF0) { length = 4; code = lead & 0x07; }
    else return 0;
    // A sequence cut off by the end of the name does not count, and the loop below must not read
    // past the end.
    if (at + length > bytes.size())
        return 0;
    for (int i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80)
            return 0;
        code = (code << 6) | (byte(at + i) & 0x3F);
    }
    static constexpr char32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
    // Overlong forms, values above U+10FFFF and encoded surrogates are refused. C0 AF would give
    // 0x2F, below the 0x80 that two bytes must reach. ED B2 80 would give U+DC80, which already
    // stands for the stray byte 80.
    if (code < smallest[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return 0;
    return length;
}

} // namespace

QString decodeFileName(const QByteArray &bytes)
{
    QString name;
    name.reserve(bytes.size());
    int at = 0;
    while (at < bytes.size()) {
        const int length = validSequenceLength(bytes, at);
        if (length == 0) {
            // ASCII is a sequence of length 1, so only bytes from 0x80 up get here: byte FF
            // becomes U+DCFF.
            name += QChar(char16_t(0xDC00 + static_cast<unsigned char>(bytes[at])));
            ++at;
        } else {
            name += QString::fromUtf8(bytes.constData() + at, length);
            at += length;
        }
    }
    return name;
}

QByteArray encodeFileName(const QString &name)
{
    QByteArray bytes;
    bytes.reserve(name.size() * 2);
    int runStart = 0;
    const auto flush = [&](int end) {
        if (end > runStart)
            bytes += QStringView(name).mid(runStart, end - runStart).toUtf8();
    };
    for (int i = 0; i < name.size(); ++i) {
        const char16_t unit = name.at(i).unicode();
        // After a high surrogate the unit is half of a real pair and stays in the run: U+1F480 is
        // D83D DC80.
        const bool loneLow = unit >= 0xDC80 && unit <= 0xDCFF
                             && (i == 0 || !QChar::isHighSurrogate(name.at(i - 1).unicode()));
        if (loneLow) {
            flush(i);
            bytes += char(unit - 0xDC00);
            runStart = i + 1;
        }
    }
    flush(name.size());
    return bytes;
}

namespace {
// What a path segment may hold as it is (RFC 3986 pchar), as QUrl leaves it.
const QByteArray plainInPath = QByteArrayLiteral("/!$&'()*+,;=:@");
} // namespace

QString localFileUrl(const QString &absolutePath)
{
    return QStringLiteral("file://")
           + QString::fromLatin1(encodeFileName(absolutePath).toPercentEncoding(plainInPath));
}

std::optional<QString> localFileOfUrl(const QString &url)
{
    const QUrl parsed(url);
    if (!parsed.isValid() || parsed.scheme() != QLatin1String("file"))
        return std::nullopt;
    const QString host = parsed.host();
    if (!host.isEmpty() && host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) != 0)
        return std::nullopt;
    // Taken still encoded and turned into bytes first, so that %FF arrives as byte FF and not as
    // damaged text.
    const QByteArray path = QByteArray::fromPercentEncoding(parsed.path(QUrl::FullyEncoded).toLatin1());
    if (!path.startsWith('/'))
        return std::nullopt;
    return decodeFileName(path);
}
