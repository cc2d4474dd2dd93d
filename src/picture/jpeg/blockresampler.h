#pragma once

#include <QSize>
#include <QtGlobal>

#include <array>
#include <vector>

// One colour of a picture at the size shown, built up from the coefficients of its 8 × 8 blocks:
// each of the lowest `frequencies` × `frequencies` cosines of a block weighted by its mean over
// every shown pixel under the block, so that what a block adds is what its pixels would add to an
// area shrink of the full decode. A block row is summed across first, in one of four rows of its
// own for each frequency down (an MCU spans at most four), and goes down into the picture when
// another row takes its place: a coefficient then costs one or two additions.
class BlockResampler {
public:
    // The colour spans width × height pixels of the picture, sampled h and v times in the largest
    // samplings maxH and maxV, in blocksWide × blocksHigh blocks, of which the lowest
    // `frequencies` each way are added.
    void prepare(qint64 width, qint64 height, const QSize& shown, int blocksWide, int blocksHigh, int h,
        int v, int maxH, int maxV, int frequencies = 1);

    int frequencies() const { return m_frequencies; }

    // Adds a block's level to every shown pixel under it, by the share of the pixel it covers.
    void add(int blockX, int blockY, double level) { add(blockX, blockY, 0, 0, level); }

    // Adds a coefficient of horizontal frequency u and vertical frequency v, below frequencies(),
    // as the level it gives a block's mean: an eighth of its value.
    void add(int blockX, int blockY, int u, int v, double level)
    {
        const size_t slot = size_t(blockY) % m_rowOf.size();
        if (m_rowOf[slot] != blockY) {
            flush(slot);
            m_rowOf[slot] = blockY;
        }
        const Cover& columns = m_columns[blockX];
        double* across
            = m_across.data() + (slot * size_t(m_frequencies) + size_t(v)) * size_t(m_width) + columns.first;
        const double* weights = m_columnWeights.data() + columns.weights + size_t(u) * size_t(columns.count);
        for (int x = 0; x < columns.count; ++x)
            across[x] += level * weights[x];
    }

    // Adds the lowest frequencies() × frequencies() coefficients of a block, row by row, each as
    // the level it gives the block's mean.
    void addBlock(int blockX, int blockY, const double* levels)
    {
        const size_t slot = size_t(blockY) % m_rowOf.size();
        if (m_rowOf[slot] != blockY) {
            flush(slot);
            m_rowOf[slot] = blockY;
        }
        const Cover& columns = m_columns[blockX];
        for (int v = 0; v < m_frequencies; ++v) {
            double* across = m_across.data() + (slot * size_t(m_frequencies) + size_t(v)) * size_t(m_width)
                + columns.first;
            for (int u = 0; u < m_frequencies; ++u) {
                const double level = levels[v * m_frequencies + u];
                if (level == 0)
                    continue;
                const double* weights
                    = m_columnWeights.data() + columns.weights + size_t(u) * size_t(columns.count);
                for (int x = 0; x < columns.count; ++x)
                    across[x] += level * weights[x];
            }
        }
    }

    // Brings every row summed across into the picture.
    void finish();

    double at(qsizetype pixel) const { return m_sums[pixel]; }

    // Where the blocks along one side of a colour fall among the pixels shown: block b covers
    // `count` pixels from `first`, and frequency u's mean over each of them is at
    // `weights` + u × `count` on, the lowest, the block's share of the pixel, first.
    struct Cover {
        int first = 0;
        int count = 0;
        int weights = 0;
    };

private:
    void flush(size_t slot);

    int m_width = 0;
    int m_frequencies = 1;
    std::vector<Cover> m_columns;
    std::vector<Cover> m_rows;
    std::vector<double> m_columnWeights;
    std::vector<double> m_rowWeights;
    std::vector<double> m_sums;
    std::vector<double> m_across;
    std::array<int, 4> m_rowOf { -1, -1, -1, -1 };
};
