#include "picture/picturefile.h"

#include <algorithm>
#include <cstring>

namespace {

// Large enough that a file is read in a few hundred calls, small enough to stay in the cache.
constexpr qint64 bufferBytes = 64 * 1024;

} // namespace

PictureFile::PictureFile(QIODevice& source, const std::atomic_bool* cancelled)
    : m_source(source)
    , m_cancelled(cancelled)
{
}

bool PictureFile::open(OpenMode mode)
{
    if ((mode & ReadWrite) != ReadOnly || !m_source.isReadable() || m_source.isSequential()
        || !m_source.seek(0))
        return false;
    m_size = m_source.size();
    m_buffer.clear();
    m_bufferStart = 0;
    m_position = 0;
    // Unbuffered above: the buffer is this device's own, so that the end is seen exactly as the
    // decoder asks for it.
    return QIODevice::open(ReadOnly | Unbuffered);
}

bool PictureFile::seek(qint64 position)
{
    if (position < 0)
        return false;
    m_position = position;
    return QIODevice::seek(position);
}

void PictureFile::rewind()
{
    seek(0);
    m_readPastEnd = false;
    m_readShort = false;
}

qint64 PictureFile::readData(char* data, qint64 maxSize)
{
    if (m_cancelled && m_cancelled->load(std::memory_order_relaxed))
        return -1;
    qint64 done = 0;
    while (done < maxSize && m_position < m_size) {
        const qint64 bufferEnd = m_bufferStart + qint64(m_buffer.size());
        if (m_position >= m_bufferStart && m_position < bufferEnd) {
            const qint64 count = std::min(maxSize - done, bufferEnd - m_position);
            std::memcpy(data + done, m_buffer.data() + (m_position - m_bufferStart), size_t(count));
            done += count;
            m_position += count;
            continue;
        }
        if (!m_source.seek(m_position))
            break;
        // A read as large as the buffer goes straight to the decoder's memory.
        const qint64 wanted = maxSize - done;
        if (wanted >= bufferBytes) {
            const qint64 count = m_source.read(data + done, wanted);
            if (count <= 0)
                break;
            done += count;
            m_position += count;
            continue;
        }
        m_buffer.resize(size_t(bufferBytes));
        const qint64 count = m_source.read(m_buffer.data(), bufferBytes);
        m_bufferStart = m_position;
        m_buffer.resize(size_t(std::max<qint64>(count, 0)));
        if (count <= 0)
            break;
    }
    if (done == 0 && maxSize > 0)
        m_readPastEnd = true;
    if (done < maxSize)
        m_readShort = true;
    return done;
}
