#include "picture/qtformats/qtformats.h"

#include "picture/decodingcosts.h"

#include <QIODevice>
#include <QtEndian>

#include <algorithm>
#include <vector>

namespace {

quint16 littleEndian16(const QByteArray& bytes, qsizetype at)
{
    return qFromLittleEndian<quint16>(bytes.constData() + at);
}

// GIF: the logical screen descriptor after the signature, and its fields.
constexpr qint64 gifScreenSize = 13;
constexpr qsizetype gifScreenWidthAt = 6;
constexpr qsizetype gifScreenHeightAt = 8;
constexpr qsizetype gifScreenFlagsAt = 10;
// A colour table is there, and its size as a power of two less one.
constexpr int gifColourTableFlag = 0x80;
constexpr int gifColourTableBitsMask = 0x07;
constexpr char gifExtension = '!';
constexpr char gifImageDescriptor = ',';
// An image descriptor after its introducer: left, top, width, height, flags.
constexpr qint64 gifDescriptorSize = 9;
constexpr qsizetype gifFrameWidthAt = 4;
constexpr qsizetype gifFrameHeightAt = 6;
constexpr qsizetype gifFrameFlagsAt = 8;
// LZW codes are at most 12 bits, the root code size at most 11.
constexpr int gifMostCodes = 4096;
constexpr int gifLongestCode = 12;
constexpr int gifLongestRootBits = 11;

// BMP: the file header, then the picture's header, whose own size tells its kind.
constexpr qsizetype bmpHeadSize = 30;
constexpr qsizetype bmpInfoSizeAt = 14;
constexpr quint32 bmpCoreInfoSize = 12;
constexpr qsizetype bmpCoreWidthAt = 18;
constexpr qsizetype bmpCoreHeightAt = 20;
constexpr qsizetype bmpCoreBitsAt = 24;
constexpr qsizetype bmpWidthAt = 18;
constexpr qsizetype bmpHeightAt = 22;
constexpr qsizetype bmpBitsAt = 28;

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

// Passes over an extension's sub-blocks, each led by its length, until an empty one. Gives false
// at the end of the file.
bool skipSubBlocks(QIODevice& device)
{
    for (;;) {
        const QByteArray length = device.read(1);
        if (length.isEmpty())
            return false;
        if (length[0] == 0)
            return true;
        device.skip(quint8(length[0]));
    }
}

} // namespace

GifHeader readGifHeader(QIODevice& device, QSize& size)
{
    GifHeader gif;
    const QByteArray screen = device.read(gifScreenSize);
    if (screen.size() < gifScreenSize)
        return gif;
    const QSize screenSize(
        littleEndian16(screen, gifScreenWidthAt), littleEndian16(screen, gifScreenHeightAt));
    const int flags = quint8(screen[gifScreenFlagsAt]);
    if (flags & gifColourTableFlag)
        device.skip(3 << ((flags & gifColourTableBitsMask) + 1));
    for (;;) {
        const QByteArray introducer = device.read(1);
        if (introducer.isEmpty())
            return gif;
        if (introducer[0] == gifExtension) {
            // Its label, then its sub-blocks.
            device.skip(1);
            if (!skipSubBlocks(device))
                return gif;
        } else if (introducer[0] == gifImageDescriptor) {
            const QByteArray descriptor = device.read(gifDescriptorSize);
            if (descriptor.size() < gifDescriptorSize)
                return gif;
            gif.frameSize = QSize(
                littleEndian16(descriptor, gifFrameWidthAt), littleEndian16(descriptor, gifFrameHeightAt));
            gif.frameStart = device.pos();
            gif.frameColourTable = quint8(descriptor[gifFrameFlagsAt]) & gifColourTableFlag;
            gif.frameColourTableBits = (quint8(descriptor[gifFrameFlagsAt]) & gifColourTableBitsMask) + 1;
            break;
        } else {
            return gif;
        }
    }
    if (!screenSize.isEmpty())
        size = screenSize;
    return gif;
}

BmpHeader readBmpHeader(const QByteArray& head, QSize& size)
{
    BmpHeader bmp;
    if (head.size() < bmpHeadSize)
        return bmp;
    const quint32 infoSize = qFromLittleEndian<quint32>(head.constData() + bmpInfoSizeAt);
    qint64 width = 0;
    qint64 height = 0;
    if (infoSize == bmpCoreInfoSize) {
        width = littleEndian16(head, bmpCoreWidthAt);
        height = littleEndian16(head, bmpCoreHeightAt);
        bmp.bitsPerPixel = littleEndian16(head, bmpCoreBitsAt);
    } else {
        width = qFromLittleEndian<qint32>(head.constData() + bmpWidthAt);
        // Negative for a picture stored top row first.
        height = std::abs(qint64(qFromLittleEndian<qint32>(head.constData() + bmpHeightAt)));
        bmp.bitsPerPixel = littleEndian16(head, bmpBitsAt);
    }
    if (width > 0 && height > 0 && width <= 0x7FFFFFFF && height <= 0x7FFFFFFF)
        size = QSize(int(width), int(height));
    return bmp;
}

qint64 gifFrameOutput(QIODevice& device, const GifHeader& gif, qint64 most)
{
    const qint64 start = device.pos();
    qint64 made = 0;
    if (gif.frameStart > 0 && device.seek(gif.frameStart)) {
        if (gif.frameColourTable)
            device.skip(3 << gif.frameColourTableBits);
        const QByteArray codeSize = device.read(1);
        const int rootBits
            = codeSize.isEmpty() ? 0 : std::clamp(int(quint8(codeSize[0])), 1, gifLongestRootBits);
        const int clear = 1 << rootBits;
        // The length of each code's string: a new code is its predecessor's string and one more.
        std::vector<int> lengths(gifMostCodes, 1);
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
            if (previous >= 0 && free < gifMostCodes) {
                lengths[free] = lengths[previous] + 1;
                ++free;
                if (free == (1 << size) && size < gifLongestCode)
                    ++size;
            }
            previous = code < free ? code : free - 1;
        }
    }
    device.seek(start);
    return made;
}

// The screen, and beside it a frame of another size that is kept for its disposal.
DecodingCost decodingCostOf(const GifHeader& gif, const QSize& stored, const QSize&, qint64 fileSize)
{
    using namespace decodingCosts;
    const qint64 frame = gif.frameSize == stored ? 0 : claimedPixels(gif.frameSize);
    return { (claimedPixels(stored) + frame) * 4,
        (claimedPixels(stored) + claimedPixels(gif.frameSize)) * gifPixel, fileSize * entropyCodedByte };
}

// The picture as stored (a byte a pixel for a palette) and the 32-bit copy for scaling, with a
// row or two of its own; a palette's pixels are looked up one by one, then converted for scaling.
DecodingCost decodingCostOf(const BmpHeader& bmp, const QSize& stored, const QSize&, qint64 fileSize)
{
    using namespace decodingCosts;
    const bool palette = bmp.bitsPerPixel <= 8;
    return { claimedPixels(stored)
            * (palette                       ? 6
                    : bmp.bitsPerPixel == 32 ? 8
                                             : 4),
        claimedPixels(stored) * (palette ? bmpPalettePixel : bmpPixel), fileSize * otherByte };
}

DecodingCost decodingCostOf(const QtFormatHeader&, const QSize& stored, const QSize&, qint64 fileSize)
{
    using namespace decodingCosts;
    return { claimedPixels(stored) * 8, claimedPixels(stored) * otherPixel, fileSize * otherByte };
}
