// Reads arbitrary bytes as a WebP through the scaled reader, as the loader hands it a file: only a
// still picture whose header is within the loading bounds. It gives a picture or throws a Failure;
// it never crashes, hangs or allocates without bound.

#include "core/failure.h"
#include "inputprocessortime.h"
#include "picture/pictureheader.h"
#include "picture/webp/webpreader.h"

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
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    const PictureHeader header = readPictureHeader(buffer);
    const qint64 fileSize = qint64(size);
    if (header.format() != PictureFormat::Webp || std::get<WebpHeader>(header.details).animated
        || header.size.isEmpty() || decodingBytes(header, shown, fileSize) > decodingBudget
        || decodingCost(header, shown, fileSize) > mostDecodingCost + readingCost(header, fileSize))
        return 0;
    try {
        const QImage image = readWebpScaled(data, fileSize, shown, nullptr);
        if (image.isNull() || image.width() > header.size.width() || image.height() > header.size.height()) {
            std::fprintf(stderr, "a picture of %d x %d\n", image.width(), image.height());
            std::abort();
        }
    } catch (const Failure&) {
    }
    return 0;
}
