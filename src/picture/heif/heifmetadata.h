#pragma once

#include "picture/heif/heifboxes.h"
#include "picture/heif/heifboxwalk.h"

#include <QHash>

class QIODevice;

// The metadata box of a HEIF file, walked once into what the readers of its picture, its tiles and
// its alpha share.
struct HeifMetadata {
    // The metadata box, its boxes, and the device it was read from with the file's start there.
    QByteArray bytes;
    QList<Box> boxes;
    QIODevice* device = nullptr;
    qint64 fileStart = 0;
    quint32 primary = 0;
    // Each item's type.
    QHash<quint32, quint32> types;
    // The properties in their container, and each item's, by their place there, with whether a
    // reader must understand each.
    QList<Box> properties;
    QHash<quint32, QList<std::pair<qsizetype, bool>>> associations;
};

// Whether the item has a property marked essential of a type none of the readers knows.
bool needsUnknownProperty(const HeifMetadata& metadata, quint32 item);

// Reads the tiles of the main picture's grid and of its alpha into the layout, and gives the
// alpha's item (0 for none).
quint32 readHeifTilings(const HeifMetadata& metadata, HeifLayout& layout);
