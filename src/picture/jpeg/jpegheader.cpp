#include "picture/jpeg/jpegheader.h"

#include "picture/decodingcosts.h"
#include "picture/jpeg/jpegmarkers.h"
#include "picture/jpeg/jpegmarkerwalk.h"

#include <QIODevice>
#include <QtEndian>

#include <algorithm>
#include <map>

namespace {

const QByteArray iccSignature("ICC_PROFILE\0", 12);
// After the signature, the piece's number (from 1) and the count of pieces.
constexpr qsizetype iccPieceNumberAt = 12;
constexpr qsizetype iccPieceCountAt = 13;
constexpr qsizetype iccPieceDataAt = 14;
const QByteArray exifSignature("Exif\0\0", 6);

// A frame header's fields after its length: precision, height, width, component count.
constexpr qint64 frameFieldsSize = 6;
constexpr qint64 componentFieldsSize = 3;

qint64 ceilDiv(qint64 value, qint64 by)
{
    return (value + by - 1) / by;
}

int horizontalFactor(int sampling)
{
    return std::max(sampling >> 4, 1);
}

int verticalFactor(int sampling)
{
    return std::max(sampling & 0x0F, 1);
}

// The frame header: the size, the sampling and the kind of coding. Gives false when cut short.
bool readFrame(QIODevice& device, int code, QSize& size, JpegHeader& jpeg)
{
    const QByteArray fields = device.read(frameFieldsSize);
    if (fields.size() < frameFieldsSize)
        return false;
    const int height = qFromBigEndian<quint16>(fields.constData() + 1);
    const int width = qFromBigEndian<quint16>(fields.constData() + 3);
    jpeg.precision = quint8(fields[0]);
    jpeg.components = quint8(fields[5]);
    jpeg.progressive = jpegMarker::isProgressiveFrame(code);
    jpeg.huffmanProgressive = code == jpegMarker::progressiveFrame;
    jpeg.keepsAllCoefficients = true;
    const QByteArray components = device.read(componentFieldsSize * jpeg.components);
    if (jpeg.components < 1 || components.size() < componentFieldsSize * jpeg.components)
        return false;
    const auto samplingOf = [&components](int c) { return int(quint8(components[3 * c + 1])); };
    for (int c = 0; c < jpeg.components; ++c) {
        jpeg.maxHorizontalSampling = std::max(jpeg.maxHorizontalSampling, horizontalFactor(samplingOf(c)));
        jpeg.maxVerticalSampling = std::max(jpeg.maxVerticalSampling, verticalFactor(samplingOf(c)));
    }
    // The decoder keeps each component's blocks padded to whole units of the largest sampling.
    const qint64 unitsAcross = ceilDiv(width, 8 * jpeg.maxHorizontalSampling);
    const qint64 unitsDown = ceilDiv(height, 8 * jpeg.maxVerticalSampling);
    for (int c = 0; c < jpeg.components; ++c)
        jpeg.blocks
            += unitsAcross * horizontalFactor(samplingOf(c)) * unitsDown * verticalFactor(samplingOf(c));
    // A height of 0 is given later in the file, after the first scan: no size is known.
    if (width > 0 && height > 0)
        size = QSize(width, height);
    return true;
}

// The profile's pieces, numbered from 1; a profile with one missing is damaged.
QByteArray joinedProfile(const std::map<int, QByteArray>& pieces, int count)
{
    QByteArray profile;
    for (int number = 1; number <= count; ++number) {
        const auto piece = pieces.find(number);
        if (piece == pieces.end())
            return {};
        profile += piece->second;
    }
    return profile;
}

// The reduction libjpeg decodes at: Qt asks for an eighth, a quarter or a half when that is still
// no smaller than the box.
int reductionFor(const QSize& stored, const QSize& box)
{
    if (!box.isValid() || box.isEmpty())
        return 1;
    const int across = std::min(stored.width() / box.width(), stored.height() / box.height());
    return across >= 8 ? 8 : across >= 4 ? 4 : across >= 2 ? 2 : 1;
}

qint64 reducedPixels(const QSize& stored, const QSize& box)
{
    const int reduction = reductionFor(stored, box);
    return ceilDiv(stored.width(), reduction) * ceilDiv(stored.height(), reduction);
}

qint64 fullDecoderBytes(const JpegHeader& jpeg, const QSize& stored, const QSize& box)
{
    // A grey picture is made 32-bit again to be scaled.
    const qint64 bytesPerPixel = jpeg.components == 1 ? 5 : 4;
    const qint64 coefficients = jpeg.keepsAllCoefficients ? jpeg.blocks * 128 : 0;
    const qint64 rows = qint64(stored.width()) * jpeg.components * jpeg.maxVerticalSampling * 8 * 2;
    return reducedPixels(stored, box) * bytesPerPixel + coefficients + rows;
}

} // namespace

JpegHeader readJpegHeader(QIODevice& device, QSize& size, PictureMetadata& metadata)
{
    JpegHeader jpeg;
    std::map<int, QByteArray> profilePieces;
    int profilePieceCount = 0;
    bool exifSeen = false;
    JpegMarkerWalk markers(device);
    // Until the first scan is seen, every coefficient counts as kept: the decoder may find the
    // scan where this walk gave up.
    for (int code = markers.next(); code >= 0 && code != jpegMarker::endOfImage; code = markers.next()) {
        if (jpegMarker::standsAlone(code))
            continue;
        const QByteArray lengthBytes = device.read(2);
        if (lengthBytes.size() < 2 || qFromBigEndian<quint16>(lengthBytes.constData()) < 2)
            break;
        const qint64 length = qFromBigEndian<quint16>(lengthBytes.constData()) - 2;
        const qint64 next = device.pos() + length;
        if (jpegMarker::isFrame(code)) {
            if (!readFrame(device, code, size, jpeg))
                break;
        } else if (code == jpegMarker::startOfScan) {
            const QByteArray count = device.read(1);
            if (!count.isEmpty() && jpeg.components > 0)
                jpeg.keepsAllCoefficients = jpeg.progressive || quint8(count[0]) < jpeg.components;
            break;
        } else if (code == jpegMarker::iccProfile && length > iccPieceDataAt) {
            const QByteArray payload = device.read(length);
            if (payload.size() < length)
                break;
            if (payload.startsWith(iccSignature)) {
                profilePieceCount = quint8(payload[iccPieceCountAt]);
                profilePieces[quint8(payload[iccPieceNumberAt])] = payload.mid(iccPieceDataAt);
            }
        } else if (code == jpegMarker::exif && !exifSeen && length > exifSignature.size()) {
            const QByteArray payload = device.read(length);
            if (payload.size() < length)
                break;
            exifSeen = payload.startsWith(exifSignature);
            if (exifSeen)
                metadata.turn = exifTransformation(payload);
        }
        if (!device.seek(next))
            break;
    }
    metadata.colourSpace = colourSpaceOfProfile(joinedProfile(profilePieces, profilePieceCount));
    return jpeg;
}

// libjpeg and Qt's handler take the picture at the reduced size libjpeg decodes it at, all
// coefficients when they must be kept, and rows of the full width. The block means take a few
// nanoseconds a block for each first scan and a bounded number of refinements, and the AC scans
// they read where the blocks are large among the pixels shown; the full decoder turns every block
// back into pixels at the reduced size it decodes at, and a progressive picture's coefficients go
// through a pass a scan.
DecodingCost decodingCostOf(const JpegHeader& jpeg, const QSize& stored, const QSize& box, qint64 fileSize)
{
    using namespace decodingCosts;
    DecodingCost cost { fullDecoderBytes(jpeg, stored, box), 0, fileSize * entropyCodedByte };
    if (readsFromBlockMeans(jpeg, stored, box, fileSize))
        cost.decoding = jpeg.blocks * blockMean + (box.isValid() ? claimedPixels(box) * blockMeansPixel : 0)
            + fileSize * blockMeansByte;
    else
        cost.decoding = jpeg.blocks * (jpeg.keepsAllCoefficients ? jpegKeptBlock : jpegBlock)
            + reducedPixels(stored, box) * jpegPixel;
    return cost;
}

bool readsFromBlockMeans(const JpegHeader& jpeg, const QSize& stored, const QSize& shown, qint64 fileSize)
{
    if (!jpeg.huffmanProgressive || jpeg.precision != 8 || (jpeg.components != 1 && jpeg.components != 3)
        || stored.isEmpty() || shown.isEmpty())
        return false;
    const bool enoughBlocks = stored.width() >= 8 * shown.width() && stored.height() >= 8 * shown.height();
    return enoughBlocks || fullDecoderBytes(jpeg, stored, shown) > decodingBudget;
}
