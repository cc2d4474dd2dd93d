/*
 * Reads a PNG resource into an unpremultiplied ARGB32 image with libpng's simplified API, decoding
 * straight into the image's own rows, and builds the window icon from three such sizes.
 */
#include "window/programicon.h"

#include <QFile>
#include <QPixmap>

#include <png.h>

#include <initializer_list>

QImage programIconImage(const QString& resource)
{
    QFile file(resource);
    if (!file.open(QIODevice::ReadOnly))
        return QImage();
    const QByteArray bytes = file.readAll();
    png_image png {};
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&png, bytes.constData(), size_t(bytes.size())))
        return QImage();
    // ARGB32's words in memory, not premultiplied.
    png.format = Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? PNG_FORMAT_BGRA : PNG_FORMAT_ARGB;
    QImage image(int(png.width), int(png.height), QImage::Format_ARGB32);
    // A null image here means the allocation failed. The row stride passed to libpng is the
    // image's bytesPerLine, so any padding Qt keeps at each row's end is respected.
    if (image.isNull()
        || !png_image_finish_read(&png, nullptr, image.bits(), image.bytesPerLine(), nullptr)) {
        png_image_free(&png);
        return QImage();
    }
    return image;
}

QIcon programIcon()
{
    QIcon icon;
    // Each size is read from its own resource, e.g. 32 reads ":/icons/sorvane-32.png".
    for (const int size : { 16, 32, 48 })
        icon.addPixmap(
            QPixmap::fromImage(programIconImage(QStringLiteral(":/icons/sorvane-%1.png").arg(size))));
    return icon;
}
