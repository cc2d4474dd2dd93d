#include "picture/jpeg/jpegmarkerwalk.h"

#include "picture/jpeg/jpegmarkers.h"

#include <QIODevice>

int JpegMarkerWalk::next()
{
    if (++m_markers > mostMarkers)
        return -1;
    bool afterPrefix = false;
    char byte = 0;
    while (m_passedOver <= mostPassedOver && m_device.getChar(&byte)) {
        const int value = quint8(byte);
        if (value == jpegMarker::prefix) {
            // A fill byte, when a prefix came before it.
            m_passedOver += afterPrefix ? 1 : 0;
            afterPrefix = true;
        } else if (afterPrefix && value != 0) {
            return value;
        } else {
            // A byte that is no marker, or a stuffed zero and its prefix.
            m_passedOver += afterPrefix ? 2 : 1;
            afterPrefix = false;
        }
    }
    return -1;
}
