#pragma once

#include "picture/pictureheader.h"

#include <QImage>
#include <QSize>
#include <QString>

#include <atomic>
#include <memory>
#include <optional>

class PictureFile;
class QFile;

// A picture file opened and its header walked, once: what the loader decides from (its size, what
// decoding it costs, its colours and turn) and then decodes, decoded straight at the size it is
// shown at (device pixels) and turned upright as its file says.
class OpenedPicture {
public:
    // Opens the file and walks its header. A missing file, a folder or pipe, or one that is no
    // picture this program reads keeps its failure for load(); the empty name is the empty picture.
    explicit OpenedPicture(const QString& fileName);
    ~OpenedPicture();
    OpenedPicture(const OpenedPicture&) = delete;
    OpenedPicture& operator=(const OpenedPicture&) = delete;

    const QString& fileName() const { return m_fileName; }
    // The open file's descriptor, or -1 when it could not be opened.
    int handle() const;

    // Whether the picture loads (or is refused) in a few milliseconds at the size shown, so that it
    // can be shown before the picture command returns: told from what its header says decoding it
    // costs, so that the same file always takes the same way.
    bool loadsQuickly(const QSize& size) const;

    // Decodes the picture; once. The empty name gives a null image. A file that could not be
    // opened, a cut-off file, one that is no picture it reads or one whose header claims more than
    // can be decoded within the bounds of loading throws a Failure; so does a reading abandoned
    // through cancelled, which stops it between rows or pieces of the file.
    QImage load(const QSize& size, const std::atomic_bool* cancelled = nullptr);

private:
    QImage decode(const QSize& size, const std::atomic_bool* cancelled);
    QImage readByQt(const QSize& storedSize, bool autoTransform);
    QImage readByOwnReader(const QSize& size, const QSize& storedSize, const std::atomic_bool* cancelled,
        PictureMetadata& metadata);
    // A PNG that is not interlaced is read a row at a time into a box of a size; Qt reads others.
    bool readsPngByRows(const QSize& size) const;
    const uchar* mapped();
    void checkBounds(const QSize& storedSize) const;

    QString m_fileName;
    std::optional<QString> m_failure;
    std::unique_ptr<QFile> m_source;
    std::unique_ptr<PictureFile> m_file;
    const uchar* m_mapped = nullptr;
    PictureHeader m_header;
};

// OpenedPicture(fileName).load(size, cancelled).
QImage loadPicture(const QString& fileName, const QSize& size, const std::atomic_bool* cancelled = nullptr);

// OpenedPicture(fileName).loadsQuickly(size).
bool loadsQuickly(const QString& fileName, const QSize& size);
