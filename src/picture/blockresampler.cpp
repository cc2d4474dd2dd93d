#include "picture/blockresampler.h"

#include <algorithm>

namespace {

// Block b of a colour sampled `sampling` times in `maxSampling` spans samples [8b, 8b + 8); shown
// pixel i spans [i, i + 1) × length × sampling / (maxSampling × shown) of them. Both are held in
// units of 1 / (maxSampling × shown) sample, so that every overlap is a whole number.
void cover(qint64 length, int shown, int blocks, int sampling, int maxSampling,
    std::vector<BlockResampler::Cover>& covers, std::vector<double>& weights)
{
    const qint64 pixel = length * sampling;
    const qint64 block = qint64(8) * maxSampling * shown;
    covers.assign(blocks, BlockResampler::Cover());
    weights.reserve(size_t(blocks) + size_t(shown));
    int first = 0;
    for (int b = 0; b < blocks; ++b) {
        const qint64 start = b * block;
        const qint64 end = start + block;
        while (first < shown && (first + 1) * pixel <= start)
            ++first;
        BlockResampler::Cover& c = covers[b];
        c.first = first;
        c.weights = int(weights.size());
        for (int i = first; i < shown && i * pixel < end; ++i) {
            const qint64 overlap = std::min(end, (i + 1) * pixel) - std::max(start, i * pixel);
            weights.push_back(double(overlap) / double(pixel));
            ++c.count;
        }
    }
}

} // namespace

void BlockResampler::prepare(qint64 width, qint64 height, const QSize& shown, int blocksWide, int blocksHigh,
    int h, int v, int maxH, int maxV)
{
    m_width = shown.width();
    cover(width, shown.width(), blocksWide, h, maxH, m_columns, m_columnWeights);
    cover(height, shown.height(), blocksHigh, v, maxV, m_rows, m_rowWeights);
    m_sums.assign(size_t(shown.width()) * size_t(shown.height()), 0.0);
    m_across.assign(size_t(shown.width()) * m_rowOf.size(), 0.0);
}

void BlockResampler::finish()
{
    for (size_t slot = 0; slot < m_rowOf.size(); ++slot)
        flush(slot);
}

void BlockResampler::flush(size_t slot)
{
    if (m_rowOf[slot] < 0)
        return;
    const Cover& rows = m_rows[m_rowOf[slot]];
    double* across = m_across.data() + slot * size_t(m_width);
    for (int y = 0; y < rows.count; ++y) {
        const double weight = m_rowWeights[rows.weights + y];
        double* line = m_sums.data() + qsizetype(rows.first + y) * m_width;
        for (int x = 0; x < m_width; ++x)
            line[x] += across[x] * weight;
    }
    std::fill(across, across + m_width, 0.0);
    m_rowOf[slot] = -1;
}
