#pragma once

// Small pictures that the picture tests write and check: quarters of four colours, encoded by Qt.

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageWriter>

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
