#include "picture/pictureheader.h"

#include "picture/heifboxes.h"
#include "picture/jpegmarkers.h"
#include "picture/jpegmarkerwalk.h"

#include <QIODevice>
#include <QtEndian>

#include <webp/decode.h>

#include <algorithm>
#include <vector>

namespace {

quint16 bigEndian16(const QByteArray& bytes, qsizetype at)
{
    return qFromBigEndian<quint16>(bytes.constData() + at);
}

quint16 littleEndian16(const QByteArray& bytes, qsizetype at)
{
    return qFromLittleEndian<quint16>(bytes.constData() + at);
}

qint64 ceilDiv(qint64 value, qint64 by)
{
    return (value + by - 1) / by;
}

// Walks the marker segments up to the first scan: the frame header gives the size, the sampling
// and the kind of coding; the first scan's header tells whether the colours come in one scan.
// Until that scan is seen, every coefficient counts as kept: the decoder may find the scan where
// this walk gave up.
void readJpeg(QIODevice& device, PictureHeader& header)
{
    JpegMarkerWalk markers(device);
    for (;;) {
        const int code = markers.next();
        if (code < 0)
            return;
        if (jpegMarker::standsAlone(code))
            continue;
        const QByteArray lengthBytes = device.read(2);
        if (lengthBytes.size() < 2 || bigEndian16(lengthBytes, 0) < 2)
            return;
        const qint64 next = device.pos() + bigEndian16(lengthBytes, 0) - 2;
        if (jpegMarker::isFrame(code)) {
            const QByteArray bytes = device.read(6);
            if (bytes.size() < 6)
                return;
            const int height = bigEndian16(bytes, 1);
            const int width = bigEndian16(bytes, 3);
            header.precision = quint8(bytes[0]);
            header.components = quint8(bytes[5]);
            header.progressive = jpegMarker::isProgressiveFrame(code);
            header.huffmanProgressive = code == jpegMarker::progressiveFrame;
            header.keepsAllCoefficients = true;
            const QByteArray sampling = device.read(3 * header.components);
            if (header.components < 1 || sampling.size() < 3 * header.components)
                return;
            for (int c = 0; c < header.components; ++c) {
                const int factors = quint8(sampling[3 * c + 1]);
                header.maxHorizontalSampling
                    = std::max(header.maxHorizontalSampling, std::max(factors >> 4, 1));
                header.maxVerticalSampling = std::max(header.maxVerticalSampling, std::max(factors & 15, 1));
            }
            // The decoder keeps each component's blocks padded to whole units of the largest sampling.
            const qint64 unitsAcross = ceilDiv(width, 8 * header.maxHorizontalSampling);
            const qint64 unitsDown = ceilDiv(height, 8 * header.maxVerticalSampling);
            for (int c = 0; c < header.components; ++c) {
                const int factors = quint8(sampling[3 * c + 1]);
                header.blocks
                    += unitsAcross * std::max(factors >> 4, 1) * unitsDown * std::max(factors & 15, 1);
            }
            // A height of 0 is given later in the file, after the first scan: no size is known.
            if (width > 0 && height > 0)
                header.size = QSize(width, height);
        } else if (code == jpegMarker::startOfScan) {
            const QByteArray count = device.read(1);
            if (count.size() < 1 || header.components == 0)
                return;
            header.keepsAllCoefficients = header.progressive || quint8(count[0]) < header.components;
            return;
        } else if (code == jpegMarker::endOfImage) {
            return;
        }
        if (!device.seek(next))
            return;
    }
}

void readPng(const QByteArray& head, PictureHeader& header)
{
    if (head.size() < 29 || head.mid(12, 4) != "IHDR")
        return;
    const quint32 width = qFromBigEndian<quint32>(head.constData() + 16);
    const quint32 height = qFromBigEndian<quint32>(head.constData() + 20);
    const int depth = quint8(head[24]);
    const int colourType = quint8(head[25]);
    const int channels = colourType == 2 ? 3 : colourType == 4 ? 2 : colourType == 6 ? 4 : 1;
    header.bitsPerPixel = depth * channels;
    header.interlaced = quint8(head[28]) != 0;
    if (width > 0 && height > 0 && width <= 0x7FFFFFFF && height <= 0x7FFFFFFF)
        header.size = QSize(int(width), int(height));
}

// Whether a chunk before the pixels runs past the end of the file; the device is at the signature.
// Only the chunks' heads are read, up to a bound on how many.
bool pngChunkRunsPastEnd(QIODevice& device)
{
    const qint64 fileSize = device.size();
    qint64 at = device.pos() + 8;
    for (int chunk = 0; chunk < 4096 && device.seek(at); ++chunk) {
        const QByteArray head = device.read(8);
        if (head.size() < 8 || head.mid(4) == "IDAT" || head.mid(4) == "IEND")
            return false;
        // Its data and its check sum.
        at += 8 + qint64(qFromBigEndian<quint32>(head.constData())) + 4;
        if (at > fileSize)
            return true;
    }
    return false;
}

// The logical screen, then past the colour tables and extensions to the first frame's descriptor.
void readGif(QIODevice& device, PictureHeader& header)
{
    const QByteArray screen = device.read(13);
    if (screen.size() < 13)
        return;
    const QSize screenSize(littleEndian16(screen, 6), littleEndian16(screen, 8));
    const int flags = quint8(screen[10]);
    if (flags & 0x80)
        device.skip(3 << ((flags & 7) + 1));
    for (;;) {
        const QByteArray introducer = device.read(1);
        if (introducer.isEmpty())
            return;
        if (introducer[0] == '!') {
            device.skip(1);
            // Sub-blocks, each led by its length, until an empty one.
            for (;;) {
                const QByteArray length = device.read(1);
                if (length.isEmpty())
                    return;
                if (length[0] == 0)
                    break;
                device.skip(quint8(length[0]));
            }
        } else if (introducer[0] == ',') {
            const QByteArray descriptor = device.read(9);
            if (descriptor.size() < 9)
                return;
            header.frameSize = QSize(littleEndian16(descriptor, 4), littleEndian16(descriptor, 6));
            header.frameStart = device.pos();
            header.frameColourTable = quint8(descriptor[8]) & 0x80;
            header.frameColourTableBits = (quint8(descriptor[8]) & 7) + 1;
            break;
        } else {
            return;
        }
    }
    if (!screenSize.isEmpty())
        header.size = screenSize;
}

// The bits of a GIF frame's codes, least significant first, from sub-blocks each led by its length.
class GifCodes {
public:
    explicit GifCodes(QIODevice& device)
        : m_device(device)
    {
    }

    // The next code of the given size, or -1 past the last sub-block.
    int next(int size)
    {
        while (m_count < size) {
            if (m_at == m_block.size()) {
                const QByteArray length = m_device.read(1);
                if (length.isEmpty() || length[0] == 0)
                    return -1;
                m_block = m_device.read(quint8(length[0]));
                m_at = 0;
                if (m_block.isEmpty())
                    return -1;
            }
            m_bits |= quint32(quint8(m_block[m_at++])) << m_count;
            m_count += 8;
        }
        const int code = int(m_bits & ((1u << size) - 1));
        m_bits >>= size;
        m_count -= size;
        return code;
    }

private:
    QIODevice& m_device;
    QByteArray m_block;
    qsizetype m_at = 0;
    quint32 m_bits = 0;
    int m_count = 0;
};

void readBmp(const QByteArray& head, PictureHeader& header)
{
    if (head.size() < 30)
        return;
    const quint32 infoSize = qFromLittleEndian<quint32>(head.constData() + 14);
    qint64 width = 0;
    qint64 height = 0;
    if (infoSize == 12) {
        width = littleEndian16(head, 18);
        height = littleEndian16(head, 20);
        header.bitsPerPixel = littleEndian16(head, 24);
    } else {
        width = qFromLittleEndian<qint32>(head.constData() + 18);
        // Negative for a picture stored top row first.
        height = std::abs(qint64(qFromLittleEndian<qint32>(head.constData() + 22)));
        header.bitsPerPixel = littleEndian16(head, 28);
    }
    if (width > 0 && height > 0 && width <= 0x7FFFFFFF && height <= 0x7FFFFFFF)
        header.size = QSize(int(width), int(height));
}

void readWebp(QIODevice& device, PictureHeader& header)
{
    // The features are in the first chunks; a colour profile or metadata before the picture's
    // chunk can push them further in, so more is read while the library asks for more.
    QByteArray head;
    WebPBitstreamFeatures features;
    for (qint64 wanted = 4096; wanted <= (qint64(1) << 22); wanted *= 4) {
        head += device.read(wanted - head.size());
        const VP8StatusCode status = WebPGetFeatures(
            reinterpret_cast<const uint8_t*>(head.constData()), size_t(head.size()), &features);
        if (status == VP8_STATUS_OK) {
            header.lossless = features.format == 2;
            header.alpha = features.has_alpha;
            header.animated = features.has_animation;
            if (features.width > 0 && features.height > 0)
                header.size = QSize(features.width, features.height);
            return;
        }
        if (status != VP8_STATUS_NOT_ENOUGH_DATA || head.size() < wanted)
            return;
    }
}

// What a HEIF decoder holds beside the picture: its state and a tile or two.
constexpr qint64 heifDecoderBytes = qint64(8) << 20;

qint64 pixelsOf(const QSize& size)
{
    return qint64(size.width()) * size.height();
}

// The pixels a header claims, no more than any sum of costs or bytes below holds without
// overflowing: far past every bound either way.
qint64 claimedPixels(const PictureHeader& header)
{
    return std::min(pixelsOf(header.size), qint64(1) << 48);
}

// The bytes libjpeg and Qt's handler for it take: the picture at the reduced size libjpeg decodes
// it at (Qt asks for an eighth, a quarter or a half when that is still no smaller than the box),
// all coefficients when they must be kept, and rows of the full width.
qint64 jpegBytes(const PictureHeader& header, const QSize& size)
{
    int reduction = 1;
    if (size.isValid() && !size.isEmpty()) {
        const int across = std::min(header.size.width() / size.width(), header.size.height() / size.height());
        reduction = across >= 8 ? 8 : across >= 4 ? 4 : across >= 2 ? 2 : 1;
    }
    const qint64 decoded = ceilDiv(header.size.width(), reduction) * ceilDiv(header.size.height(), reduction);
    // A grey picture is made 32-bit again to be scaled.
    const qint64 bytesPerPixel = header.components == 1 ? 5 : 4;
    const qint64 coefficients = header.keepsAllCoefficients ? header.blocks * 128 : 0;
    const qint64 rows = qint64(header.size.width()) * header.components * header.maxVerticalSampling * 8 * 2;
    return decoded * bytesPerPixel + coefficients + rows;
}

} // namespace

PictureHeader readPictureHeader(QIODevice& device)
{
    PictureHeader header;
    const qint64 start = device.pos();
    const QByteArray head = device.peek(64);
    // The start marker alone, as the full decoder and Qt's handler know a JPEG: what follows may
    // be bytes that are no marker, which the decoder passes over.
    if (head.startsWith("\xFF\xD8")) {
        header.format = "jpeg";
        device.skip(2);
        readJpeg(device, header);
    } else if (head.startsWith("\x89PNG\r\n\x1A\n")) {
        header.format = "png";
        readPng(head, header);
        header.cutOff = pngChunkRunsPastEnd(device);
    } else if (head.startsWith("GIF87a") || head.startsWith("GIF89a")) {
        header.format = "gif";
        readGif(device, header);
    } else if (head.startsWith("BM")) {
        header.format = "bmp";
        readBmp(head, header);
    } else if (head.startsWith("RIFF") && head.mid(8, 4) == "WEBP") {
        header.format = "webp";
        readWebp(device, header);
    } else if (head.mid(4, 4) == "ftyp") {
        const HeifLayout layout = readHeifLayout(device);
        if (layout.isHeif) {
            header.format = "heif";
            header.size = layout.size;
            header.bitsPerPixel = layout.bitsPerPixel;
            header.tiled = layout.grid;
            header.tileSize = layout.tileSize;
            header.tilePixels = layout.largestTile;
            header.av1 = layout.av1;
        }
    }
    device.seek(start);
    return header;
}

qint64 decodingBytes(const PictureHeader& header, const QSize& size, qint64 fileSize)
{
    const qint64 pixels = claimedPixels(header);
    if (header.format == "jpeg")
        return jpegBytes(header, size);
    if (header.format == "png") {
        // Row by row, only a row and the sums for the box are held; an interlaced picture's rows
        // come together only in Qt's whole picture of 4 or 8 bytes a pixel.
        // libpng's two rows of up to 8 bytes a pixel, the row of 32-bit pixels, and the shrinker's
        // share of each column and row.
        if (!header.interlaced && size.isValid())
            return qint64(header.size.width()) * (8 * 2 + 4 + 12) + qint64(header.size.height()) * 12
                + pixelsOf(size) * 16;
        return pixels * (header.bitsPerPixel > 32 ? 8 : 4) * 2;
    }
    if (header.format == "gif") {
        // The screen, and beside it a frame of another size that is kept for its disposal.
        const qint64 frame = header.frameSize == header.size ? 0 : pixelsOf(header.frameSize);
        return (pixels + frame) * 4;
    }
    if (header.format == "bmp") {
        // The picture as stored (a byte a pixel for a palette) and the 32-bit copy for scaling,
        // with a row or two of its own.
        return pixels * (header.bitsPerPixel <= 8 ? 6 : header.bitsPerPixel == 32 ? 8 : 4);
    }
    if (header.format == "webp") {
        // The file is read whole. A lossy picture is decoded and scaled row by row, its alpha
        // plane whole; a lossless or animated one is decoded whole.
        if (header.animated)
            return fileSize + pixels * 4 * 3;
        if (header.lossless)
            return fileSize + pixels * 4 + qint64(header.size.width()) * 4 * 32;
        return fileSize + (header.alpha ? pixels : 0) + qint64(header.size.width()) * 64
            + (size.isValid() ? pixelsOf(size) : pixels) * 4;
    }
    if (header.format == "heif") {
        // The file is read whole and decoded into the planes it is coded in. A picture in one
        // piece takes the decoder's frames, its state and the library's copy besides: libheif
        // 1.15 peaks at 4.2 (HEVC) and 4.7 (AV1) times the planes for a 12-megapixel one, and
        // copies the coded data twice. A grid's tiles are decoded a row of them at a time, each
        // from a copy of its data, as much again for the one being decoded, and a row of the
        // whole is made of them. The planes of an unknown coding are counted as 16-bit RGB with
        // alpha.
        const qint64 bitsPerPixel = header.bitsPerPixel > 0 ? header.bitsPerPixel : 64;
        const qint64 planes = pixels * bitsPerPixel / 8;
        if (!header.tiled || header.tileSize.isEmpty())
            return fileSize * 2 + planes * 5;
        // The grid may give the picture's size turned.
        const qint64 width = std::max(header.size.width(), header.size.height());
        const qint64 band = (width + header.tileSize.width()) * header.tileSize.height();
        return fileSize * 2 + band * bitsPerPixel / 8 + header.tilePixels * bitsPerPixel / 8 * 5 + width * 8
            + heifDecoderBytes;
    }
    return pixels * 8;
}

qint64 gifFrameOutput(QIODevice& device, const PictureHeader& header, qint64 most)
{
    const qint64 start = device.pos();
    qint64 made = 0;
    if (header.format == "gif" && header.frameStart > 0 && device.seek(header.frameStart)) {
        if (header.frameColourTable)
            device.skip(3 << header.frameColourTableBits);
        const QByteArray codeSize = device.read(1);
        const int rootBits = codeSize.isEmpty() ? 0 : std::clamp(int(quint8(codeSize[0])), 1, 11);
        const int clear = 1 << rootBits;
        // The length of each code's string: a new code is its predecessor's string and one more.
        std::vector<int> lengths(4096, 1);
        GifCodes codes(device);
        int size = rootBits + 1;
        int free = clear + 2;
        int previous = -1;
        while (!codeSize.isEmpty() && made <= most) {
            const int code = codes.next(size);
            if (code < 0 || code == clear + 1)
                break;
            if (code == clear) {
                size = rootBits + 1;
                free = clear + 2;
                previous = -1;
                continue;
            }
            // A code not yet defined is counted as the longest it could stand for.
            const int length = code < free && previous >= 0 ? lengths[code]
                : previous >= 0                             ? lengths[previous] + 1
                                                            : 1;
            made += length;
            if (previous >= 0 && free < 4096) {
                lengths[free] = lengths[previous] + 1;
                ++free;
                if (free == (1 << size) && size < 12)
                    ++size;
            }
            previous = code < free ? code : free - 1;
        }
    }
    device.seek(start);
    return made;
}

qint64 decodingCost(const PictureHeader& header, const QSize& size, qint64 fileSize)
{
    const qint64 pixels = claimedPixels(header);
    if (header.format == "jpeg") {
        // The block means take a few nanoseconds a block for each first scan and a bounded number
        // of refinements, and the AC scans they read, where the blocks are large among the pixels
        // shown, some 60 a byte of the file beyond the reading; the full decoder turns every block
        // back into pixels at the reduced size it decodes at, and a progressive picture's
        // coefficients go through a pass a scan.
        if (readsFromBlockMeans(header, size, fileSize))
            return header.blocks * 10 + (size.isValid() ? pixelsOf(size) * 40 : 0) + fileSize * 40;
        int reduction = 1;
        if (size.isValid() && !size.isEmpty()) {
            const int across
                = std::min(header.size.width() / size.width(), header.size.height() / size.height());
            reduction = across >= 8 ? 8 : across >= 4 ? 4 : across >= 2 ? 2 : 1;
        }
        const qint64 decoded
            = ceilDiv(header.size.width(), reduction) * ceilDiv(header.size.height(), reduction);
        return header.blocks * (header.keepsAllCoefficients ? 150 : 20) + decoded * 8;
    }
    if (header.format == "png") {
        // Inflating costs about a nanosecond and a third a byte of rows, expanding and shrinking
        // six a pixel, and each row a tenth of a microsecond of its own; an interlaced picture is
        // put together whole, then scaled.
        const qint64 rowBytes
            = ceilDiv(qint64(header.size.width()) * std::max(header.bitsPerPixel, 1), 8) + 1;
        const qint64 inflating = std::min(rowBytes, qint64(1) << 28) * header.size.height() * 4 / 3;
        return inflating + pixels * (header.interlaced ? 20 : 6) + qint64(header.size.height()) * 100;
    }
    if (header.format == "gif")
        return (pixels + pixelsOf(header.frameSize)) * 10;
    if (header.format == "bmp") {
        // A palette's pixels are looked up one by one, then converted for scaling.
        return pixels * (header.bitsPerPixel <= 8 ? 25 : 12);
    }
    if (header.format == "webp") {
        if (header.animated)
            return pixels * 20;
        return pixels * (header.lossless ? 15 : 3);
    }
    // HEVC and AV1 rebuild, filter and hand over every pixel, and the colours are converted
    // here as the rows are shrunk.
    if (header.format == "heif")
        return pixels * 40;
    return pixels * 30;
}

qint64 readingCost(const PictureHeader& header, qint64 fileSize)
{
    // Entropy-coded data is decoded at tens of megabytes a second, LZW codes about as fast.
    if (header.format == "jpeg" || header.format == "gif")
        return fileSize * 20;
    // A PNG's compressed bytes, each worth a pixel or two of a photograph: beyond that, the rows
    // it inflates to cost more than its file accounts for, as in a picture of zeros.
    if (header.format == "png")
        return fileSize * 16;
    // HEVC's and AV1's arithmetic-coded data: a 12-megapixel HEIC of 4.7 MB takes libheif 1.2 s.
    if (header.format == "heif")
        return fileSize * 150;
    return fileSize;
}

bool readsFromBlockMeans(const PictureHeader& header, const QSize& shown, qint64 fileSize)
{
    if (header.format != "jpeg" || !header.huffmanProgressive || header.precision != 8
        || (header.components != 1 && header.components != 3) || header.size.isEmpty() || shown.isEmpty())
        return false;
    const bool enoughBlocks
        = header.size.width() >= 8 * shown.width() && header.size.height() >= 8 * shown.height();
    return enoughBlocks || decodingBytes(header, shown, fileSize) > decodingBudget;
}
