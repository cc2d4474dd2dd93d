// Reads arbitrary bytes as a progressive JPEG through the block reader: it gives a picture of the
// size asked for, gives none (leaving the file to the full decoder) or throws a Failure; it never
// crashes, hangs or allocates without bound, whatever size the file claims.

#include "core/failure.h"
#include "inputprocessortime.h"
#include "picture/jpeg/jpegblockreader.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const InputProcessorTime bound(5000);
    // Odd sizes, so that no block falls on a pixel's edge; small, so that the corpus's 48 × 32
    // pictures are read from their blocks.
    const QSize shown(5, 3);
    QBuffer buffer;
    buffer.setData(QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size)));
    buffer.open(QIODevice::ReadOnly);
    try {
        const QImage image = readJpegBlockMeans(buffer, shown);
        if (!image.isNull() && (image.size() != shown || image.format() != QImage::Format_RGB32)) {
            std::fprintf(stderr, "a picture of %d x %d\n", image.width(), image.height());
            std::abort();
        }
    } catch (const Failure&) {
    }
    return 0;
}
