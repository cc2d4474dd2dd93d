// Reads arbitrary bytes through the header checks the loader makes before any decoder sees a file:
// the header, what decoding it would take, and the pixels a GIF's first frame's codes make. They
// never crash, hang or allocate without bound, and leave the file where they found it.

#include "inputprocessortime.h"
#include "picture/pictureheader.h"

#include <QBuffer>
#include <QByteArray>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const InputProcessorTime bound(5000);
    QBuffer buffer;
    buffer.setData(QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size)));
    buffer.open(QIODevice::ReadOnly);
    const PictureHeader header = readPictureHeader(buffer);
    const qint64 fileSize = qint64(size);
    for (const QSize& shown : { QSize(5, 3), QSize() }) {
        decodingBytes(header, shown, fileSize);
        decodingCost(header, shown, fileSize);
        readsFromBlockMeans(header, shown, fileSize);
    }
    readingCost(header, fileSize);
    const qint64 most = 1 << 20;
    const auto* gif = std::get_if<GifHeader>(&header.details);
    const qint64 made = gif ? gifFrameOutput(buffer, *gif, most) : 0;
    if (buffer.pos() != 0 || made < 0 || made > most + 4096) {
        std::fprintf(stderr, "left at %lld, %lld pixels counted\n", buffer.pos(), made);
        std::abort();
    }
    return 0;
}
