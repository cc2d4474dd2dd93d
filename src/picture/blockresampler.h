#pragma once

#include <QSize>
#include <QtGlobal>

#include <array>
#include <vector>

// One colour of a picture at the size shown, built up from the means of its 8 × 8 blocks, each
// weighted by the area it covers of every shown pixel under it. A block row is summed across
// first, in one of four rows of its own (an MCU spans at most four), and goes down into the
// picture when another row takes its place: a block then costs one or two additions.
class BlockResampler {
public:
    // The colour spans width × height pixels of the picture, sampled h and v times in the largest
    // samplings maxH and maxV, in blocksWide × blocksHigh blocks.
    void prepare(qint64 width, qint64 height, const QSize& shown, int blocksWide, int blocksHigh, int h,
        int v, int maxH, int maxV);

    // Adds a block's level to every shown pixel under it, by the share of the pixel it covers.
    void add(int blockX, int blockY, double level)
    {
        const size_t slot = size_t(blockY) % m_rowOf.size();
        if (m_rowOf[slot] != blockY) {
            flush(slot);
            m_rowOf[slot] = blockY;
        }
        const Cover& columns = m_columns[blockX];
        double* across = m_across.data() + slot * size_t(m_width) + columns.first;
        const double* weights = m_columnWeights.data() + columns.weights;
        for (int x = 0; x < columns.count; ++x)
            across[x] += level * weights[x];
    }

    // Brings every row summed across into the picture.
    void finish();

    double at(qsizetype pixel) const { return m_sums[pixel]; }

    // Where the blocks along one side of a colour fall among the pixels shown: block b covers
    // `count` pixels from `first`, each by the fraction of it at `weights` on.
    struct Cover {
        int first = 0;
        int count = 0;
        int weights = 0;
    };

private:
    void flush(size_t slot);

    int m_width = 0;
    std::vector<Cover> m_columns;
    std::vector<Cover> m_rows;
    std::vector<double> m_columnWeights;
    std::vector<double> m_rowWeights;
    std::vector<double> m_sums;
    std::vector<double> m_across;
    std::array<int, 4> m_rowOf { -1, -1, -1, -1 };
};
