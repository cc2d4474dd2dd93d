#pragma once

#include <QImage>
#include <QSize>

#include <vector>

// Shrinks a picture given row by row, each pixel of the result the mean of the area of the
// picture it covers, so that a picture of any size is held only one row at a time.
class AreaShrinker {
public:
    // The result is no larger than the source in either direction.
    AreaShrinker(const QSize& source, const QSize& result);

    // A row of the source, top row first, in 32-bit pixels of Qt's ARGB32 (not premultiplied).
    void addRow(int y, const QRgb* pixels);
    // The same in 16 bits a channel, of Qt's RGBA64 (not premultiplied). All rows of one kind.
    void addRow(int y, const QRgba64* pixels);

    // Premultiplied when the source had any alpha, otherwise RGB32.
    QImage result() const;
    // The same in 16 bits a channel (RGBA64 premultiplied or RGBX64): the mean of many pixels
    // keeps its precision for a conversion of its colours.
    QImage deepResult() const;

    static QSize resultSize(const QSize& source, const QSize& wanted)
    {
        return QSize(std::min(source.width(), wanted.width()), std::min(source.height(), wanted.height()));
    }

private:
    // Where a source pixel, column or row, falls in the result: its first result pixel and the
    // share of its weight that goes there; the rest goes to the next one.
    struct Share {
        int first;
        float toFirst;
        float toNext;
    };
    static std::vector<Share> sharesOf(int sourceLength, int resultLength);
    template <typename Pixel> void add(int y, const Pixel* pixels);
    template <typename Pixel> QImage resultIn(QImage::Format opaque, QImage::Format translucent) const;

    QSize m_result;
    std::vector<Share> m_columns;
    std::vector<Share> m_rows;
    std::vector<float> m_row;
    std::vector<float> m_sums;
    bool m_alpha = false;
    // The largest level of a channel in the rows given: 255 or 65535.
    float m_levels = 255;
};
