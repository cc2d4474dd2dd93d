#include "picture/areashrinker.h"

#include <algorithm>
#include <cmath>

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
    const double scale = double(resultLength) / sourceLength;
    for (int i = 0; i < sourceLength; ++i) {
        const int first = int(qint64(i) * resultLength / sourceLength);
        const double start = i * scale;
        const double end = (i + 1) * scale;
        const double toFirst = std::min(end, double(first + 1)) - start;
        const bool spills = first + 1 < resultLength && end > first + 1;
        shares[size_t(i)] = { first, float(toFirst), spills ? float(end - first - 1) : 0.0f };
    }
    return shares;
}

void AreaShrinker::addRow(int y, const QRgb* pixels)
{
    std::fill(m_row.begin(), m_row.end(), 0.0f);
    for (size_t x = 0; x < m_columns.size(); ++x) {
        const QRgb pixel = pixels[x];
        const int alpha = qAlpha(pixel);
        float red = float(qRed(pixel));
        float green = float(qGreen(pixel));
        float blue = float(qBlue(pixel));
        if (alpha != 255) {
            m_alpha = true;
            const float opacity = float(alpha) / 255.0f;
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
    const Share& row = m_rows[size_t(y)];
    float* first = &m_sums[size_t(row.first) * m_row.size()];
    for (size_t i = 0; i < m_row.size(); ++i)
        first[i] += m_row[i] * row.toFirst;
    if (row.toNext > 0.0f) {
        float* next = first + m_row.size();
        for (size_t i = 0; i < m_row.size(); ++i)
            next[i] += m_row[i] * row.toNext;
    }
}

QImage AreaShrinker::result() const
{
    QImage image(m_result, m_alpha ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    if (image.isNull())
        return image;
    const auto channel = [](float value) { return std::clamp(int(std::lround(value)), 0, 255); };
    for (int y = 0; y < m_result.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        const float* sum = &m_sums[size_t(y) * m_row.size()];
        for (int x = 0; x < m_result.width(); ++x, sum += 4) {
            const int alpha = m_alpha ? channel(sum[3]) : 255;
            line[x] = qRgba(std::min(channel(sum[2]), alpha), std::min(channel(sum[1]), alpha),
                std::min(channel(sum[0]), alpha), alpha);
        }
    }
    return image;
}
