#include "picture/jpeg/blockresampler.h"

#include <algorithm>
#include <cmath>

namespace {

// Sample s of block b of a colour sampled `sampling` times in `maxSampling` spans [8b + s,
// 8b + s + 1); shown pixel i spans [i, i + 1) × length × sampling / (maxSampling × shown) of them.
// Both are held in units of 1 / (maxSampling × shown) sample, so that every overlap is a whole
// number. Frequency u is the cosine the inverse transform gives sample s, scaled so that the
// lowest is 1: its weight on a pixel is its mean over the part of the pixel the block covers.
void cover(qint64 length, int shown, int blocks, int sampling, int maxSampling, int frequencies,
    std::vector<BlockResampler::Cover>& covers, std::vector<double>& weights)
{
    const double pi = 3.14159265358979323846;
    std::vector<double> cosines(size_t(frequencies) * 8);
    for (int u = 0; u < frequencies; ++u) {
        for (int s = 0; s < 8; ++s)
            cosines[size_t(u) * 8 + s] = u == 0 ? 1.0 : std::sqrt(2.0) * std::cos((2 * s + 1) * u * pi / 16);
    }
    const qint64 pixel = length * sampling;
    const qint64 sample = qint64(maxSampling) * shown;
    const qint64 block = 8 * sample;
    covers.assign(blocks, BlockResampler::Cover());
    weights.clear();
    weights.reserve((size_t(blocks) + size_t(shown)) * size_t(frequencies));
    int first = 0;
    for (int b = 0; b < blocks; ++b) {
        const qint64 start = b * block;
        const qint64 end = start + block;
        while (first < shown && (first + 1) * pixel <= start)
            ++first;
        BlockResampler::Cover& c = covers[b];
        c.first = first;
        c.weights = int(weights.size());
        while (first + c.count < shown && (first + c.count) * pixel < end)
            ++c.count;
        weights.resize(weights.size() + size_t(c.count) * size_t(frequencies), 0.0);
        for (int i = first; i < first + c.count; ++i) {
            for (int s = 0; s < 8; ++s) {
                const qint64 overlap = std::min(start + (s + 1) * sample, (i + 1) * pixel)
                    - std::max(start + s * sample, i * pixel);
                if (overlap <= 0)
                    continue;
                const double share = double(overlap) / double(pixel);
                for (int u = 0; u < frequencies; ++u)
                    weights[size_t(c.weights) + size_t(u) * size_t(c.count) + size_t(i - first)]
                        += share * cosines[size_t(u) * 8 + s];
            }
        }
    }
}

} // namespace

void BlockResampler::prepare(qint64 width, qint64 height, const QSize& shown, int blocksWide, int blocksHigh,
    int h, int v, int maxH, int maxV, int frequencies)
{
    m_width = shown.width();
    m_frequencies = frequencies;
    cover(width, shown.width(), blocksWide, h, maxH, frequencies, m_columns, m_columnWeights);
    cover(height, shown.height(), blocksHigh, v, maxV, frequencies, m_rows, m_rowWeights);
    m_sums.assign(size_t(shown.width()) * size_t(shown.height()), 0.0);
    m_across.assign(size_t(shown.width()) * m_rowOf.size() * size_t(frequencies), 0.0);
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
    for (int v = 0; v < m_frequencies; ++v) {
        double* across = m_across.data() + (slot * size_t(m_frequencies) + size_t(v)) * size_t(m_width);
        const double* weights = m_rowWeights.data() + rows.weights + size_t(v) * size_t(rows.count);
        for (int y = 0; y < rows.count; ++y) {
            const double weight = weights[y];
            double* line = m_sums.data() + qsizetype(rows.first + y) * m_width;
            for (int x = 0; x < m_width; ++x)
                line[x] += across[x] * weight;
        }
        std::fill(across, across + m_width, 0.0);
    }
    m_rowOf[slot] = -1;
}
