// Pictures whose numbers stand for colours other than sRGB's, and PNG and WebP pictures turned by
// their EXIF orientation, through the real picture loader on each of its paths.
#include "picture/pictureloader.h"
#include "testfiles.h"
#include "testpictures.h"

#include <QBuffer>
#include <QColorSpace>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QPointF>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <png.h>

#include <algorithm>
#include <array>
#include <vector>

namespace {

// Whole-number multiples of this size make the photographs, so that shrunkByArea's blocks fit
// exactly.
const QSize shownSize(321, 241);
const QString profiles = QStringLiteral("/usr/share/color/icc/");

QByteArray profile(const QString& name)
{
    const QByteArray bytes = fileBytes(profiles + name);
    // Without the profile no file of the test can be made, so the whole run stops.
    if (bytes.isEmpty())
        qFatal("The colour profile %s is not installed", qPrintable(name));
    return bytes;
}

// A photograph's kinds of content in sRGB: smooth gradients, saturated patches, sharp edges and
// fine noise, the same on every run.
QImage photoLike(const QSize& size)
{
    // Sixteen bits a channel, so that conversions of colour space lose little before the files are
    // written.
    QImage image(size, QImage::Format_RGBX64);
    // A fixed seed gives the same grain on every run.
    QRandomGenerator noise(23);
    const std::array<QRgb, 6> patches { qRgb(40, 180, 60), qRgb(230, 30, 40), qRgb(20, 60, 220),
        qRgb(250, 210, 20), qRgb(200, 40, 200), qRgb(20, 200, 210) };
    for (int y = 0; y < size.height(); ++y) {
        auto* line = reinterpret_cast<QRgba64*>(image.scanLine(y));
        for (int x = 0; x < size.width(); ++x) {
            // The picture is cut into 8 columns and 6 rows of cells; a pixel at half the width is
            // in column 4.
            const int cellX = x * 8 / size.width();
            const int cellY = y * 6 / size.height();
            int red = x * 255 / size.width();
            int green = y * 255 / size.height();
            int blue = 255 - (x + y) * 255 / (size.width() + size.height());
            // Cells whose column and row add to a multiple of 3 get a flat patch; the cell at
            // column 1, row 2 sums to 3 and takes patches[3], a yellow.
            if ((cellX + cellY) % 3 == 0) {
                const QRgb patch = patches[size_t(cellX + cellY) % patches.size()];
                red = qRed(patch);
                green = qGreen(patch);
                blue = qBlue(patch);
            }
            // bounded(11) gives 0 to 10, so the grain is -5 to 5.
            const int grain = int(noise.bounded(11)) - 5;
            const auto level
                = [grain](int value) { return quint16(std::clamp(value + grain, 0, 255) * 257); };
            line[x] = qRgba64(level(red), level(green), level(blue), 65535);
        }
    }
    image.setColorSpace(QColorSpace::SRgb);
    return image;
}

// Adobe RGB as PNG's gamma and chromaticity chunks give it.
QColorSpace adobeChunks()
{
    // The D65 white point with Adobe RGB's primaries, and a gamma of 100000 / 45455, about 2.2,
    // the number PNG's gAMA chunk holds for it.
    return QColorSpace(QPointF(0.3127, 0.3290), QPointF(0.64, 0.33), QPointF(0.21, 0.71), QPointF(0.15, 0.06),
        QColorSpace::TransferFunction::Gamma, float(100000.0 / 45455));
}

// The picture's numbers in another colour space, without any mark of which.
QImage storedIn(const QImage& picture, const QColorSpace& space)
{
    // The colour space is cleared after converting, so a reader must learn it from the profile or
    // chunks put in the file.
    QImage stored = picture.convertedToColorSpace(space);
    stored.setColorSpace(QColorSpace());
    return stored;
}

// Each pixel the mean of the block of the picture it covers; the picture is a whole number of
// shown sizes.
QImage shrunkByArea(const QImage& picture, const QSize& size)
{
    // across and down are the block's size; 1605 / 321 gives 5.
    const int across = picture.width() / size.width();
    const int down = picture.height() / size.height();
    Q_ASSERT(across * size.width() == picture.width() && down * size.height() == picture.height());
    // Sixteen-bit channels are summed so that the mean loses no precision before it is cut to
    // eight bits.
    const QImage source = picture.convertToFormat(QImage::Format_RGBX64);
    QImage shrunk(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x) {
            std::array<double, 3> sum {};
            for (int v = 0; v < down; ++v) {
                const auto* line = reinterpret_cast<const QRgba64*>(source.constScanLine(y * down + v));
                for (int u = 0; u < across; ++u) {
                    const QRgba64 pixel = line[x * across + u];
                    sum[0] += pixel.red();
                    sum[1] += pixel.green();
                    sum[2] += pixel.blue();
                }
            }
            const auto level
                = [&](double value) { return int(std::lround(value / (across * down) / 257.0)); };
            shrunk.setPixel(x, y, qRgb(level(sum[0]), level(sum[1]), level(sum[2])));
        }
    }
    return shrunk;
}

// The mean absolute difference of each channel, red, green and blue.
std::array<double, 3> meanDifference(const QImage& ours, const QImage& theirs)
{
    // The two pictures must be of the same size; only ours gives the bounds.
    std::array<double, 3> sum {};
    for (int y = 0; y < ours.height(); ++y) {
        for (int x = 0; x < ours.width(); ++x) {
            const QRgb a = ours.pixel(x, y);
            const QRgb b = theirs.pixel(x, y);
            sum[0] += qAbs(qRed(a) - qRed(b));
            sum[1] += qAbs(qGreen(a) - qGreen(b));
            sum[2] += qAbs(qBlue(a) - qBlue(b));
        }
    }
    // Each channel's sum becomes a mean over all pixels.
    for (double& channel : sum)
        channel /= double(ours.width()) * ours.height();
    return sum;
}

// A JPEG of little loss, so that what is left to compare is the colours.
QByteArray jpeg(const QImage& picture, bool progressive = false)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    // Quality 95 keeps the coding's loss small next to the colour differences measured.
    writer.setQuality(95);
    writer.setProgressiveScanWrite(progressive);
    // JPEG holds eight bits a channel, so the picture is converted first.
    if (!writer.write(picture.convertToFormat(QImage::Format_RGB32)))
        qFatal("Cannot write a JPEG test picture: %s", qPrintable(writer.errorString()));
    return buffer.data();
}

QByteArray bigEndian32(quint32 value)
{
    QByteArray bytes(4, '\0');
    qToBigEndian(value, bytes.data());
    return bytes;
}

QByteArray littleEndian32(quint32 value)
{
    QByteArray bytes(4, '\0');
    qToLittleEndian(value, bytes.data());
    return bytes;
}

// A JPEG with the profile in APP2 segments of the given number of pieces, after its start and
// the bytes given.
QByteArray jpegWithProfile(
    const QByteArray& jpeg, const QByteArray& profile, int pieces, const QByteArray& before = QByteArray())
{
    QByteArray segments;
    // Ceiling division: a 3001-byte profile in 3 pieces gives pieces of 1001, and mid gives the
    // last one only the 999 left.
    const qsizetype pieceSize = (profile.size() + pieces - 1) / pieces;
    for (int piece = 0; piece < pieces; ++piece) {
        // The ICC convention for APP2: the identifier with its terminating zero, then the piece's
        // number from 1 and the number of pieces.
        const QByteArray payload = QByteArray("ICC_PROFILE\0", 12) + char(piece + 1) + char(pieces)
            + profile.mid(piece * pieceSize, pieceSize);
        // The big-endian length counts its own two bytes and the payload but not the marker;
        // payload plus 2 must fit in 16 bits.
        segments += QByteArray("\xFF\xE2", 2) + char((payload.size() + 2) >> 8)
            + char((payload.size() + 2) & 0xFF) + payload;
    }
    // Everything goes right after the start-of-image marker, the given bytes first.
    return jpeg.left(2) + before + segments + jpeg.mid(2);
}

QByteArray pngChunk(const QByteArray& type, const QByteArray& data)
{
    // PNG's chunk: the big-endian length of the data alone, the type, the data, and a check sum
    // over type and data.
    return bigEndian32(quint32(data.size())) + type + data + bigEndian32(crc32(type + data));
}

// A PNG with chunks put right after its header chunk.
QByteArray pngWith(const QByteArray& png, const QByteArray& chunks)
{
    // The 8-byte PNG signature plus the 25-byte IHDR chunk (length, type, 13 data bytes, CRC);
    // chunks put here come before any image data.
    constexpr int afterHeader = 8 + 25;
    return png.left(afterHeader) + chunks + png.mid(afterHeader);
}

// The picture as an interlaced PNG, which Qt's writer cannot make: libpng writes its seven passes.
QByteArray interlacedPng(const QImage& picture)
{
    // Three bytes a pixel match an 8-bit RGB PNG row.
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB888);
    QByteArray bytes;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // Each piece libpng writes is appended to bytes, handed over as the I/O pointer; no flush
    // function is needed for memory.
    png_set_write_fn(
        png, &bytes,
        [](png_structp writer, png_bytep data, size_t length) {
            static_cast<QByteArray*>(png_get_io_ptr(writer))
                ->append(reinterpret_cast<const char*>(data), qsizetype(length));
        },
        nullptr);
    // Adam7 is the interlacing that makes seven passes.
    png_set_IHDR(png, info, png_uint_32(rgb.width()), png_uint_32(rgb.height()), 8, PNG_COLOR_TYPE_RGB,
        PNG_INTERLACE_ADAM7, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    std::vector<png_bytep> rows;
    for (int y = 0; y < rgb.height(); ++y)
        rows.push_back(const_cast<png_bytep>(rgb.constScanLine(y)));
    png_set_rows(png, info, rows.data());
    png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
    // Frees both the write and the info structures.
    png_destroy_write_struct(&png, &info);
    return bytes;
}

// An iCCP chunk holds the profile's name, its terminating zero, a compression method of 0, and
// then the zlib stream.
QByteArray iccpChunk(const QByteArray& profile)
{
    // qCompress puts the length before the zlib stream.
    return pngChunk("iCCP", QByteArray("profile\0\0", 9) + qCompress(profile).mid(4));
}

QByteArray webpChunk(const QByteArray& type, const QByteArray& data)
{
    // A RIFF chunk: the four-character type, the little-endian length of the data, and the data,
    // padded to an even length that the length does not count.
    QByteArray chunk = type + littleEndian32(quint32(data.size())) + data;
    if (data.size() % 2)
        chunk += '\0';
    return chunk;
}

// A simple lossy WebP made extended, with a colour profile and an EXIF block where given.
QByteArray extendedWebp(const QImage& picture, const QByteArray& profile, const QByteArray& exif)
{
    const QByteArray simple = encoded(picture, "webp");
    // A simple lossy WebP starts its VP8 chunk at byte 12, after "RIFF", the size and "WEBP".
    Q_ASSERT(simple.mid(12, 4) == "VP8 ");
    // VP8X flags: 0x20 marks a colour profile and 0x08 marks EXIF.
    const quint8 flags = (profile.isEmpty() ? 0 : 0x20) | (exif.isEmpty() ? 0 : 0x08);
    // The VP8X payload: the flags byte, three reserved bytes, then width less one and height less
    // one in 24 bits each, little-endian.
    QByteArray canvas(10, '\0');
    canvas[0] = char(flags);
    const auto put24 = [&canvas](int at, int value) {
        canvas[at] = char(value & 0xFF);
        canvas[at + 1] = char((value >> 8) & 0xFF);
        canvas[at + 2] = char((value >> 16) & 0xFF);
    };
    put24(4, picture.width() - 1);
    put24(7, picture.height() - 1);
    QByteArray body = QByteArray("WEBP") + webpChunk("VP8X", canvas);
    if (!profile.isEmpty())
        body += webpChunk("ICCP", profile);
    // The simple file's VP8 chunk, copied whole, sits after any profile and before any EXIF.
    body += simple.mid(12);
    if (!exif.isEmpty())
        body += webpChunk("EXIF", exif);
    // RIFF's size counts all that follows it, "WEBP" included.
    return QByteArray("RIFF") + littleEndian32(quint32(body.size())) + body;
}

// An EXIF block (a TIFF header and one directory) that holds only the orientation.
QByteArray exifWithOrientation(quint16 orientation, bool littleEndian)
{
    // A TIFF header in either byte order: the order's mark, 42, and the offset 8 to the one
    // directory that follows.
    QByteArray tiff = littleEndian ? QByteArray("II*\0\x08\0\0\0", 8) : QByteArray("MM\0*\0\0\0\x08", 8);
    const auto put16 = [&tiff, littleEndian](quint16 value) {
        QByteArray bytes(2, '\0');
        if (littleEndian)
            qToLittleEndian(value, bytes.data());
        else
            qToBigEndian(value, bytes.data());
        tiff += bytes;
    };
    // One entry: tag 0x0112 (orientation), type 3 (16-bit), count 1.
    put16(1);
    put16(0x0112);
    put16(3);
    // The count is 32 bits in the header's byte order.
    tiff += littleEndian ? QByteArray("\x01\0\0\0", 4) : QByteArray("\0\0\0\x01", 4);
    put16(orientation);
    // The 16-bit value fills only half of the 4-byte value field; two zero bytes fill the rest.
    put16(0);
    // A next-directory offset of 0 ends the chain.
    tiff += QByteArray(4, '\0');
    return tiff;
}

QString describe(const std::array<double, 3>& difference)
{
    return QStringLiteral("mean differences R %1, G %2, B %3")
        .arg(difference[0], 0, 'f', 2)
        .arg(difference[1], 0, 'f', 2)
        .arg(difference[2], 0, 'f', 2);
}

} // namespace

class TestPictureColours : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_folder.isValid());
        // Five times the shown size, and eight times for the progressive JPEG that is read from
        // its blocks' means.
        const QImage photo = photoLike(shownSize * 5);
        const QImage largePhoto = photoLike(shownSize * 8);
        // These are the sRGB photographs at the size shown, what each converted file must come
        // close to.
        m_photo = shrunkByArea(photo, shownSize);
        m_largePhoto = shrunkByArea(largePhoto, shownSize);

        const QByteArray adobe = profile(QStringLiteral("colord/AdobeRGB1998.icc"));
        const QByteArray proPhoto = profile(QStringLiteral("colord/ProPhotoRGB.icc"));
        const QByteArray wideGamut = profile(QStringLiteral("colord/WideGamutRGB.icc"));
        const QColorSpace adobeSpace = QColorSpace::fromIccProfile(adobe);
        const QColorSpace proPhotoSpace = QColorSpace::fromIccProfile(proPhoto);
        const QColorSpace wideGamutSpace = QColorSpace::fromIccProfile(wideGamut);
        // A profile Qt cannot read fails initTestCase, and no test runs.
        QVERIFY(adobeSpace.isValid() && proPhotoSpace.isValid() && wideGamutSpace.isValid());

        const QImage inAdobe = storedIn(photo, adobeSpace);
        // An eight-bit copy for JPEG and WebP; the sixteen-bit inAdobe goes into the 16-bit PNG.
        const QImage inAdobe8 = inAdobe.convertToFormat(QImage::Format_RGB32);
        const QByteArray adobeJpeg = jpeg(inAdobe8);
        writeBytes(path("adobe.jpg"), jpegWithProfile(adobeJpeg, adobe, 1));
        writeBytes(path("adobe-in-pieces.jpg"), jpegWithProfile(adobeJpeg, adobe, 3));
        writeBytes(path("prophoto.jpg"), jpegWithProfile(jpeg(storedIn(photo, proPhotoSpace)), proPhoto, 1));
        // Made from the larger photograph, so that its block means shrink by a whole number of
        // times too.
        const QByteArray wideGamutProgressive = jpeg(storedIn(largePhoto, wideGamutSpace), true);
        writeBytes(path("widegamut-progressive.jpg"), jpegWithProfile(wideGamutProgressive, wideGamut, 1));
        // The full decoder passes over bytes that are no marker, stuffed zeros and fill bytes
        // between segments, and so must the profile's reader.
        const QByteArray stray("\x12\x34\x56", 3);
        // A stuffed zero, then two fill bytes.
        const QByteArray stuffedAndFill("\xFF\x00\xFF\xFF", 4);
        writeBytes(path("adobe-after-stray-bytes.jpg"), jpegWithProfile(adobeJpeg, adobe, 1, stray));
        writeBytes(path("adobe-after-fill-bytes.jpg"), jpegWithProfile(adobeJpeg, adobe, 3, stuffedAndFill));
        writeBytes(path("widegamut-progressive-after-stray-bytes.jpg"),
            jpegWithProfile(wideGamutProgressive, wideGamut, 1, stray));
        writeBytes(path("adobe16.png"), pngWith(encoded(inAdobe, "png"), iccpChunk(adobe)));
        writeBytes(path("adobe.webp"), extendedWebp(inAdobe8, adobe, QByteArray()));
        // Linear values in 16 bits, as scientific and rendering programs write them.
        const QImage linear = storedIn(photo, QColorSpace::SRgbLinear);
        // A gAMA of 100000 is a gamma of 1.0: linear values.
        writeBytes(
            path("linear16.png"), pngWith(encoded(linear, "png"), pngChunk("gAMA", bigEndian32(100000))));
        // Gamma 1.8, as older systems wrote, and Adobe RGB's primaries and gamma given in chunks.
        const QColorSpace gamma18(QColorSpace::Primaries::SRgb, QColorSpace::TransferFunction::Gamma, 1.8f);
        writeBytes(path("gamma18.png"),
            pngWith(encoded(storedIn(photo, gamma18).convertToFormat(QImage::Format_RGB32), "png"),
                pngChunk("gAMA", bigEndian32(55556))));
        QByteArray adobeChromaticities;
        // The white point and the red, green and blue chromaticities, each times 100000, the same
        // as adobeChunks gives.
        for (const quint32 value : { 31270u, 32900u, 64000u, 33000u, 21000u, 71000u, 15000u, 6000u })
            adobeChromaticities += bigEndian32(value);
        writeBytes(path("adobe-chunks.png"),
            pngWith(encoded(storedIn(photo, adobeChunks()), "png"),
                pngChunk("gAMA", bigEndian32(45455)) + pngChunk("cHRM", adobeChromaticities)));
        // An sRGB chunk wins over the gamma beside it.
        writeBytes(path("srgb-chunk.png"),
            pngWith(encoded(photo, "png"),
                pngChunk("sRGB", QByteArray(1, '\0')) + pngChunk("gAMA", bigEndian32(100000))));
        // A profile cut short, and one for another kind of colours: the picture is shown as stored.
        writeBytes(path("damaged-profile.jpg"), jpegWithProfile(adobeJpeg, adobe.left(adobe.size() / 2), 1));
        QByteArray missingPiece = jpegWithProfile(adobeJpeg, adobe, 3);
        // The second of three pieces; four bytes back from its identifier, over the marker and the
        // length, is where its segment starts.
        const qsizetype second = missingPiece.indexOf(QByteArray("ICC_PROFILE\0\x02\x03", 14)) - 4;
        // Removes the two marker bytes and the length's count, which holds its own two bytes: a
        // length of 1018 removes 1020 bytes.
        missingPiece.remove(second, 2 + qFromBigEndian<quint16>(missingPiece.constData() + second + 2));
        writeBytes(path("missing-piece.jpg"), missingPiece);
        // A grey profile on a picture of colours.
        writeBytes(path("grey-profile.png"),
            pngWith(encoded(inAdobe, "png"), iccpChunk(profile(QStringLiteral("Gray.icc")))));
        writeBytes(path("damaged-iccp.png"),
            pngWith(encoded(inAdobe, "png"), pngChunk("iCCP", QByteArray("profile\0\0garbage", 16))));
    }

    void convertsToSrgb_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QColorSpace>("space");
        const QColorSpace adobe
            = QColorSpace::fromIccProfile(profile(QStringLiteral("colord/AdobeRGB1998.icc")));
        // An invalid colour space: the picture is taken as it is stored, with no conversion and no
        // comparison with the photograph.
        const QColorSpace asStored;
        QTest::newRow("Adobe RGB JPEG") << path("adobe.jpg") << adobe;
        QTest::newRow("Adobe RGB JPEG, profile in three segments") << path("adobe-in-pieces.jpg") << adobe;
        QTest::newRow("ProPhoto JPEG") << path(
            "prophoto.jpg") << QColorSpace::fromIccProfile(profile(QStringLiteral("colord/ProPhotoRGB.icc")));
        QTest::newRow("wide-gamut progressive JPEG (block means)")
            << path("widegamut-progressive.jpg")
            << QColorSpace::fromIccProfile(profile(QStringLiteral("colord/WideGamutRGB.icc")));
        QTest::newRow("Adobe RGB JPEG, bytes that are no marker before the profile")
            << path("adobe-after-stray-bytes.jpg") << adobe;
        QTest::newRow("Adobe RGB JPEG in three segments, a stuffed zero and fill bytes before them")
            << path("adobe-after-fill-bytes.jpg") << adobe;
        QTest::newRow(
            "wide-gamut progressive JPEG (block means), bytes that are no marker before the profile")
            << path("widegamut-progressive-after-stray-bytes.jpg")
            << QColorSpace::fromIccProfile(profile(QStringLiteral("colord/WideGamutRGB.icc")));
        QTest::newRow("16-bit PNG with an Adobe RGB profile") << path("adobe16.png") << adobe;
        QTest::newRow("lossy WebP with an Adobe RGB profile") << path("adobe.webp") << adobe;
        QTest::newRow("16-bit PNG with gamma 1.0")
            << path("linear16.png") << QColorSpace(QColorSpace::SRgbLinear);
        QTest::newRow("8-bit PNG with gamma 1.8")
            << path("gamma18.png")
            << QColorSpace(QColorSpace::Primaries::SRgb, QColorSpace::TransferFunction::Gamma, 1.8f);
        QTest::newRow("16-bit PNG with Adobe RGB's gamma and chromaticities")
            << path("adobe-chunks.png") << adobeChunks();
        QTest::newRow("PNG whose sRGB chunk overrides its gamma") << path("srgb-chunk.png") << asStored;
        QTest::newRow("damaged profile") << path("damaged-profile.jpg") << asStored;
        QTest::newRow("profile missing a piece") << path("missing-piece.jpg") << asStored;
        QTest::newRow("grey profile on colours") << path("grey-profile.png") << asStored;
        QTest::newRow("iCCP that does not inflate") << path("damaged-iccp.png") << asStored;
    }

    // Within 3 levels a channel, on average, of the whole picture as decoded, converted to sRGB
    // pixel by pixel and then shrunk to the size shown; and, for the pictures made from the same
    // sRGB photograph, of that photograph.
    void convertsToSrgb()
    {
        QFETCH(QString, file);
        QFETCH(QColorSpace, space);
        QImageReader reader(file);
        // The picture is compared unturned, as it is stored.
        reader.setAutoTransform(false);
        QImage whole = reader.read().convertToFormat(QImage::Format_RGBX64);
        QVERIFY(!whole.isNull());
        // The expected picture is converted whole and only then shrunk, so the loader's order of
        // steps is measured against this one.
        if (space.isValid()) {
            whole.setColorSpace(space);
            whole.convertToColorSpace(QColorSpace::SRgb);
        }
        // Both photographs are whole multiples of shownSize, so every block is whole.
        const QImage expected = shrunkByArea(whole, shownSize);
        const QImage shown = loadPicture(file, shownSize);
        QCOMPARE(shown.size(), shownSize);
        const std::array<double, 3> difference = meanDifference(shown, expected);
        qDebug("%s", qPrintable(describe(difference)));
        for (const double channel : difference)
            QVERIFY2(channel <= 3.0, qPrintable(describe(difference)));
        // Against the photograph itself, the loss of the file's own coding comes in as well.
        if (space.isValid()) {
            // The progressive JPEG is 8 times as wide as the shown size, 2568 pixels, and so was
            // made from the larger photograph.
            const QImage& photo = whole.width() == m_largePhoto.width() * 8 ? m_largePhoto : m_photo;
            const std::array<double, 3> fromPhoto = meanDifference(shown, photo);
            // Only the largest of the three channels' means is held to 4 levels.
            QVERIFY2(*std::max_element(fromPhoto.begin(), fromPhoto.end()) <= 4.0,
                qPrintable(describe(fromPhoto)));
        }
    }

    // The saturated green of the issue, flat, through a profile whose gamut holds it.
    void keepsASaturatedGreen()
    {
        // Flat, so any place of the shown picture has the colour; 160,120 is near its middle.
        QImage green(shownSize * 2, QImage::Format_RGB32);
        green.fill(qRgb(40, 180, 60));
        green.setColorSpace(QColorSpace::SRgb);
        // Another Adobe RGB profile than colord's, stored in the PNG with the numbers converted to
        // it.
        const QByteArray adobe = profile(QStringLiteral("compatibleWithAdobeRGB1998.icc"));
        const QImage stored = storedIn(green, QColorSpace::fromIccProfile(adobe));
        writeBytes(path("green.png"), pngWith(encoded(stored, "png"), iccpChunk(adobe)));
        const QColor shown = loadPicture(path("green.png"), shownSize).pixelColor(160, 120);
        QVERIFY2(
            qAbs(shown.red() - 40) <= 1 && qAbs(shown.green() - 180) <= 1 && qAbs(shown.blue() - 60) <= 1,
            qPrintable(shown.name()));
    }

    // libpng gives an sRGB chunk's file the gamma and primaries of sRGB too; the chunk itself must
    // win, as sRGB's curve and a gamma of 2.2 part most in the darkest shades.
    void srgbChunkKeepsDarkShades()
    {
        QImage dark(shownSize * 2, QImage::Format_RGB32);
        // Level 10 is among the dark shades where sRGB's curve and a gamma of 2.2 differ most.
        dark.fill(qRgb(10, 10, 10));
        writeBytes(path("dark-srgb.png"),
            pngWith(encoded(dark, "png"),
                pngChunk("sRGB", QByteArray(1, '\0')) + pngChunk("gAMA", bigEndian32(45455))));
        // Only within one level of 10 is the sRGB chunk taken as winning over the gAMA of 2.2.
        const QColor shown = loadPicture(path("dark-srgb.png"), shownSize).pixelColor(160, 120);
        QVERIFY2(qAbs(shown.red() - 10) <= 1 && qAbs(shown.green() - 10) <= 1 && qAbs(shown.blue() - 10) <= 1,
            qPrintable(shown.name()));
    }

    void turnsPngAndWebpUpright_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QList<QColor>>("expected");
        // Unturned, the quarters give red, green, blue and white at top left, top right, bottom
        // left and bottom right.
        const QImage picture = quarters(QSize(200, 150));
        const QList<QColor> upsideDown { Qt::white, Qt::blue, Qt::green, Qt::red };
        // Orientation 6 turns a quarter clockwise: the bottom-left blue comes to the top left.
        const QList<QColor> quarterTurn { Qt::blue, Qt::red, Qt::white, Qt::green };
        // Orientation 8 turns a quarter back: the top-right green comes to the top left.
        const QList<QColor> quarterBack { Qt::green, Qt::white, Qt::red, Qt::blue };
        const QList<std::pair<int, QList<QColor>>> turns { { 3, upsideDown }, { 6, quarterTurn },
            { 8, quarterBack } };
        for (const auto& [orientation, expected] : turns) {
            const QString png = path(QStringLiteral("turned%1.png").arg(orientation));
            writeBytes(png,
                pngWith(encoded(picture, "png"), pngChunk("eXIf", exifWithOrientation(orientation, false))));
            QTest::addRow("PNG, orientation %d", orientation) << png << expected;
            // Qt's reader, which decodes an interlaced PNG whole, reads no eXIf chunk.
            const QString interlaced = path(QStringLiteral("turned%1-interlaced.png").arg(orientation));
            writeBytes(interlaced,
                pngWith(interlacedPng(picture), pngChunk("eXIf", exifWithOrientation(orientation, false))));
            QTest::addRow("interlaced PNG, orientation %d", orientation) << interlaced << expected;
            const QString webp = path(QStringLiteral("turned%1.webp").arg(orientation));
            writeBytes(webp, extendedWebp(picture, QByteArray(), exifWithOrientation(orientation, true)));
            QTest::addRow("WebP, orientation %d", orientation) << webp << expected;
        }
        // Some writers keep the prefix the block has in a JPEG.
        const QString prefixed = path(QStringLiteral("prefixed.webp"));
        writeBytes(prefixed,
            extendedWebp(picture, QByteArray(), QByteArray("Exif\0\0", 6) + exifWithOrientation(6, false)));
        QTest::addRow("WebP, EXIF with its JPEG prefix") << prefixed << quarterTurn;
        const QString plain = path(QStringLiteral("plain.png"));
        // Orientation 1 must leave the picture as it is.
        writeBytes(plain, pngWith(encoded(picture, "png"), pngChunk("eXIf", exifWithOrientation(1, true))));
        QTest::addRow("PNG, orientation 1")
            << plain << QList<QColor> { Qt::red, Qt::green, Qt::blue, Qt::white };
    }

    void turnsPngAndWebpUpright()
    {
        QFETCH(QString, file);
        QFETCH(QList<QColor>, expected);
        const QImage image = loadPicture(file, shownSize);
        QCOMPARE(image.size(), shownSize);
        const int w = image.width();
        const int h = image.height();
        // The centres of the four quarters, in the same order as expected.
        const std::array<QPoint, 4> places { QPoint(w / 4, h / 4), QPoint(w * 3 / 4, h / 4),
            QPoint(w / 4, h * 3 / 4), QPoint(w * 3 / 4, h * 3 / 4) };
        for (size_t i = 0; i < places.size(); ++i) {
            const QColor actual = image.pixelColor(places[i]);
            const QColor wanted = expected[qsizetype(i)];
            // The three channels' distances summed, under 60 at each place, leaving room for lossy
            // WebP and for scaling.
            const int distance = qAbs(actual.red() - wanted.red()) + qAbs(actual.green() - wanted.green())
                + qAbs(actual.blue() - wanted.blue());
            QVERIFY2(distance < 60, qPrintable(actual.name() + QStringLiteral(" for ") + wanted.name()));
        }
    }

private:
    QString path(const QString& name) const { return m_folder.filePath(name); }
    // Lets the file names be written as plain string literals.
    QString path(const char* name) const { return path(QString::fromLatin1(name)); }

    QTemporaryDir m_folder;
    QImage m_photo;
    QImage m_largePhoto;
};

QTEST_GUILESS_MAIN(TestPictureColours)
#include "tst_picturecolours.moc"
