/*
 * Shrinks an image by area averaging, one source row at a time. Each source pixel spreads its
 * colour over the one or two result columns and rows that it overlaps, weighted by the overlapped
 * fraction of a result pixel. The constructor works out these shares per column and per row,
 * addRow adds a row into the running sums, and result or deepResult turn the sums into 8- or
 * 16-bit pixels. Colours are summed premultiplied by alpha, so a transparent pixel adds no colour.
 */
#include "picture/areashrinker.h"

#include <algorithm>
#include <cmath>

// m_row holds one result row of four sums per pixel; m_sums holds every result pixel's four sums
// and starts at zero.
AreaShrinker::AreaShrinker(const QSize& source, const QSize& result)
    : m_result(result)
    , m_columns(sharesOf(source.width(), result.width()))
    , m_rows(sharesOf(source.height(), result.height()))
    , m_row(size_t(result.width()) * 4)
    , m_sums(size_t(result.width()) * result.height() * 4)
{
}

std::vector<AreaShrinker::Share> AreaShrinker::sharesOf(int sourceLength, int resultLength)
{
    // A source pixel spans [i, i + 1) × resultLength / sourceLength of the result, no more than
    // one result pixel, so it touches one or two.
    std::vector<Share> shares(static_cast<size_t>(sourceLength));
    // Example, 5 source pixels to 2 with scale 0.4: pixel 2 spans 0.8 to 1.2, so first is 0,
    // toFirst is 0.2 and toNext is 0.2.
    const double scale = double(resultLength) / sourceLength;
    for (int i = 0; i < sourceLength; ++i) {
        // Integer division gives the exact floor, so a pixel that starts on a boundary falls into
        // the right result pixel.
        const int first = int(qint64(i) * resultLength / sourceLength);
        const double start = i * scale;
        const double end = (i + 1) * scale;
        const double toFirst = std::min(end, double(first + 1)) - start;
        // The bound on resultLength keeps the last pixel from spilling past the end when its
        // floating end lands slightly beyond it.
        const bool spills = first + 1 < resultLength && end > first + 1;
        shares[size_t(i)] = { first, float(toFirst), spills ? float(end - first - 1) : 0.0f };
    }
    return shares;
}

namespace {

struct Channels {
    float red;
    float green;
    float blue;
    int alpha;
};

Channels channelsOf(QRgb pixel)
{
    return { float(qRed(pixel)), float(qGreen(pixel)), float(qBlue(pixel)), qAlpha(pixel) };
}

Channels channelsOf(QRgba64 pixel)
{
    return { float(pixel.red()), float(pixel.green()), float(pixel.blue()), pixel.alpha() };
}

// 65535 levels for the 8-byte QRgba64, 255 for the 4-byte QRgb.
template <typename Pixel> constexpr int levelsOf = sizeof(Pixel) == 8 ? 65535 : 255;

QRgb pixelOf(int red, int green, int blue, int alpha, QRgb)
{
    return qRgba(red, green, blue, alpha);
}

QRgba64 pixelOf(int red, int green, int blue, int alpha, QRgba64)
{
    return qRgba64(quint16(red), quint16(green), quint16(blue), quint16(alpha));
}

} // namespace

void AreaShrinker::addRow(int y, const QRgb* pixels)
{
    add(y, pixels);
}

void AreaShrinker::addRow(int y, const QRgba64* pixels)
{
    add(y, pixels);
}

template <typename Pixel> void AreaShrinker::add(int y, const Pixel* pixels)
{
    constexpr int levels = levelsOf<Pixel>;
    // Remembers the depth of the rows added, so that resultIn can rescale, for example multiplying
    // 8-bit sums by 257 for a deep result.
    m_levels = float(levels);
    // Cleared for each source row; each result column collects blue, green, red and alpha in that
    // order.
    std::fill(m_row.begin(), m_row.end(), 0.0f);
    for (size_t x = 0; x < m_columns.size(); ++x) {
        const auto [channelRed, channelGreen, channelBlue, alpha] = channelsOf(pixels[x]);
        float red = channelRed;
        float green = channelGreen;
        float blue = channelBlue;
        // Only translucent pixels are premultiplied; once any is seen, m_alpha stays set for the
        // result.
        if (alpha != levels) {
            m_alpha = true;
            const float opacity = float(alpha) / float(levels);
            red *= opacity;
            green *= opacity;
            blue *= opacity;
        }
        const Share& share = m_columns[x];
        float* sum = &m_row[size_t(share.first) * 4];
        sum[0] += blue * share.toFirst;
        sum[1] += green * share.toFirst;
        sum[2] += red * share.toFirst;
        sum[3] += float(alpha) * share.toFirst;
        if (share.toNext > 0.0f) {
            sum[4] += blue * share.toNext;
            sum[5] += green * share.toNext;
            sum[6] += red * share.toNext;
            sum[7] += float(alpha) * share.toNext;
        }
    }
    // Sums only add, so the rows may come in any order, but each row must be added exactly once.
    const Share& row = m_rows[size_t(y)];
    float* first = &m_sums[size_t(row.first) * m_row.size()];
    for (size_t i = 0; i < m_row.size(); ++i)
        first[i] += m_row[i] * row.toFirst;
    if (row.toNext > 0.0f) {
        // The next result row's sums start one whole row of floats further on.
        float* next = first + m_row.size();
        for (size_t i = 0; i < m_row.size(); ++i)
            next[i] += m_row[i] * row.toNext;
    }
}

QImage AreaShrinker::result() const
{
    return resultIn<QRgb>(QImage::Format_RGB32, QImage::Format_ARGB32_Premultiplied);
}

QImage AreaShrinker::deepResult() const
{
    return resultIn<QRgba64>(QImage::Format_RGBX64, QImage::Format_RGBA64_Premultiplied);
}

template <typename Pixel>
QImage AreaShrinker::resultIn(QImage::Format opaque, QImage::Format translucent) const
{
    // An opaque format when no translucent pixel was seen; a null image, such as from an empty
    // size, is returned as it is.
    QImage image(m_result, m_alpha ? translucent : opaque);
    if (image.isNull())
        return image;
    constexpr int levels = levelsOf<Pixel>;
    // Scales the sums from the depth they were added at to the depth written.
    const float scale = float(levels) / m_levels;
    const auto channel
        = [scale](float value) { return std::clamp(int(std::lround(value * scale)), 0, levelsOf<Pixel>); };
    for (int y = 0; y < m_result.height(); ++y) {
        auto* line = reinterpret_cast<Pixel*>(image.scanLine(y));
        const float* sum = &m_sums[size_t(y) * m_row.size()];
        for (int x = 0; x < m_result.width(); ++x, sum += 4) {
            const int alpha = m_alpha ? channel(sum[3]) : levels;
            // Colours are capped at alpha, so rounding cannot break the premultiplied rule that no
            // channel exceeds alpha.
            line[x] = pixelOf(std::min(channel(sum[2]), alpha), std::min(channel(sum[1]), alpha),
                std::min(channel(sum[0]), alpha), alpha, Pixel());
        }
    }
    return image;
}
