// HEIC and AVIF photographs through the real picture loader: turned upright as their boxes say,
// in their colours, refused from their boxes when too large, and always loaded off the caller's
// thread; phones' grids of tiles put together, cut and turned as libheif shows them, within the
// memory loading may add at 12 and 48 megapixels. The files are written here by libheif's own
// encoders, small, since encoding is slow; the grids are put together here around tiles they code.
#include "core/failure.h"
#include "picture/pictureloader.h"
#include "picture/pictureloading.h"
#include "picturecosts.h"
#include "testfiles.h"
#include "testpictures.h"

#include <QColorSpace>
#include <QImage>
#include <QPainter>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTransform>
#include <QtEndian>

#include <libheif/heif.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <tuple>
#include <vector>

namespace {

const QSize shownSize(321, 241);

void check(const heif_error& error)
{
    if (error.code != heif_error_Ok)
        qFatal("libheif: %s", error.message);
}

struct Encoding {
    explicit Encoding(heif_compression_format format = heif_compression_HEVC,
        heif_orientation orientation = heif_orientation_normal)
        : format(format)
        , orientation(orientation)
    {
    }
    heif_compression_format format;
    heif_orientation orientation;
    QByteArray profile;
    const heif_color_profile_nclx* nclx = nullptr;
    // The encoder's chroma sampling, "420" or "444", whether the picture's alpha is kept, and
    // whether its grey levels alone are coded.
    const char* chroma = "420";
    bool alpha = false;
    bool grey = false;
};

heif_error appendTo(heif_context*, const void* data, size_t size, void* bytes)
{
    static_cast<QByteArray*>(bytes)->append(static_cast<const char*>(data), qsizetype(size));
    return { heif_error_Ok, heif_suberror_Unspecified, "" };
}

// An image of libheif's of one plane of 8-bit samples, the picture's rows in the format given.
heif_image* heifImageOf(const QImage& picture, heif_colorspace colours, heif_chroma chroma,
    heif_channel channel, QImage::Format format)
{
    heif_image* image = nullptr;
    check(heif_image_create(picture.width(), picture.height(), colours, chroma, &image));
    check(heif_image_add_plane(image, channel, picture.width(), picture.height(), 8));
    int stride = 0;
    uint8_t* plane = heif_image_get_plane(image, channel, &stride);
    const QImage rows = picture.convertToFormat(format);
    for (int y = 0; y < rows.height(); ++y)
        std::memcpy(plane + qsizetype(y) * stride, rows.constScanLine(y),
            size_t(rows.width()) * size_t(rows.depth() / 8));
    return image;
}

// The picture's pixels in 8-bit RGB, or RGBA when its alpha is kept.
heif_image* heifImageOf(const QImage& picture, bool alpha)
{
    return alpha ? heifImageOf(picture, heif_colorspace_RGB, heif_chroma_interleaved_RGBA,
               heif_channel_interleaved, QImage::Format_RGBA8888)
                 : heifImageOf(picture, heif_colorspace_RGB, heif_chroma_interleaved_RGB,
                     heif_channel_interleaved, QImage::Format_RGB888);
}

// The picture's grey levels alone.
heif_image* heifGreyOf(const QImage& picture)
{
    return heifImageOf(picture, heif_colorspace_monochrome, heif_chroma_monochrome, heif_channel_Y,
        QImage::Format_Grayscale8);
}

// Light in 10-bit RGB coded values (0 to 1023), each a pixel's red, green and blue.
using TenBitPicture = std::pair<QSize, std::vector<std::array<quint16, 3>>>;

heif_image* heifImageOf(const TenBitPicture& picture)
{
    const auto& [size, pixels] = picture;
    heif_image* image = nullptr;
    check(heif_image_create(
        size.width(), size.height(), heif_colorspace_RGB, heif_chroma_interleaved_RRGGBB_LE, &image));
    check(heif_image_add_plane(image, heif_channel_interleaved, size.width(), size.height(), 10));
    int stride = 0;
    uint8_t* plane = heif_image_get_plane(image, heif_channel_interleaved, &stride);
    for (int y = 0; y < size.height(); ++y) {
        auto* row = reinterpret_cast<quint16*>(plane + qsizetype(y) * stride);
        for (int x = 0; x < size.width(); ++x)
            for (int c = 0; c < 3; ++c)
                row[x * 3 + c]
                    = qToLittleEndian(pixels[size_t(y) * size_t(size.width()) + size_t(x)][size_t(c)]);
    }
    return image;
}

// The file the context's pictures make; the context is freed.
QByteArray fileOf(heif_context* context)
{
    QByteArray bytes;
    heif_writer writer { 1, appendTo };
    check(heif_context_write(context, &writer, &bytes));
    heif_context_free(context);
    return bytes;
}

QByteArray heifEncoded(heif_image* image, const Encoding& encoding)
{
    heif_context* context = heif_context_alloc();
    if (!encoding.profile.isEmpty())
        check(heif_image_set_raw_color_profile(
            image, "prof", encoding.profile.constData(), size_t(encoding.profile.size())));
    if (encoding.nclx)
        check(heif_image_set_nclx_color_profile(image, encoding.nclx));
    heif_encoder* encoder = nullptr;
    check(heif_context_get_encoder_for_format(context, encoding.format, &encoder));
    check(heif_encoder_set_lossy_quality(encoder, 90));
    if (encoding.format == heif_compression_AV1)
        heif_encoder_set_parameter(encoder, "speed", "8");
    check(heif_encoder_set_parameter(encoder, "chroma", encoding.chroma));
    heif_encoding_options* options = heif_encoding_options_alloc();
    options->image_orientation = encoding.orientation;
    if (encoding.nclx) {
        options->output_nclx_profile = const_cast<heif_color_profile_nclx*>(encoding.nclx);
        // Otherwise left out of an 8-bit HEIC for another system's sake.
        options->macOS_compatibility_workaround_no_nclx_profile = 0;
    }
    check(heif_context_encode_image(context, image, encoder, options, nullptr));
    heif_encoding_options_free(options);
    heif_encoder_release(encoder);
    heif_image_release(image);
    return fileOf(context);
}

QByteArray heifEncoded(const QImage& picture, const Encoding& encoding)
{
    return heifEncoded(encoding.grey ? heifGreyOf(picture) : heifImageOf(picture, encoding.alpha), encoding);
}

// The stored picture that the orientation turns into the upright one.
QImage turnedBack(const QImage& upright, heif_orientation orientation)
{
    switch (orientation) {
    case heif_orientation_flip_horizontally:
        return upright.mirrored(true, false);
    case heif_orientation_rotate_180:
        return upright.transformed(QTransform().rotate(180));
    case heif_orientation_rotate_90_cw:
        return upright.transformed(QTransform().rotate(-90));
    case heif_orientation_rotate_270_cw:
        return upright.transformed(QTransform().rotate(90));
    default:
        return upright;
    }
}

// A file's main picture as libheif reads it, given back with it.
struct LibheifPrimary {
    explicit LibheifPrimary(const QByteArray& file)
        : context(heif_context_alloc())
    {
        check(heif_context_read_from_memory_without_copy(
            context, file.constData(), size_t(file.size()), nullptr));
        check(heif_context_get_primary_image_handle(context, &handle));
    }
    ~LibheifPrimary()
    {
        heif_image_handle_release(handle);
        heif_context_free(context);
    }
    Q_DISABLE_COPY_MOVE(LibheifPrimary)

    heif_context* context;
    heif_image_handle* handle = nullptr;
};

// Colour information of the H.273 codes given, for the encoder; freed by the caller.
heif_color_profile_nclx* colourInformation(int primaries, int transfer, int matrix, bool fullRange)
{
    heif_color_profile_nclx* nclx = heif_nclx_color_profile_alloc();
    check(heif_nclx_color_profile_set_color_primaries(nclx, uint16_t(primaries)));
    check(heif_nclx_color_profile_set_transfer_characteristics(nclx, uint16_t(transfer)));
    check(heif_nclx_color_profile_set_matrix_coefficients(nclx, uint16_t(matrix)));
    nclx->full_range_flag = fullRange;
    return nclx;
}

// The picture as libheif itself shows it, cropped and turned, in 8-bit RGB, or RGBA with its alpha.
QImage decodedByLibheif(const QByteArray& file, bool alpha = false)
{
    const LibheifPrimary primary(file);
    heif_image_handle* handle = primary.handle;
    heif_image* image = nullptr;
    check(heif_decode_image(handle, &image, heif_colorspace_RGB,
        alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB, nullptr));
    int stride = 0;
    const uint8_t* plane = heif_image_get_plane_readonly(image, heif_channel_interleaved, &stride);
    QImage decoded(heif_image_get_primary_width(image), heif_image_get_primary_height(image),
        alpha ? QImage::Format_RGBA8888 : QImage::Format_RGB888);
    for (int y = 0; y < decoded.height(); ++y)
        std::memcpy(
            decoded.scanLine(y), plane + qsizetype(y) * stride, size_t(decoded.width()) * (alpha ? 4 : 3));
    heif_image_release(image);
    return decoded;
}

void compareQuartersUpright(const QImage& image)
{
    const int w = image.width();
    const int h = image.height();
    const std::array<QPoint, 4> places { QPoint(w / 4, h / 4), QPoint(w * 3 / 4, h / 4),
        QPoint(w / 4, h * 3 / 4), QPoint(w * 3 / 4, h * 3 / 4) };
    const std::array<QColor, 4> expected { Qt::red, Qt::green, Qt::blue, Qt::white };
    for (size_t i = 0; i < places.size(); ++i) {
        const QColor actual = image.pixelColor(places[i]);
        const int distance = qAbs(actual.red() - expected[i].red())
            + qAbs(actual.green() - expected[i].green()) + qAbs(actual.blue() - expected[i].blue());
        QVERIFY2(distance < 60, qPrintable(actual.name() + QStringLiteral(" for ") + expected[i].name()));
    }
}

QByteArray profile(const char* name)
{
    const QByteArray bytes = fileBytes(QStringLiteral("/usr/share/color/icc/") + QLatin1String(name));
    if (bytes.isEmpty())
        qFatal("The colour profile %s is not installed", name);
    return bytes;
}

// A flat picture of one sRGB colour, its numbers in another colour space.
QImage flatIn(const QColor& colour, const QColorSpace& space)
{
    QImage picture(QSize(128, 96), QImage::Format_RGB32);
    picture.fill(colour);
    picture.setColorSpace(QColorSpace::SRgb);
    picture.convertToColorSpace(space);
    picture.setColorSpace(QColorSpace());
    return picture;
}

// Every box of the type gets the given size: a file that claims a picture it does not hold.
QByteArray claimingSize(QByteArray file, const QSize& size)
{
    for (qsizetype at = file.indexOf("ispe"); at >= 0; at = file.indexOf("ispe", at + 1)) {
        qToBigEndian(quint32(size.width()), file.data() + at + 8);
        qToBigEndian(quint32(size.height()), file.data() + at + 12);
    }
    return file;
}

// A tile coded alone, as a phone codes each: its decoder configuration box and its data.
struct CodedTile {
    // "hvc1" or "av01".
    QByteArray type;
    QByteArray configuration;
    QByteArray data;
    // Its colour information box, if the encoder wrote one.
    QByteArray colour;
};

CodedTile codedTile(const QImage& tile, const Encoding& encoding = Encoding())
{
    const QByteArray file = heifEncoded(tile, encoding);
    CodedTile coded;
    const bool av1 = encoding.format == heif_compression_AV1;
    coded.type = av1 ? "av01" : "hvc1";
    const qsizetype configuration = file.indexOf(av1 ? "av1C" : "hvcC") - 4;
    coded.configuration = file.mid(configuration, qFromBigEndian<quint32>(file.constData() + configuration));
    const qsizetype colour = file.indexOf("colr") - 4;
    if (colour >= 0 && colour < file.indexOf("mdat"))
        coded.colour = file.mid(colour, qFromBigEndian<quint32>(file.constData() + colour));
    // The encoder writes the one picture's data alone in the last box.
    for (qsizetype at = 0; at + 8 <= file.size();) {
        const quint32 size = qFromBigEndian<quint32>(file.constData() + at);
        if (file.mid(at + 4, 4) == "mdat")
            coded.data = file.mid(at + 8, size - 8);
        at += size;
    }
    if (coded.configuration.size() < 12 || coded.data.isEmpty())
        qFatal("The encoder wrote a tile in boxes this test does not know");
    return coded;
}

QByteArray number(quint64 value, int size)
{
    QByteArray bytes;
    for (int i = size - 1; i >= 0; --i)
        bytes += char((value >> (8 * i)) & 0xFF);
    return bytes;
}

QByteArray box(const char* type, const QByteArray& contents)
{
    return number(quint32(contents.size() + 8), 4) + type + contents;
}

// Tiles coded apart, row by row, which a grid item puts together and cuts to its size at the
// right and bottom.
struct Tiles {
    QSize size;
    QSize tileSize;
    // The tiles' codings, and which of them each place of the grid shows.
    QList<CodedTile> codings;
    QList<int> places;

    int columns() const { return (size.width() + tileSize.width() - 1) / tileSize.width(); }
    int rows() const { return (size.height() + tileSize.height() - 1) / tileSize.height(); }
};

// A picture as phones store one: a grid of hidden tiles.
struct Grid : Tiles {
    // Quarter turns anticlockwise that make it upright.
    int turns = 0;
    // A colour information box of the grid's own.
    QByteArray colour;
    // A crop box of the grid's own, before its turn as writers put it, or after.
    QByteArray crop;
    bool cropAfterTurn = false;
    // Its alpha, a grid of its own tiles, when it has any, and whether that is cropped and turned
    // as the grid is, as libheif writes a picture's alpha.
    Tiles alpha;
    bool alphaAsGrid = true;
    // An unused box at the end, as large as a phone's coded picture would be.
    qint64 padding = 0;
    // A property every tile must be understood by.
    QByteArray tileNeeds;
};

// The metadata of a file of grids as it is written, item by item: the grids' descriptions in the
// item data, the tiles' data after the metadata.
struct GridWriter {
    QByteArray container;
    quint32 properties = 0;
    QByteArray associations;
    QByteArray infos;
    quint32 items = 0;
    QByteArray references;
    QByteArray descriptions;
    QByteArray coded;
    // Each item's location: in the item data or the tiles' data, its offset and length.
    QList<std::tuple<bool, quint32, quint32>> locations;

    quint32 property(const QByteArray& box)
    {
        container += box;
        return ++properties;
    }

    // An item of the type with the properties given (essential ones with 0x80), its data in the
    // item data or after the metadata.
    quint32 item(const QByteArray& type, bool hidden, const QList<quint32>& itsProperties,
        const QByteArray& data, bool inItemData)
    {
        const quint32 id = ++items;
        associations += number(id, 2) + number(quint32(itsProperties.size()), 1);
        for (const quint32 property : itsProperties)
            associations += number(property, 1);
        // Hidden: no picture of its own.
        infos += box(
            "infe", number(0x02000000 | (hidden ? 1 : 0), 4) + number(id, 2) + number(0, 2) + type + '\0');
        QByteArray& into = inItemData ? descriptions : coded;
        locations.append({ inItemData, quint32(into.size()), quint32(data.size()) });
        into += data;
        return id;
    }

    // A grid of the tiles, its own properties after its size; its tiles follow it, each with the
    // essential property given, if any.
    quint32 grid(const Tiles& tiles, const QList<quint32>& ownProperties, bool hidden,
        const QByteArray& tileNeeds = {})
    {
        const QByteArray description = number(0, 2) + number(quint32(tiles.rows() - 1), 1)
            + number(quint32(tiles.columns() - 1), 1) + number(quint32(tiles.size.width()), 2)
            + number(quint32(tiles.size.height()), 2);
        const quint32 size = property(box("ispe",
            number(0, 4) + number(quint32(tiles.size.width()), 4) + number(quint32(tiles.size.height()), 4)));
        const quint32 id = item("grid", hidden, QList<quint32> { size } + ownProperties, description, true);
        QList<quint32> configurations;
        QList<quint32> colours;
        for (const CodedTile& coding : tiles.codings) {
            configurations.append(property(coding.configuration));
            colours.append(coding.colour.isEmpty() ? 0 : property(coding.colour));
        }
        const quint32 tileSize = property(box("ispe",
            number(0, 4) + number(quint32(tiles.tileSize.width()), 4)
                + number(quint32(tiles.tileSize.height()), 4)));
        const quint32 needs = tileNeeds.isEmpty() ? 0 : property(tileNeeds);
        QByteArray tileItems;
        // Each tile's data of its own, as a phone writes them, however alike.
        for (const int place : tiles.places) {
            QList<quint32> itsProperties { 0x80 | configurations[place], tileSize };
            if (colours[place])
                itsProperties.append(colours[place]);
            if (needs)
                itsProperties.append(0x80 | needs);
            tileItems += number(
                item(tiles.codings[place].type, true, itsProperties, tiles.codings[place].data, false), 2);
        }
        references += box("dimg", number(id, 2) + number(quint32(tiles.places.size()), 2) + tileItems);
        return id;
    }

    QByteArray file(const QByteArray& brand) const
    {
        const QByteArray fileType = box("ftyp", brand + number(0, 4) + "mif1" + brand);
        // The data's offsets are known once the metadata's size is, which they do not change.
        const auto meta = [&](quint32 dataStart) {
            QByteArray places = number(0x01000000, 4) + number(0x44, 1) + number(0, 1) + number(items, 2);
            for (quint32 id = 1; id <= items; ++id) {
                const auto& [inItemData, offset, length] = locations[qsizetype(id - 1)];
                places += number(id, 2) + number(inItemData ? 1 : 0, 2) + number(0, 2) + number(1, 2)
                    + number((inItemData ? 0 : dataStart) + offset, 4) + number(length, 4);
            }
            return box("meta",
                number(0, 4) + box("hdlr", number(0, 8) + "pict" + QByteArray(13, '\0'))
                    + box("pitm", number(0, 4) + number(1, 2))
                    + box("iinf", number(0, 4) + number(items, 2) + infos)
                    + box("iref", number(0, 4) + references)
                    + box("iprp",
                        box("ipco", container) + box("ipma", number(0, 4) + number(items, 4) + associations))
                    + box("idat", descriptions) + box("iloc", places));
        };
        const quint32 dataStart = quint32(fileType.size() + meta(0).size() + 8);
        return fileType + meta(dataStart) + box("mdat", coded);
    }
};

QByteArray gridFile(const Grid& grid)
{
    GridWriter writer;
    // The grid's crop, turn and colours, in that order.
    QList<quint32> properties;
    if (!grid.crop.isEmpty())
        properties.append(0x80 | writer.property(grid.crop));
    if (grid.turns)
        properties.insert(grid.cropAfterTurn ? 0 : properties.size(),
            0x80 | writer.property(box("irot", number(quint32(grid.turns), 1))));
    if (!grid.colour.isEmpty())
        properties.append(writer.property(grid.colour));
    const quint32 picture = writer.grid(grid, properties, false, grid.tileNeeds);
    if (!grid.alpha.places.isEmpty()) {
        const quint32 alphaType = writer.property(
            box("auxC", number(0, 4) + "urn:mpeg:mpegB:cicp:systems:auxiliary:alpha" + '\0'));
        const quint32 alpha = writer.grid(
            grid.alpha, (grid.alphaAsGrid ? properties : QList<quint32>()) + QList { alphaType }, true);
        writer.references += box("auxl", number(alpha, 2) + number(1, 2) + number(picture, 2));
    }
    QByteArray file = writer.file(grid.codings.first().type == "av01" ? "avif" : "heic");
    if (grid.padding > 0)
        file += box("free", QByteArray(qsizetype(grid.padding), '\0'));
    return file;
}

// The picture in tiles coded apart, its edges' tiles padded in magenta, which the grid cuts off.
Tiles tilesOf(const QImage& picture, const QSize& tileSize, const Encoding& encoding)
{
    Tiles tiles;
    tiles.size = picture.size();
    tiles.tileSize = tileSize;
    for (int row = 0; row < tiles.rows(); ++row) {
        for (int column = 0; column < tiles.columns(); ++column) {
            QImage tile(tileSize, QImage::Format_RGB32);
            tile.fill(Qt::magenta);
            QPainter(&tile).drawImage(QPoint(0, 0),
                picture.copy(QRect(QPoint(column * tileSize.width(), row * tileSize.height()), tileSize)
                                 .intersected(picture.rect())));
            tiles.places.append(int(tiles.codings.size()));
            tiles.codings.append(codedTile(tile, encoding));
        }
    }
    return tiles;
}

Grid gridOf(const QImage& picture, const QSize& tileSize, int turns,
    heif_compression_format format = heif_compression_HEVC, const Encoding& coding = Encoding())
{
    Encoding encoding = coding;
    encoding.format = format;
    Grid grid;
    static_cast<Tiles&>(grid) = tilesOf(picture, tileSize, encoding);
    grid.turns = turns;
    return grid;
}

// The grid with an alpha of its own, in tiles of the given size: clear at the left, half so in a
// band, opaque at the right.
Grid withAlpha(Grid grid, const QSize& tileSize)
{
    QImage alpha(grid.size, QImage::Format_Grayscale8);
    alpha.fill(255);
    QPainter painter(&alpha);
    painter.fillRect(QRect(0, 0, grid.size.width() / 3, grid.size.height()), QColor(0, 0, 0));
    painter.fillRect(QRect(grid.size.width() / 3, 0, grid.size.width() / 3, grid.size.height() / 2),
        QColor(128, 128, 128));
    painter.end();
    Encoding encoding(grid.codings.first().type == "av01" ? heif_compression_AV1 : heif_compression_HEVC);
    encoding.grey = true;
    grid.alpha = tilesOf(alpha, tileSize, encoding);
    return grid;
}

// Quarters of a large picture from four tiles of one colour each, the tiles' coding reused.
Grid largeGrid(const QSize& size)
{
    Grid grid;
    grid.size = size;
    grid.tileSize = QSize(512, 512);
    for (const QColor& colour : { QColor(Qt::red), QColor(Qt::green), QColor(Qt::blue), QColor(Qt::white) }) {
        QImage tile(grid.tileSize, QImage::Format_RGB32);
        tile.fill(colour);
        grid.codings.append(codedTile(tile));
    }
    for (int row = 0; row < grid.rows(); ++row) {
        for (int column = 0; column < grid.columns(); ++column) {
            const QRgb colour = quarterAt(
                column * 512 + 256, row * 512 + 256, QSize(grid.columns() * 512, grid.rows() * 512));
            grid.places.append(colour == qRgb(255, 0, 0) ? 0
                    : colour == qRgb(0, 255, 0)          ? 1
                    : colour == qRgb(0, 0, 255)          ? 2
                                                         : 3);
        }
    }
    return grid;
}

// The mean difference of two pictures of one size, a level a channel: of their colours alone, or
// premultiplied by their alpha and with it.
double meanDifference(const QImage& first, const QImage& second, bool withAlpha = false)
{
    const QImage::Format format = withAlpha ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32;
    const QImage a = first.convertToFormat(format);
    const QImage b = second.convertToFormat(format);
    qint64 sum = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            sum += qAbs(qRed(p) - qRed(q)) + qAbs(qGreen(p) - qGreen(q)) + qAbs(qBlue(p) - qBlue(q))
                + (withAlpha ? qAbs(qAlpha(p) - qAlpha(q)) : 0);
        }
    }
    return double(sum) / ((withAlpha ? 4.0 : 3.0) * a.width() * a.height());
}

// The colour matrix a file's main picture names, as libheif reads it (-1 for none), and whether
// it decodes to grey alone.
std::pair<int, bool> codingOf(const QByteArray& file)
{
    const LibheifPrimary primary(file);
    heif_image_handle* handle = primary.handle;
    heif_color_profile_nclx* nclx = nullptr;
    int matrix = -1;
    if (heif_image_handle_get_nclx_color_profile(handle, &nclx).code == heif_error_Ok)
        matrix = int(nclx->matrix_coefficients);
    heif_nclx_color_profile_free(nclx);
    heif_image* image = nullptr;
    check(heif_decode_image(handle, &image, heif_colorspace_undefined, heif_chroma_undefined, nullptr));
    const bool grey = heif_image_get_colorspace(image) == heif_colorspace_monochrome;
    heif_image_release(image);
    return { matrix, grey };
}

// A file of the one coded picture as its main item, with more properties of its own after its
// size, essential or not: a crop, say.
QByteArray pieceFile(
    const CodedTile& coded, const QSize& size, const QList<QByteArray>& extra, bool essential = true)
{
    QByteArray container = coded.configuration
        + box("ispe", number(0, 4) + number(quint32(size.width()), 4) + number(quint32(size.height()), 4))
        + coded.colour;
    const int properties = 2 + (coded.colour.isEmpty() ? 0 : 1);
    QByteArray indices
        = number(0x81, 1) + number(2, 1) + (coded.colour.isEmpty() ? QByteArray() : number(3, 1));
    for (qsizetype i = 0; i < extra.size(); ++i) {
        container += extra[i];
        indices += number((essential ? 0x80 : 0) | quint32(properties + 1 + i), 1);
    }
    const QByteArray fileType = box("ftyp",
        (coded.type == "av01" ? "avif" : "heic") + number(0, 4) + "mif1"
            + (coded.type == "av01" ? "avif" : "heic"));
    const auto meta = [&](quint32 dataStart) {
        return box("meta",
            number(0, 4) + box("hdlr", number(0, 8) + "pict" + QByteArray(13, '\0'))
                + box("pitm", number(0, 4) + number(1, 2))
                + box("iinf",
                    number(0, 4) + number(1, 2)
                        + box(
                            "infe", number(0x02000000, 4) + number(1, 2) + number(0, 2) + coded.type + '\0'))
                + box("iprp",
                    box("ipco", container)
                        + box("ipma",
                            number(0, 4) + number(1, 4) + number(1, 2) + number(quint32(indices.size()), 1)
                                + indices))
                + box("iloc",
                    number(0, 4) + number(0x44, 1) + number(0, 1) + number(1, 2) + number(1, 2) + number(0, 2)
                        + number(1, 2) + number(dataStart, 4) + number(quint32(coded.data.size()), 4)));
    };
    const quint32 dataStart = quint32(fileType.size() + meta(0).size() + 8);
    return fileType + meta(dataStart) + box("mdat", coded.data);
}

// An overlay of coded pictures on a canvas of the given size, each at its place, the first
// undermost; the canvas is grey where none covers it.
struct Layer {
    CodedTile coded;
    QSize size;
    QPoint place;
};

QByteArray overlayFile(const QSize& canvas, const QList<Layer>& layers)
{
    const auto count = quint32(layers.size());
    QByteArray container = box(
        "ispe", number(0, 4) + number(quint32(canvas.width()), 4) + number(quint32(canvas.height()), 4));
    QByteArray associations = number(count + 1, 4) + number(1, 2) + number(1, 1) + number(1, 1);
    QByteArray infos = box("infe", number(0x02000000, 4) + number(1, 2) + number(0, 2) + "iovl" + '\0');
    QByteArray references = number(1, 2) + number(count, 2);
    // Its version and flags, the canvas's grey, its size, and each layer's place.
    QByteArray description = number(0, 1) + number(0, 1) + number(0x8000, 2) + number(0x8000, 2)
        + number(0x8000, 2) + number(0xFFFF, 2) + number(quint32(canvas.width()), 2)
        + number(quint32(canvas.height()), 2);
    QByteArray coded;
    QList<quint32> offsets;
    for (quint32 i = 0; i < count; ++i) {
        const Layer& layer = layers[qsizetype(i)];
        const quint32 item = i + 2;
        const quint32 first = quint32(2 * i + 2);
        container += layer.coded.configuration;
        container += box("ispe",
            number(0, 4) + number(quint32(layer.size.width()), 4) + number(quint32(layer.size.height()), 4));
        associations += number(item, 2) + number(2, 1) + number(0x80 | first, 1) + number(first + 1, 1);
        infos
            += box("infe", number(0x02000001, 4) + number(item, 2) + number(0, 2) + layer.coded.type + '\0');
        references += number(item, 2);
        description += number(quint32(quint16(qint16(layer.place.x()))), 2)
            + number(quint32(quint16(qint16(layer.place.y()))), 2);
        offsets.append(quint32(coded.size()));
        coded += layer.coded.data;
    }
    const QByteArray fileType = box("ftyp", QByteArray("heic") + number(0, 4) + "mif1heic");
    const auto meta = [&](quint32 dataStart) {
        QByteArray locations = number(0x01000000, 4) + number(0x44, 1) + number(0, 1) + number(count + 1, 2);
        locations += number(1, 2) + number(1, 2) + number(0, 2) + number(1, 2) + number(0, 4)
            + number(quint32(description.size()), 4);
        for (quint32 i = 0; i < count; ++i)
            locations += number(i + 2, 2) + number(0, 2) + number(0, 2) + number(1, 2)
                + number(dataStart + offsets[qsizetype(i)], 4)
                + number(quint32(layers[qsizetype(i)].coded.data.size()), 4);
        return box("meta",
            number(0, 4) + box("hdlr", number(0, 8) + "pict" + QByteArray(13, '\0'))
                + box("pitm", number(0, 4) + number(1, 2))
                + box("iinf", number(0, 4) + number(count + 1, 2) + infos)
                + box("iref", number(0, 4) + box("dimg", references))
                + box("iprp", box("ipco", container) + box("ipma", number(0, 4) + associations))
                + box("idat", description) + box("iloc", locations));
    };
    const quint32 dataStart = quint32(fileType.size() + meta(0).size() + 8);
    return fileType + meta(dataStart) + box("mdat", coded);
}

// A clean aperture box that crops a picture of the given size to the rectangle.
QByteArray cropBox(const QSize& whole, const QRect& crop)
{
    // Fractions of a denominator of 2: the crop's centre from the picture's.
    const auto fraction = [](qint64 numerator, quint32 denominator) -> QByteArray {
        return number(quint32(qint32(numerator)), 4) + number(denominator, 4);
    };
    QByteArray contents = fraction(crop.width(), 1);
    contents += fraction(crop.height(), 1);
    contents += fraction(2 * crop.x() + crop.width() - whole.width(), 2);
    contents += fraction(2 * crop.y() + crop.height() - whole.height(), 2);
    return box("clap", contents);
}

// Several pictures in one file, each coded alone; the main one given.
QByteArray layeredFile(const QList<QImage>& pictures, int primary)
{
    heif_context* context = heif_context_alloc();
    heif_encoder* encoder = nullptr;
    check(heif_context_get_encoder_for_format(context, heif_compression_HEVC, &encoder));
    check(heif_encoder_set_lossy_quality(encoder, 90));
    for (qsizetype i = 0; i < pictures.size(); ++i) {
        heif_image* image = heifImageOf(pictures[i], false);
        heif_image_handle* handle = nullptr;
        check(heif_context_encode_image(context, image, encoder, nullptr, &handle));
        if (i == primary)
            check(heif_context_set_primary_image(context, handle));
        heif_image_handle_release(handle);
        heif_image_release(image);
    }
    heif_encoder_release(encoder);
    return fileOf(context);
}

// The standard-range picture's light, sRGB white at BT.2408's reference white of 203 cd/m², in
// BT.2020's primaries, coded by the PQ curve of SMPTE ST 2084 or BT.2100's HLG for a display of
// 1,000 cd/m².
TenBitPicture highDynamicRangeOf(const QImage& grade, bool hlg)
{
    const QColorSpace bt2020(QPointF(0.3127, 0.3290), QPointF(0.708, 0.292), QPointF(0.170, 0.797),
        QPointF(0.131, 0.046), QColorSpace::TransferFunction::Linear);
    // 16 bits a channel, so that the linear light keeps its shadows.
    QImage linear = grade.convertToFormat(QImage::Format_RGBX64);
    linear.setColorSpace(QColorSpace::SRgb);
    linear.convertToColorSpace(bt2020);
    TenBitPicture picture { grade.size(), {} };
    const auto pq = [](double nits) {
        const double y = std::pow(std::clamp(nits / 10000, 0.0, 1.0), 2610.0 / 16384);
        return std::pow((3424.0 / 4096 + 2413.0 / 128 * y) / (1 + 2392.0 / 128 * y), 2523.0 / 32);
    };
    const auto hlgOf = [](double scene) {
        constexpr double a = 0.17883277;
        constexpr double b = 0.28466892;
        constexpr double c = 0.55991073;
        return scene <= 1.0 / 12 ? std::sqrt(3 * scene) : a * std::log(12 * scene - b) + c;
    };
    for (int y = 0; y < linear.height(); ++y) {
        for (int x = 0; x < linear.width(); ++x) {
            const QRgba64 light = reinterpret_cast<const QRgba64*>(linear.constScanLine(y))[x];
            const std::array<double, 3> display { light.red() / 65535.0 * 203, light.green() / 65535.0 * 203,
                light.blue() / 65535.0 * 203 };
            // HLG's display light back to the scene's: BT.2100's OOTF undone, system gamma 1.2.
            const double luminance
                = std::max(0.2627 * display[0] + 0.6780 * display[1] + 0.0593 * display[2], 1e-3) / 1000;
            std::array<quint16, 3> coded {};
            for (size_t c = 0; c < 3; ++c) {
                const double value
                    = hlg ? hlgOf(display[c] / 1000 * std::pow(luminance, 1 / 1.2 - 1)) : pq(display[c]);
                coded[c] = quint16(std::lround(std::clamp(value, 0.0, 1.0) * 1023));
            }
            picture.second.push_back(coded);
        }
    }
    return picture;
}

} // namespace

class TestHeifPictures : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QVERIFY(m_folder.isValid()); }

    void showsPicturesUpright_data()
    {
        QTest::addColumn<QString>("file");
        const QList<std::pair<const char*, heif_compression_format>> formats {
            { "HEIC", heif_compression_HEVC }, { "AVIF", heif_compression_AV1 }
        };
        const QList<std::pair<int, heif_orientation>> orientations { { 1, heif_orientation_normal },
            { 2, heif_orientation_flip_horizontally }, { 3, heif_orientation_rotate_180 },
            { 6, heif_orientation_rotate_90_cw }, { 8, heif_orientation_rotate_270_cw } };
        const QImage upright = quarters(QSize(160, 120));
        for (const auto& [name, format] : formats) {
            for (const auto& [number, orientation] : orientations) {
                const QByteArray bytes
                    = heifEncoded(turnedBack(upright, orientation), Encoding(format, orientation));
                // libheif's own decoding shows the file upright: the file is as meant.
                compareQuartersUpright(decodedByLibheif(bytes));
                const QString file = path(QStringLiteral("%1-%2.heif").arg(QLatin1String(name)).arg(number));
                writeBytes(file, bytes);
                QTest::addRow("%s, orientation %d", name, number) << file;
            }
        }
        // An odd size, which the encoder crops from a grid of one tile.
        const QByteArray odd
            = heifEncoded(turnedBack(quarters(QSize(161, 121)), heif_orientation_rotate_90_cw),
                Encoding(heif_compression_HEVC, heif_orientation_rotate_90_cw));
        writeBytes(path("odd.heic"), odd);
        QTest::addRow("HEIC of an odd size, orientation 6") << path("odd.heic");
        // Phones' grids, the right and bottom tiles cut: stored as it is, and turned back.
        for (const int turns : { 0, 1 }) {
            const QImage stored = turns ? quarters(QSize(150, 100)).transformed(QTransform().rotate(90))
                                        : quarters(QSize(150, 100));
            const QByteArray bytes = gridFile(gridOf(stored, QSize(64, 64), turns));
            compareQuartersUpright(decodedByLibheif(bytes));
            const QString file = path(QStringLiteral("grid-%1.heic").arg(turns));
            writeBytes(file, bytes);
            QTest::addRow("HEIC grid of %d x %d tiles, %d quarter turns", turns ? 2 : 3, turns ? 3 : 2, turns)
                << file;
        }
    }

    // Put together, cut and turned as the library itself shows it, the tiles' padding nowhere.
    void showsGridsAsTheirLibraryDoes_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("alpha");
        const QImage scene = scenery(QSize(300, 200));
        QTest::newRow("3 x 4 tiles of 100 x 64, the bottom ones cut")
            << gridFile(gridOf(scene, QSize(100, 64), 0)) << QSize(150, 100) << false;
        const QImage onItsSide = scene.transformed(QTransform().rotate(-90));
        QTest::newRow("5 x 4 tiles of 64, both cut, turned")
            << gridFile(gridOf(onItsSide, QSize(64, 64), 3)) << QSize(100, 150) << false;
        QTest::newRow("a grid of one tile, cut")
            << gridFile(gridOf(scene, QSize(320, 256), 0)) << QSize(150, 100) << false;
        QTest::newRow("AVIF, 3 x 2 tiles of 128, both cut")
            << gridFile(gridOf(scene, QSize(128, 128), 0, heif_compression_AV1)) << QSize(150, 100) << false;
        // Cropped across tiles, in halves of a pixel where the crop's centre is off the grid's.
        Grid cropped = gridOf(scene, QSize(64, 64), 0);
        cropped.crop = cropBox(scene.size(), QRect(70, 30, 161, 101));
        QTest::newRow("cropped") << gridFile(cropped) << QSize(161, 101) << false;
        // About its centre, to odd sides: its left edge half a pixel in, rounded down, its top
        // rounded up.
        cropped.crop = box("clap",
            number(161, 4) + number(1, 4) + number(101, 4) + number(1, 4) + number(0, 4) + number(1, 4)
                + number(0, 4) + number(1, 4));
        QTest::newRow("cropped about its centre") << gridFile(cropped) << QSize(161, 101) << false;
        Grid croppedAndTurned = gridOf(onItsSide, QSize(64, 64), 3);
        croppedAndTurned.crop = cropBox(onItsSide.size(), QRect(11, 40, 150, 201));
        QTest::newRow("cropped, then turned") << gridFile(croppedAndTurned) << QSize(150, 112) << false;
        // As turned upright, 300 x 200.
        croppedAndTurned.crop = cropBox(scene.size(), QRect(11, 40, 201, 150));
        croppedAndTurned.cropAfterTurn = true;
        QTest::newRow("turned, then cropped") << gridFile(croppedAndTurned) << QSize(150, 112) << false;
        // Alpha as a grid of tiles of another size, and in one piece.
        QTest::newRow("alpha in tiles of another size")
            << gridFile(withAlpha(gridOf(scene, QSize(64, 64), 0), QSize(96, 96))) << QSize(150, 100) << true;
        QTest::newRow("AVIF, alpha in one piece")
            << gridFile(withAlpha(gridOf(scene, QSize(128, 128), 0, heif_compression_AV1), scene.size()))
            << QSize(150, 100) << true;
        Grid everything = withAlpha(gridOf(onItsSide, QSize(64, 64), 1), QSize(128, 128));
        everything.crop = cropBox(onItsSide.size(), QRect(21, 10, 160, 250));
        QTest::newRow("alpha, cropped and turned") << gridFile(everything) << QSize(125, 80) << true;
        // Its alpha then the size of the grid uncropped: libheif shows none.
        everything.alphaAsGrid = false;
        QTest::newRow("alpha left uncropped") << gridFile(everything) << QSize(125, 80) << false;
    }

    void showsGridsAsTheirLibraryDoes()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QSize, size);
        QFETCH(bool, alpha);
        showsAsTheLibrary(bytes, size, alpha);
    }

    void showsPicturesUpright()
    {
        QFETCH(QString, file);
        QVERIFY(!loadsQuickly(file, shownSize));
        for (const QSize& size : { shownSize, QSize(60, 200) }) {
            const QImage image = loadPicture(file, size);
            QCOMPARE(image.size(), size);
            QCOMPARE(image.format(), QImage::Format_RGB32);
            compareQuartersUpright(image);
        }
    }

    // The saturated green of a phone's photograph, named in wider colours than sRGB.
    void showsPicturesInTheirColours_data()
    {
        QTest::addColumn<QString>("file");
        const QColor green(40, 180, 60);
        const QByteArray adobe = profile("colord/AdobeRGB1998.icc");
        Encoding withProfile;
        withProfile.profile = adobe;
        writeBytes(
            path("adobe.heic"), heifEncoded(flatIn(green, QColorSpace::fromIccProfile(adobe)), withProfile));
        QTest::newRow("HEIC with an Adobe RGB profile") << path("adobe.heic");
        heif_color_profile_nclx* p3 = colourInformation(12, 13, 6, true);
        for (const auto& [name, format] :
            { std::pair("p3.avif", heif_compression_AV1), std::pair("p3.heic", heif_compression_HEVC) }) {
            Encoding inP3(format);
            inP3.nclx = p3;
            writeBytes(path(name), heifEncoded(flatIn(green, QColorSpace::DisplayP3), inP3));
        }
        heif_nclx_color_profile_free(p3);
        QTest::newRow("AVIF in Display P3") << path("p3.avif");
        QTest::newRow("HEIC in Display P3") << path("p3.heic");
        // A phone names the colours on its grid, or on each tile.
        const CodedTile tile
            = codedTile(flatIn(green, QColorSpace::fromIccProfile(adobe)).scaled(64, 64), withProfile);
        if (tile.colour.isEmpty())
            qFatal("The encoder wrote no colour profile for a tile");
        Grid onGrid;
        onGrid.size = QSize(100, 100);
        onGrid.tileSize = QSize(64, 64);
        onGrid.codings = { CodedTile { tile.type, tile.configuration, tile.data, QByteArray() } };
        onGrid.places = { 0, 0, 0, 0 };
        onGrid.colour = tile.colour;
        Grid onTiles = onGrid;
        onTiles.colour.clear();
        onTiles.codings = { tile };
        writeBytes(path("grid-adobe.heic"), gridFile(onGrid));
        writeBytes(path("tiles-adobe.heic"), gridFile(onTiles));
        QTest::newRow("HEIC grid with an Adobe RGB profile") << path("grid-adobe.heic");
        QTest::newRow("HEIC grid whose tiles have an Adobe RGB profile") << path("tiles-adobe.heic");
    }

    void showsPicturesInTheirColours()
    {
        QFETCH(QString, file);
        const QColor shown = loadPicture(file, shownSize).pixelColor(160, 120);
        QVERIFY2(
            qAbs(shown.red() - 40) <= 4 && qAbs(shown.green() - 180) <= 4 && qAbs(shown.blue() - 60) <= 4,
            qPrintable(shown.name()));
    }

    // A photograph in one piece decoded by libheif takes some five times its planes: 24 megapixels
    // would take more memory than loading may add, 48 more time as well.
    void refusesFromItsBoxes_data()
    {
        QTest::addColumn<QSize>("claimed");
        QTest::newRow("12 megapixels") << QSize(4032, 3024);
        QTest::newRow("24 megapixels") << QSize(6000, 4000);
        QTest::newRow("48 megapixels") << QSize(8000, 6000);
    }

    void refusesFromItsBoxes()
    {
        QFETCH(QSize, claimed);
        writeBytes(
            path("claims.heic"), claimingSize(heifEncoded(quarters(QSize(64, 48)), Encoding()), claimed));
        try {
            loadPicture(path("claims.heic"), shownSize);
            QFAIL("The HEIC was not refused");
        } catch (const Failure& failure) {
            QVERIFY2(failure.description().startsWith(
                         QStringLiteral("The picture %1 is too large to show: %2 × %3 pixels would take ")
                             .arg(path("claims.heic"))
                             .arg(claimed.width())
                             .arg(claimed.height())),
                qPrintable(failure.description()));
        }
    }

    // Tiles are decoded a row of them at a time, whatever the grid's size: a phone's 12 and 48
    // megapixels are shown within what loading may add. Measured in a process of its own.
    void largeGridsAreShownWithinTheirMemory_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<qint64>("padding");
        QTest::addColumn<QString>("outcome");
        QTest::newRow("12 megapixels") << QSize(4032, 3024) << qint64(0) << QStringLiteral("shown");
        // Its tiles' data are few: from its file's size, the decoding would take longer than
        // reading a phone's file of that size, and it is refused from its boxes.
        QTest::newRow("48 megapixels, a small file")
            << QSize(8000, 6000) << qint64(0) << QStringLiteral("refused");
        QTest::newRow("48 megapixels, a phone's file size")
            << QSize(8000, 6000) << (qint64(12) << 20) << QStringLiteral("shown");
    }

    void largeGridsAreShownWithinTheirMemory()
    {
        QFETCH(QSize, size);
        QFETCH(qint64, padding);
        QFETCH(QString, outcome);
        Grid grid = largeGrid(size);
        grid.padding = padding;
        writeBytes(path("large.heic"), gridFile(grid));
        writeBytes(path("warm.heic"), heifEncoded(quarters(QSize(64, 48)), Encoding()));
        const Cost cost = costOf(path("large.heic"), path("warm.heic"));
        qInfo("%s", qPrintable(cost.report));
        QCOMPARE(cost.outcome, outcome);
#ifndef SORVANE_SANITIZED
        // Sanitizers keep freed memory aside.
        QVERIFY2(cost.addedKib < 64 * 1024, qPrintable(cost.report));
#endif
        if (outcome == QStringLiteral("shown") && padding == 0)
            compareQuartersUpright(loadPicture(path("large.heic"), shownSize));
        if (outcome == QStringLiteral("refused")) {
            QVERIFY(loadsQuickly(path("large.heic"), shownSize));
            QVERIFY_THROWS_EXCEPTION(Failure, loadPicture(path("large.heic"), shownSize));
        }
    }

    // Every matrix a file may name for its colour differences, and a transparent photograph, shown
    // in the numbers libheif's own RGB conversion gives them.
    void showsColoursAsTheirLibraryConvertsThem_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("alpha");
        const QList<std::pair<const char*, int>> matrices { { "BT.601", 6 }, { "BT.709", 1 },
            { "BT.2020", 9 }, { "identity", 0 } };
        const QList<std::pair<const char*, heif_compression_format>> formats {
            { "HEIC", heif_compression_HEVC }, { "AVIF", heif_compression_AV1 }
        };
        const QImage picture = scenery(QSize(96, 64));
        for (const auto& [format, compression] : formats) {
            for (const auto& [name, matrix] : matrices) {
                for (const bool fullRange : { true, false }) {
                    // The identity keeps the colours themselves, always of the full range.
                    if (matrix == 0 && !fullRange)
                        continue;
                    heif_color_profile_nclx* nclx = colourInformation(1, 13, matrix, fullRange);
                    Encoding encoding(compression);
                    encoding.nclx = nclx;
                    encoding.chroma = matrix == 0 ? "444" : "420";
                    const QByteArray bytes = heifEncoded(picture, encoding);
                    // The file names the matrix, or the row would test another.
                    if (codingOf(bytes).first != matrix)
                        qFatal("The encoder wrote matrix %d for %d", codingOf(bytes).first, matrix);
                    QTest::addRow("%s, %s, %s range", format, name, fullRange ? "full" : "limited")
                        << bytes << false;
                    // A phone's grid, its tiles naming the matrix.
                    QTest::addRow("%s grid, %s, %s range", format, name, fullRange ? "full" : "limited")
                        << gridFile(gridOf(picture, QSize(64, 64), 0, compression, encoding)) << false;
                    heif_nclx_color_profile_free(nclx);
                }
            }
            // Grey alone, which the AV1 decoder gives as it is coded, of either range.
            for (const bool fullRange : { true, false }) {
                heif_color_profile_nclx* nclx = heif_nclx_color_profile_alloc();
                nclx->full_range_flag = fullRange;
                Encoding encoding(compression);
                encoding.nclx = nclx;
                const QByteArray bytes = heifEncoded(heifGreyOf(picture), encoding);
                if (compression == heif_compression_AV1 && !codingOf(bytes).second)
                    qFatal("The AV1 encoder wrote a grey picture in colour");
                QTest::addRow("%s, grey, %s range", format, fullRange ? "full" : "limited") << bytes << false;
                heif_nclx_color_profile_free(nclx);
            }
            // Transparent at the left, half so in the middle.
            QImage transparent = picture.convertToFormat(QImage::Format_ARGB32);
            for (int y = 0; y < transparent.height(); ++y)
                for (int x = 0; x < transparent.width(); ++x)
                    transparent.setPixelColor(x, y, [&] {
                        QColor colour = transparent.pixelColor(x, y);
                        colour.setAlpha(x < 32 ? 0 : x < 64 ? 128 : 255);
                        return colour;
                    }());
            Encoding withAlpha(compression);
            withAlpha.alpha = true;
            QTest::addRow("%s with alpha", format) << heifEncoded(transparent, withAlpha) << true;
        }
    }

    void showsColoursAsTheirLibraryConvertsThem()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, alpha);
        writeBytes(path("matrix.heif"), bytes);
        const QImage expected = decodedByLibheif(bytes, alpha);
        const QImage shown = loadPicture(path("matrix.heif"), expected.size());
        QCOMPARE(shown.size(), expected.size());
        QCOMPARE(shown.hasAlphaChannel(), alpha);
        const double difference = meanDifference(shown, expected, true);
        QVERIFY2(difference < 1.5, qPrintable(QString::number(difference)));
    }

    // A one-piece photograph of a phone's 12 megapixels is shown as libheif shows it, at no more
    // memory than libheif's own converter takes for it, and the memory goes back when it is shown.
    void showsPhotographsInOnePiece_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("warmUp");
        QTest::addColumn<qint64>("mostLeftKib");
        const QImage picture = quarters(QSize(4032, 3024));
        // Without the memory given back, 38 MiB stay.
        for (const auto& [name, format] : { std::pair("one-piece.heic", heif_compression_HEVC),
                 std::pair("one-piece.avif", heif_compression_AV1) }) {
            writeBytes(path(name), heifEncoded(picture, Encoding(format)));
            // The same coding once before, so that its decoder's own pages count before the load.
            const QString warmUp = path(QStringLiteral("warm-") + QLatin1String(name));
            writeBytes(warmUp, heifEncoded(quarters(QSize(64, 48)), Encoding(format)));
            QTest::newRow(name) << path(name) << warmUp << qint64(1024);
            // After one as large, whose freed buffers glibc would otherwise have the next taken
            // from the decoder's threads' arenas: 6 MiB of them stayed after an AVIF.
            QTest::addRow("%s after another", name) << path(name) << path(name) << qint64(1024);
        }
    }

    void showsPhotographsInOnePiece()
    {
        QFETCH(QString, file);
        QFETCH(QString, warmUp);
        QFETCH(qint64, mostLeftKib);
        const Cost cost = costOf(file, warmUp);
        qInfo("%s", qPrintable(cost.report));
        QCOMPARE(cost.outcome, QStringLiteral("shown"));
#ifndef SORVANE_SANITIZED
        // Sanitizers keep freed memory aside.
        QVERIFY2(cost.residentKib < mostLeftKib, qPrintable(cost.report));
        QVERIFY2(cost.addedKib < 100 * 1024, qPrintable(cost.report));
#endif
        const QImage shown = loadPicture(file, shownSize);
        compareQuartersUpright(shown);
        const QImage expected = decodedByLibheif(fileBytes(file))
                                    .scaled(shownSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        const double difference = meanDifference(shown, expected);
        QVERIFY2(difference < 3, qPrintable(QString::number(difference)));
    }

    // The crop, turns and layers libheif applies itself, as it shows them.
    void showsFilesAsTheirLibraryDoes_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        const QImage scene = scenery(QSize(192, 128));
        for (const auto& [name, format] :
            { std::pair("HEIC", heif_compression_HEVC), std::pair("AVIF", heif_compression_AV1) }) {
            const CodedTile coded = codedTile(scene, Encoding(format));
            QTest::addRow("%s cropped to a portrait", name)
                << pieceFile(coded, scene.size(), { cropBox(scene.size(), QRect(100, 8, 60, 110)) });
            QTest::addRow("%s cropped, then turned", name) << pieceFile(coded, scene.size(),
                { cropBox(scene.size(), QRect(40, 10, 100, 90)), box("irot", number(1, 1)) });
        }
        // An overlay whose upper layer is far larger than its canvas, and hangs over its edges.
        QTest::newRow("an overlay with a layer larger than it") << overlayFile(QSize(160, 120),
            { Layer { codedTile(scenery(QSize(160, 120))), QSize(160, 120), QPoint(0, 0) },
                Layer { codedTile(quarters(QSize(480, 320))), QSize(480, 320), QPoint(-200, -150) } });
        // A small main picture beside a layer far larger than it.
        QTest::newRow("a main picture beside a larger one")
            << layeredFile({ scenery(QSize(64, 48)), quarters(QSize(480, 320)) }, 0);
        // A property of a type no reader knows, which a reader may pass over.
        QTest::newRow("a property a reader may pass over") << pieceFile(
            codedTile(scenery(QSize(64, 64))), QSize(64, 64), { box("xxxx", number(0, 4)) }, false);
    }

    void showsFilesAsTheirLibraryDoes()
    {
        QFETCH(QByteArray, bytes);
        const QSize whole = decodedByLibheif(bytes).size();
        showsAsTheLibrary(bytes, QSize(whole.width() * 3 / 4, whole.height() * 3 / 4), false);
    }

    // A high dynamic range picture looks like its standard-range grade.
    void showsHighDynamicRangeAsItsStandardGrade_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QImage>("grade");
        const QImage grade = scenery(QSize(128, 96));
        for (const bool hlg : { false, true }) {
            heif_color_profile_nclx* nclx = colourInformation(9, hlg ? 18 : 16, 9, true);
            for (const auto& [name, format] :
                { std::pair("HEIC", heif_compression_HEVC), std::pair("AVIF", heif_compression_AV1) }) {
                Encoding encoding(format);
                encoding.nclx = nclx;
                // libaom 3.6 codes 10 bits of these colours in 4:2:2 alone: for 4:2:0 and 4:4:4 it
                // stops at an assertion.
                if (format == heif_compression_AV1)
                    encoding.chroma = "422";
                QTest::addRow("%s, %s", name, hlg ? "HLG" : "PQ")
                    << heifEncoded(heifImageOf(highDynamicRangeOf(grade, hlg)), encoding) << grade;
            }
            heif_nclx_color_profile_free(nclx);
        }
    }

    void showsHighDynamicRangeAsItsStandardGrade()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QImage, grade);
        writeBytes(path("hdr.heif"), bytes);
        const QImage shown = loadPicture(path("hdr.heif"), grade.size());
        QCOMPARE(shown.size(), grade.size());
        const double difference = meanDifference(shown, grade);
        QVERIFY2(difference <= 16, qPrintable(QString::number(difference)));
    }

    void refusesDamagedFiles_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        const QByteArray whole = heifEncoded(quarters(QSize(64, 48)), Encoding());
        QTest::newRow("cut off in its picture data") << whole.left(whole.size() - 100);
        QTest::newRow("cut off in its boxes") << whole.left(whole.indexOf("ispe"));
        QTest::newRow("claims a smaller picture") << claimingSize(whole, QSize(32, 24));
        QTest::newRow("claims a larger picture") << claimingSize(whole, QSize(640, 480));
        QByteArray noPicture = whole;
        noPicture.replace(noPicture.indexOf("hvcC"), 4, "xxxx");
        QTest::newRow("no decoder configuration") << noPicture;
        const QByteArray grid = gridFile(gridOf(quarters(QSize(150, 100)), QSize(64, 64), 0));
        QTest::newRow("grid cut off in its tiles' data") << grid.left(grid.size() - 100);
        // Its description's rows less one, after its version and flags.
        QByteArray fewerRows = grid;
        fewerRows[fewerRows.indexOf("idat") + 6] = 0;
        QTest::newRow("grid of fewer tiles than it names") << fewerRows;
        QTest::newRow("grid whose boxes disagree on its size") << claimingSize(grid, QSize(300, 200));
        QByteArray sharedData = grid;
        const qsizetype locations = sharedData.indexOf("iloc") + 4 + 8;
        // Every tile's data as the first tile's, past the grid's own description.
        for (int tile = 1; tile <= 6; ++tile)
            std::memcpy(sharedData.data() + locations + 16 * tile + 8,
                sharedData.constData() + locations + 16 + 8, 8);
        QTest::newRow("grid whose tiles share their data") << sharedData;
        // After the grid's own number and the count, the first tile's number given twice.
        QByteArray sameTile = grid;
        const qsizetype references = sameTile.indexOf("dimg") + 4 + 4;
        std::memcpy(sameTile.data() + references + 2, sameTile.constData() + references, 2);
        QTest::newRow("grid showing one tile twice") << sameTile;
        // What libheif cannot decode it may give as a wholly transparent picture.
        QImage nothing(QSize(96, 64), QImage::Format_ARGB32);
        nothing.fill(Qt::transparent);
        Encoding withAlpha;
        withAlpha.alpha = true;
        QTest::newRow("wholly transparent") << heifEncoded(nothing, withAlpha);
        // libheif 1.15 decodes what it may not: a property of a type no reader knows, marked as
        // one a reader must understand.
        for (const auto& [name, format] :
            { std::pair("HEIC", heif_compression_HEVC), std::pair("AVIF", heif_compression_AV1) }) {
            // Of a size its coding needs no crop for.
            const CodedTile coded = codedTile(quarters(QSize(64, 64)), Encoding(format));
            QTest::addRow("%s needing a property no reader knows", name)
                << pieceFile(coded, QSize(64, 64), { box("xxxx", number(0, 4)) });
        }
        Grid tileNeedsMore = gridOf(quarters(QSize(150, 100)), QSize(64, 64), 0);
        tileNeedsMore.tileNeeds = box("xxxx", number(0, 4));
        QTest::newRow("grid whose tiles need a property no reader knows") << gridFile(tileNeedsMore);
    }

    void refusesDamagedFiles()
    {
        QFETCH(QByteArray, bytes);
        writeBytes(path("damaged.heic"), bytes);
        QVERIFY_THROWS_EXCEPTION(Failure, loadPicture(path("damaged.heic"), shownSize));
    }

    // However small, it comes later, from a worker thread, with the loading's signal.
    void loadsInTheBackground()
    {
        writeBytes(path("small.avif"), heifEncoded(quarters(QSize(64, 48)), Encoding(heif_compression_AV1)));
        PictureLoading loading;
        QSignalSpy loaded(&loading, &PictureLoading::loaded);
        loading.start(path("small.avif"), shownSize);
        QCOMPARE(loaded.count(), 0);
        QVERIFY(loaded.wait());
        compareQuartersUpright(loaded.first().first().value<QImage>());
    }

private:
    // The file, loaded at the size, looks as libheif's own picture of it shrunk to that size.
    void showsAsTheLibrary(const QByteArray& bytes, const QSize& size, bool alpha)
    {
        writeBytes(path("library.heif"), bytes);
        QImage shown;
        try {
            shown = loadPicture(path("library.heif"), size);
        } catch (const Failure& failure) {
            QFAIL(qPrintable(failure.description()));
        }
        const QImage expected
            = decodedByLibheif(bytes, alpha).scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        QCOMPARE(shown.size(), expected.size());
        QCOMPARE(shown.hasAlphaChannel(), alpha);
        const double difference = meanDifference(shown, expected, alpha);
        QVERIFY2(difference < 3, qPrintable(QString::number(difference)));
    }

    QString path(QAnyStringView name) const
    {
        return m_folder.filePath(name.toString());
    }

    QTemporaryDir m_folder;
};

QTEST_GUILESS_MAIN(TestHeifPictures)
#include "tst_heifpictures.moc"
