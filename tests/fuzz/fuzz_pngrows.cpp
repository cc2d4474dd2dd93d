// Reads arbitrary bytes as a PNG through the row reader, as the loader hands it a file: only one
// whose header is within the loading bounds. It gives a picture of the size asked for (no larger
// than the picture) or throws a Failure; it never crashes, hangs or allocates without bound.

#include "core/failure.h"
#include "inputprocessortime.h"
#include "picture/areashrinker.h"
#include "picture/pictureheader.h"
#include "picture/png/pngreader.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const InputProcessorTime bound(5000);
    const QSize shown(5, 3);
    QBuffer buffer;
    buffer.setData(QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size)));
    buffer.open(QIODevice::ReadOnly);
    const PictureHeader header = readPictureHeader(buffer);
    const qint64 fileSize = qint64(size);
    const auto* png = std::get_if<PngHeader>(&header.details);
    // The loader refuses a file whose chunks claim more than it holds before libpng reads them.
    if (!png || png->interlaced || png->cutOff || header.size.isEmpty()
        || decodingBytes(header, shown, fileSize) > decodingBudget
        || decodingCost(header, shown, fileSize) > mostDecodingCost + readingCost(header, fileSize))
        return 0;
    try {
        PictureMetadata metadata;
        const QImage image = readPngRows(buffer, shown, nullptr, metadata);
        const bool turned = metadata.turn & QImageIOHandler::TransformationRotate90;
        if (image.size() != AreaShrinker::resultSize(header.size, turned ? shown.transposed() : shown)) {
            std::fprintf(stderr, "a picture of %d x %d\n", image.width(), image.height());
            std::abort();
        }
    } catch (const Failure&) {
    }
    return 0;
}
