#pragma once

// Pictures that the picture tests write and check: quarters of four colours, a photograph-like
// scene, encoded by Qt.

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageWriter>

#include <algorithm>
#include <cmath>

// Red, green, blue and white quarters: top left, top right, bottom left, bottom right.
inline QRgb quarterAt(int x, int y, const QSize& size)
{
    const bool right = x >= size.width() / 2;
    const bool bottom = y >= size.height() / 2;
    return bottom ? (right ? qRgb(255, 255, 255) : qRgb(0, 0, 255))
                  : (right ? qRgb(0, 255, 0) : qRgb(255, 0, 0));
}

inline QImage quarters(const QSize& size)
{
    QImage image(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < size.width(); ++x)
            line[x] = quarterAt(x, y, size);
    }
    return image;
}

// Like a photograph: broad soft colours, a few sharp edges and fine grain.
inline QImage scenery(const QSize& size)
{
    QImage image(size, QImage::Format_RGB32);
    quint32 noise = 12345;
    for (int y = 0; y < size.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        const double v = double(y) / size.height();
        for (int x = 0; x < size.width(); ++x) {
            const double u = double(x) / size.width();
            noise = noise * 1664525u + 1013904223u;
            const int grain = int(noise >> 27) - 16;
            const bool stripe = int(u * 7.3 + v * 2.1) % 2 == 0;
            const double r = 130 + 90 * std::sin(6 * u + 1) + (stripe ? 25 : -25);
            const double g = 120 + 80 * std::sin(5 * v + 2 * u);
            const double b = 110 + 100 * std::cos(4 * u - 3 * v) + (u > 0.61 && v < 0.37 ? 60 : 0);
            line[x] = qRgb(std::clamp(int(r) + grain, 0, 255), std::clamp(int(g) + grain, 0, 255),
                std::clamp(int(b) + grain, 0, 255));
        }
    }
    return image;
}

// Like a photographed poster: lines of letters a few pixels thick, in saturated colours or in
// greys, over grainy soft shading with sharp-edged patches. Everything scales with the picture,
// so a larger one is the same poster taken with more pixels.
inline QImage lettering(const QSize& size, bool saturated)
{
    static const QRgb inks[] = { qRgb(230, 20, 30), qRgb(20, 50, 220), qRgb(20, 170, 40), qRgb(240, 220, 10),
        qRgb(200, 20, 200), qRgb(10, 200, 220) };
    static const QRgb papers[]
        = { qRgb(250, 245, 235), qRgb(20, 20, 30), qRgb(250, 200, 20), qRgb(30, 60, 170) };
    const QImage ground = scenery(size);
    QImage image(size, QImage::Format_RGB32);
    const int cell = std::max(8, size.height() / 75);
    const int stroke = std::max(2, cell / 7);
    const auto hash = [](quint32 a, quint32 b) {
        quint32 h = a * 2654435761u ^ (b + 0x9E3779B9u + (a << 6) + (a >> 2));
        h ^= h >> 15;
        h *= 2246822519u;
        h ^= h >> 13;
        return h;
    };
    for (int y = 0; y < size.height(); ++y) {
        const auto* from = reinterpret_cast<const QRgb*>(ground.constScanLine(y));
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        const int row = y / (cell * 3 / 2);
        const int inRowY = y % (cell * 3 / 2);
        const int block = row / 8;
        for (int x = 0; x < size.width(); ++x) {
            const int column = x / cell;
            const int panel = column / 24;
            const quint32 area = hash(quint32(block), quint32(panel));
            // A third of the panels are left as a photograph.
            if (area % 3 == 0 || inRowY >= cell) {
                line[x] = from[x];
                continue;
            }
            const QRgb paper = saturated ? papers[area / 3 % 4] : qRgb(235, 232, 225);
            const QRgb ink = saturated ? inks[area / 12 % 6] : qRgb(60, 60, 64);
            const quint32 glyph = hash(quint32(row), quint32(column));
            const int gx = x % cell;
            const int gy = inRowY;
            const int right = cell * 3 / 4;
            const int middleY = cell / 2;
            // Seven strokes of a letter, each there or not, and a gap between letters.
            const bool on = gx < right
                && (((glyph & 1) && gy < stroke) || ((glyph & 2) && std::abs(gy - middleY) < stroke / 2 + 1)
                    || ((glyph & 4) && gy >= cell - stroke) || ((glyph & 8) && gx < stroke && gy < middleY)
                    || ((glyph & 16) && gx < stroke && gy >= middleY)
                    || ((glyph & 32) && gx >= right - stroke && gy < middleY)
                    || ((glyph & 64) && gx >= right - stroke && gy >= middleY));
            const int grain = int((glyph >> 8) % 9) - 4;
            const QRgb colour = on ? ink : paper;
            line[x] = qRgb(std::clamp(qRed(colour) + grain, 0, 255),
                std::clamp(qGreen(colour) + grain, 0, 255), std::clamp(qBlue(colour) + grain, 0, 255));
        }
    }
    return image;
}

inline QByteArray encoded(const QImage& image, const char* format, bool progressive = false)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setProgressiveScanWrite(progressive);
    if (!writer.write(image))
        qFatal("Cannot write a %s test picture: %s", format, qPrintable(writer.errorString()));
    return buffer.data();
}

// The CRC of a PNG chunk.
inline quint32 crc32(const QByteArray& bytes)
{
    quint32 crc = 0xFFFFFFFFu;
    for (const char byte : bytes) {
        crc ^= quint8(byte);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}
