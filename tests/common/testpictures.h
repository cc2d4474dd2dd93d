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
