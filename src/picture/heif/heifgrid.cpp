#include "picture/heif/heifgrid.h"

#include "core/failure.h"
#include "picture/areashrinker.h"
#include "picture/heif/heifdecoding.h"

#include <algorithm>
#include <array>

namespace HeifReading {

namespace {

// Where the tiles' data are: the file's bytes, its item data and its properties.
struct Source {
    const uchar* data;
    qint64 length;
    const HeifLayout& layout;
};

// Whether any two of the tiles' data overlap: each tile is coded apart, and a file whose tiles
// all point at the same data would have its decoder work on far more than the file holds.
bool tilesShareData(const HeifLayout& layout)
{
    std::vector<std::pair<qint64, qint64>> extents;
    for (const HeifTiling* tiling : { &layout.tiling, &layout.alpha })
        for (const HeifItem& tile : tiling->tiles)
            for (const HeifItem::Extent& extent : tile.extents)
                // Offsets and lengths are below 2^60; the item data's come before the file's.
                extents.push_back({ extent.offset - (tile.inItemData ? qint64(1) << 61 : 0),
                    extent.length < 0 ? qint64(1) << 60 : extent.length });
    std::sort(extents.begin(), extents.end());
    for (size_t i = 1; i < extents.size(); ++i)
        if (extents[i].first - extents[i - 1].first < extents[i - 1].second)
            return true;
    return false;
}

// The tiles of one tiling between two columns of the picture, decoded a row of them at a time
// as the picture's rows reach them.
class TileBand {
public:
    // The colours' curve is the grid's colour information's, else the first tile's.
    TileBand(const HeifTiling& tiling, const Source& source, Wanted wanted, const QRect& shown,
        const heif_color_profile_nclx* gridNclx)
        : m_tiling(tiling)
        , m_source(source)
        , m_wanted(wanted)
        , m_firstColumn(shown.left() / tiling.tileSize.width())
        , m_lastColumn(shown.right() / tiling.tileSize.width())
        , m_gridNclx(gridNclx)
    {
    }

    // Decodes the row of tiles that holds the picture's row y, when it is not the one held.
    void reach(int y, const std::atomic_bool* cancelled)
    {
        const int tileRow = y / m_tiling.tileSize.height();
        if (tileRow == m_row)
            return;
        m_tiles.clear();
        m_row = tileRow;
        for (int column = m_firstColumn; column <= m_lastColumn; ++column) {
            abandonIfCancelled(cancelled);
            m_tiles.push_back(decodeTile(m_tiling.tiles[qsizetype(tileRow) * m_tiling.columns + column]));
        }
    }

    // The colours of the picture's pixel (x, y), or its level of grey, in the row of tiles held.
    QRgba64 pixel(int x, int y) const { return tileAt(x).pixel(*m_toneMapping, x % width(), y - top()); }
    float level(int x, int y) const { return tileAt(x).planes[0].at(x % width(), y - top()); }

private:
    int width() const { return m_tiling.tileSize.width(); }
    int top() const { return m_row * m_tiling.tileSize.height(); }
    const Decoded& tileAt(int x) const { return m_tiles[size_t(x / width() - m_firstColumn)]; }

    Decoded decodeTile(const HeifItem& tile)
    {
        const HeifLayout& layout = m_source.layout;
        const QByteArray file
            = heifFileOf(tile, m_source.data, m_source.length, layout.itemData, layout.properties);
        if (file.isEmpty())
            throw Failure(QStringLiteral("its tiles' data lie outside the file"));
        const QSize tileSize = m_tiling.tileSize;
        const Owned<heif_context> context = contextOf(reinterpret_cast<const uchar*>(file.constData()),
            file.size(), std::max(tileSize.width(), tileSize.height()));
        const Owned<heif_image_handle> handle = primaryOf(context.get(), "a tile is damaged");
        Decoded decoded = decode(handle.get(), tileSize, m_wanted);
        if (decoded.size != tileSize)
            throw Failure(QStringLiteral("its tiles are not the size their boxes give"));
        // A tile's own alpha is not the grid's, which is a picture of its own.
        decoded.alpha.reset();
        // Every tile in the planes of the first.
        const std::array<int, 2> coding { int(decoded.planes.size()), decoded.planes[0].bits };
        if (!m_toneMapping) {
            m_firstCoding = coding;
            const Owned<heif_color_profile_nclx> nclx
                = m_gridNclx ? nullptr : nclxOf(decoded.image.get(), handle.get());
            m_toneMapping = toneMappingOf(decoded.image.get(), m_gridNclx ? m_gridNclx : nclx.get());
        } else if (coding != m_firstCoding) {
            throw Failure(QStringLiteral("its tiles are coded in different ways"));
        }
        return decoded;
    }

    const HeifTiling& m_tiling;
    const Source& m_source;
    const Wanted m_wanted;
    const int m_firstColumn;
    const int m_lastColumn;
    const heif_color_profile_nclx* m_gridNclx;
    int m_row = -1;
    std::vector<Decoded> m_tiles;
    std::array<int, 2> m_firstCoding {};
    std::optional<ToneMapping> m_toneMapping;
};

} // namespace

void checkGrid(const HeifLayout& layout)
{
    if (layout.tiling.tiles.isEmpty())
        throw Failure(QStringLiteral("its grid of tiles is damaged"));
    if (layout.hasAlpha && layout.alpha.tiles.isEmpty())
        throw Failure(QStringLiteral("its alpha is damaged"));
    if (layout.crop.isEmpty())
        throw Failure(QStringLiteral("its crop box is damaged"));
    if (tilesShareData(layout))
        throw Failure(QStringLiteral("its tiles share their data"));
}

QImage readGrid(const HeifLayout& layout, heif_image_handle* grid, const uchar* data, qint64 length,
    const QSize& size, const std::atomic_bool* cancelled)
{
    checkGrid(layout);
    const QRect shown = layout.crop;
    // libheif gives the grid the first tile's colours when it names none of its own.
    const Owned<heif_color_profile_nclx> nclx = nclxOf(nullptr, grid);
    const Source source { data, length, layout };
    TileBand colours(layout.tiling, source, Wanted::Colours, shown, nclx.get());
    std::optional<TileBand> alpha;
    if (layout.hasAlpha)
        alpha.emplace(layout.alpha, source, Wanted::Alpha, shown, nullptr);
    AreaShrinker shrinker(
        shown.size(), AreaShrinker::resultSize(shown.size(), size.isValid() ? size : shown.size()));
    std::vector<QRgba64> row(size_t(shown.width()));
    for (int y = shown.top(); y <= shown.bottom(); ++y) {
        abandonIfCancelled(cancelled);
        colours.reach(y, cancelled);
        if (alpha)
            alpha->reach(y, cancelled);
        for (int x = shown.left(); x <= shown.right(); ++x) {
            QRgba64& pixel = row[size_t(x - shown.left())];
            pixel = colours.pixel(x, y);
            if (alpha)
                pixel.setAlpha(quint16(alpha->level(x, y) * 65535.0f + 0.5f));
        }
        shrinker.addRow(y - shown.top(), row.data());
    }
    QImage shrunk = shrinker.deepResult();
    shrunk.setColorSpace(colourSpaceOf(grid, nclx.get()));
    return shrunk;
}

} // namespace HeifReading
