/*
 * Decodes a picture file at the size it is shown at: empty for an empty name, a Failure when
 * nothing decodes.
 */
#include "pictureloader.h"

#include "failure.h"

#include <QImageReader>

QImage loadPicture(const QString& fileName, const QSize& size)
{
    if (fileName.isEmpty())
        return {};
    QImageReader reader(fileName);
    reader.setAutoTransform(true);
    reader.setScaledSize(size);
    QImage image = reader.read();
    if (image.isNull())
        throw Failure(QStringLiteral("Cannot read the picture %1: %2").arg(fileName, reader.errorString()));
    // Any other size the reader gives is stretched to the asked one, aspect ignored.
    if (image.size() != size)
        image = image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return image;
}
