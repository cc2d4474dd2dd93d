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

namespace {

// Whether the loader hands the file to the HEIF reader: a HEIF header whose decoding the bounds of
// loading allow at the size shown.
bool loaderReads(const QByteArray& file, const QSize& shown)
{
    QBuffer device;
    device.setData(file);
    if (!device.open(QIODevice::ReadOnly))
        return false;
    const PictureHeader header = readPictureHeader(device);
    return header.format() == PictureFormat::Heif && !header.size.isEmpty()
        && decodingBytes(header, shown, file.size()) <= decodingBudget
        && decodingCost(header, shown, file.size()) <= mostDecodingCost + readingCost(header, file.size());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const InputProcessorTime bound(10000);
    // Odd and smaller than the corpus's pictures, so that every row and column is shrunk.
    const QSize shown(5, 3);
    if (!loaderReads(QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size)), shown))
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
