#pragma once

#include <QIODevice>

#include <atomic>
#include <vector>

// A picture file as its decoders read it: through a buffer, so that a decoder asking for a byte at
// a time costs no system call a byte, and noting when a decoder asks for bytes past its end. The
// JPEG and GIF decoders fill a cut-off file with grey or the last row and only warn, so this is how
// a truncated file is told from a whole one. Once the loading is abandoned every read fails, which
// ends any decoder at its next read.
class PictureFile : public QIODevice {
public:
    // Reads the source, which is open, not sequential and stays so while this is read.
    PictureFile(QIODevice& source, const std::atomic_bool* cancelled);

    // Opens for reading at the source's start. Every read of a decoder reaches readData, which the
    // buffer makes cheap.
    bool open(OpenMode mode = ReadOnly) override;

    bool isSequential() const override { return false; }
    qint64 size() const override { return m_size; }
    bool seek(qint64 position) override;

    // Whether a read asked for bytes past the end and got none, or got fewer than it asked for.
    bool readPastEnd() const { return m_readPastEnd; }
    bool readShort() const { return m_readShort; }

    // Back to the start for another decoder, as if nothing had been read.
    void rewind();

    // The flag that abandons the reading from now on, for a file opened before its loading began.
    void setCancelled(const std::atomic_bool* cancelled) { m_cancelled = cancelled; }

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QIODevice& m_source;
    const std::atomic_bool* m_cancelled;
    qint64 m_size = 0;
    // The buffer holds the file's bytes from m_bufferStart on; m_position is the next byte read.
    std::vector<char> m_buffer;
    qint64 m_bufferStart = 0;
    qint64 m_position = 0;
    bool m_readPastEnd = false;
    bool m_readShort = false;
};
