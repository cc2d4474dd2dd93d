#pragma once

#include <QtGlobal>

class QIODevice;

// Finds a JPEG file's markers one after another as the full decoder finds them, within a bound:
// every walk through a JPEG's segments that is not the block reader's goes through this one.
class JpegMarkerWalk {
public:
    // No real file has more bytes that are no marker between its segments, nor more segments
    // before its first scan; a file of nothing else ends the walk there.
    static constexpr qint64 mostPassedOver = 64 * 1024;
    static constexpr int mostMarkers = 4096;

    explicit JpegMarkerWalk(QIODevice& device)
        : m_device(device)
    {
    }

    // The code of the next marker, past any bytes that are no marker (the decoder warns of them
    // and goes on), fill bytes and stuffed zeros; -1 at the end of the file or past the bound.
    int next();

private:
    QIODevice& m_device;
    qint64 m_passedOver = 0;
    int m_markers = 0;
};
