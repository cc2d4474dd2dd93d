#include "picture/pictureheader.h"

#include "picture/decodingcosts.h"
#include "picture/heif/heifboxes.h"

#include <QIODevice>

namespace {

const QByteArray pngSignature("\x89PNG\r\n\x1A\n", 8);
// The start marker alone, as the full decoder and Qt's handler know a JPEG: what follows may be
// bytes that are no marker, which the decoder passes over.
const QByteArray jpegStart("\xFF\xD8", 2);
constexpr qint64 headPeeked = 64;

// What a HEIF decoder holds beside the picture: its state and a tile or two.
constexpr qint64 heifDecoderBytes = qint64(8) << 20;

void readHeifHeader(QIODevice& device, PictureHeader& header)
{
    const HeifLayout layout = readHeifLayout(device);
    if (!layout.isHeif)
        return;
    HeifHeader& heif = header.details.emplace<HeifHeader>();
    header.size = layout.size;
    header.metadata.turn = layout.turn;
    heif.bitsPerPixel = layout.bitsPerPixel;
    heif.tiled = layout.grid;
    heif.tileSize = layout.tileSize;
    heif.tilePixels = layout.largestTile;
    heif.av1 = layout.av1;
}

// The file is read whole and decoded into the planes it is coded in. A picture in one piece takes
// the decoder's frames, its state and the library's copy besides: libheif 1.15 peaks at 4.2 (HEVC)
// and 4.7 (AV1) times the planes for a 12-megapixel one, and copies the coded data twice. A grid's
// tiles are decoded a row of them at a time, each from a copy of its data, as much again for the
// one being decoded, and a row of the whole is made of them. The planes of an unknown coding are
// counted as 16-bit RGB with alpha.
DecodingCost decodingCostOf(const HeifHeader& heif, const QSize& stored, const QSize&, qint64 fileSize)
{
    using namespace decodingCosts;
    DecodingCost cost { 0, claimedPixels(stored) * heifPixel, fileSize * heifByte };
    const qint64 bitsPerPixel = heif.bitsPerPixel > 0 ? heif.bitsPerPixel : 64;
    if (!heif.tiled || heif.tileSize.isEmpty()) {
        cost.bytes = fileSize * 2 + claimedPixels(stored) * bitsPerPixel / 8 * 5;
        return cost;
    }
    // The grid may give the picture's size turned.
    const qint64 width = std::max(stored.width(), stored.height());
    const qint64 band = (width + heif.tileSize.width()) * heif.tileSize.height();
    cost.bytes = fileSize * 2 + band * bitsPerPixel / 8 + heif.tilePixels * bitsPerPixel / 8 * 5 + width * 8
        + heifDecoderBytes;
    return cost;
}

// A file of no format this program checks costs what one Qt's handlers read does.
DecodingCost decodingCostOf(std::monostate, const QSize& stored, const QSize& box, qint64 fileSize)
{
    return decodingCostOf(QtFormatHeader(), stored, box, fileSize);
}

DecodingCost costOf(const PictureHeader& header, const QSize& size, qint64 fileSize)
{
    return std::visit(
        [&](const auto& details) { return decodingCostOf(details, header.size, size, fileSize); },
        header.details);
}

} // namespace

PictureHeader readPictureHeader(QIODevice& device)
{
    PictureHeader header;
    const qint64 start = device.pos();
    const QByteArray head = device.peek(headPeeked);
    if (head.startsWith(jpegStart)) {
        device.skip(jpegStart.size());
        header.details = readJpegHeader(device, header.size, header.metadata);
    } else if (head.startsWith(pngSignature)) {
        header.details = readPngHeader(device, header.size);
    } else if (head.startsWith("GIF87a") || head.startsWith("GIF89a")) {
        header.details = readGifHeader(device, header.size);
    } else if (head.startsWith("BM")) {
        header.details = readBmpHeader(head, header.size);
    } else if (head.startsWith("RIFF") && head.mid(8, 4) == "WEBP") {
        header.details = readWebpHeader(device, header.size);
    } else if (head.mid(4, 4) == "ftyp") {
        readHeifHeader(device, header);
    }
    device.seek(start);
    return header;
}

qint64 decodingBytes(const PictureHeader& header, const QSize& size, qint64 fileSize)
{
    return costOf(header, size, fileSize).bytes;
}

qint64 decodingCost(const PictureHeader& header, const QSize& size, qint64 fileSize)
{
    return costOf(header, size, fileSize).decoding;
}

qint64 readingCost(const PictureHeader& header, qint64 fileSize)
{
    return costOf(header, QSize(), fileSize).reading;
}

bool readsFromBlockMeans(const PictureHeader& header, const QSize& shown, qint64 fileSize)
{
    const auto* jpeg = std::get_if<JpegHeader>(&header.details);
    return jpeg && readsFromBlockMeans(*jpeg, header.size, shown, fileSize);
}
