// Reads arbitrary bytes as a HEIF file (HEIC or AVIF) as the loader does: its boxes checked against
// the bounds of loading first, then decoded through libheif and shrunk. It gives a picture no larger
// than asked for or throws a Failure; it never crashes, hangs or allocates past the bounds, whatever
// size the file claims.

#include "core/failure.h"
#include "inputprocessortime.h"
#include "picture/heif/heifreader.h"
#include "picture/pictureheader.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const InputProcessorTime bound(10000);
    // Odd and smaller than the corpus's pictures, so that every row and column is shrunk.
    const QSize shown(5, 3);
    QBuffer buffer;
    buffer.setData(QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size)));
    buffer.open(QIODevice::ReadOnly);
    const PictureHeader header = readPictureHeader(buffer);
    const qint64 fileSize = qint64(size);
    if (header.format() != PictureFormat::Heif || header.size.isEmpty()
        || decodingBytes(header, shown, fileSize) > decodingBudget
        || decodingCost(header, shown, fileSize) > mostDecodingCost + readingCost(header, fileSize))
        return 0;
    try {
        const QImage image = readHeifScaled(data, qint64(size), shown, nullptr);
        if (image.width() > shown.width() || image.height() > shown.height()) {
            std::fprintf(stderr, "a picture of %d x %d\n", image.width(), image.height());
            std::abort();
        }
    } catch (const Failure&) {
    }
    return 0;
}
