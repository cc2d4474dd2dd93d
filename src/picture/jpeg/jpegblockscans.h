#pragma once

#include "picture/jpeg/blockresampler.h"
#include "picture/jpeg/jpegbitstream.h"

#include <QImage>
#include <QSize>

#include <array>
#include <vector>

// The scans of a progressive JPEG as the block reader reads them: each DC scan's block means and
// each AC scan's lowest frequencies added straight to the pixels shown.

namespace jpegBlocks {

// The place in its block of each coefficient, row by row, in the order the file holds them.
constexpr std::array<int, 64> naturalOrder { 0, 1, 8, 16, 9, 2, 3, 10, 17, 24, 32, 25, 18, 11, 4, 5, 12, 19,
    26, 33, 40, 48, 41, 34, 27, 20, 13, 6, 7, 14, 21, 28, 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30,
    37, 44, 51, 58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63 };

// A table of quantizers, in the order the file holds them; the first is -1 until the file gives it.
using Quantizers = std::array<int, 64>;

struct Component {
    int id = 0;
    int h = 1;
    int v = 1;
    int table = 0;
    int blocksWide = 0;
    int blocksHigh = 0;
    // Its quantizers, taken when the colour's first scan starts; the DC coefficient's first.
    Quantizers quantizers {};
    int quantizer = -1;
    // The lowest bit of the DC coefficients read so far, or -1 before the first DC scan.
    int lowBit = -1;
    // Added to every pixel: the change of the middle of the interval the unread bits leave.
    double offset = 0;
    // Refinements of it are no longer read.
    bool settled = false;
    // The frequencies each way of it that are added: above 1, its AC scans are read until they
    // are settled, past the work or when they do not follow each other as they should.
    int frequencies = 1;
    bool detailSettled = false;
    // The lowest bit of each AC coefficient read so far, or -1 before its first scan.
    std::array<int, 64> acLowBit {};
    // For each block, the coefficients read as not zero, and the signs of those added.
    std::vector<quint64> nonzero;
    std::vector<quint16> negative;
    BlockResampler plane;
};

struct Frame {
    int width = 0;
    int height = 0;
    int maxH = 1;
    int maxV = 1;
    std::vector<Component> components;
};

// The middle of the values that bits below `lowBit` can still add to a coefficient.
inline double middle(int lowBit)
{
    return ((1 << lowBit) - 1) / 2.0;
}

struct ScanPart {
    Component* component = nullptr;
    const HuffmanTable* table = nullptr;
    int prediction = 0;
    // Whether its values still add to the picture: a colour's first DC scan, or a refinement of
    // bits not read before.
    bool adds = false;
    double levelPerUnit = 0;
    double lowest = 0;
    double highest = 0;
};

// One DC scan, first or refining, each block's value added to the pixels shown. Gives the marker
// the data ran into, or 0.
int readDcScan(ByteReader& bytes, const Frame& frame, std::vector<ScanPart>& parts, bool refining, int low,
    int restartInterval);

// One AC scan of a colour, first or refining: the coefficients of the lowest frequencies added to
// the pixels shown, and the others followed only for the refinements. Gives the marker the data
// ran into, or 0.
int readAcScan(ByteReader& bytes, Component& component, const HuffmanTable& table, int start, int end,
    bool refining, int low, int restartInterval);

// How a picture's three colours are stored.
enum class Colours { Grey, YCbCr, Rgb };

// What the full decoder takes a three-colour picture's colours for, from the markers before its
// first scan.
Colours coloursOf(const Frame& frame, bool jfif, bool adobe, int adobeTransform);

// The pixels shown, from the colours' planes of block means.
QImage toImage(const Frame& frame, const QSize& size, Colours colours);

} // namespace jpegBlocks
