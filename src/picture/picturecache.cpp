/*
 * Keeps one decoded picture on disk and gives it back only while the file's stamp and the size
 * asked for both still match. Each entry is named by the MD5 of the canonical file's URI. It is a
 * QDataStream record of magic, version, stamp, width, height, format, ICC profile and pixel byte
 * count, then the raw rows of 4-byte pixels, then a CRC-32 over everything before it.
 * loadPictureCached tries find first and falls back to loadAndKeep, which stamps the open
 * descriptor before decoding and writes through keepStamped. After each write only the written
 * entry is left in the folder, and a refused load empties it.
 */
#include "picture/picturecache.h"

#include "core/failure.h"
#include "picture/pictureloader.h"

#include <QColorSpace>
#include <QCryptographicHash>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <QUrl>

#include <sys/stat.h>
#include <zlib.h>

#include <cstring>
#include <optional>

namespace {

constexpr quint32 entryMagic = 0x53565043; // "SVPC"
// Any other version fails pictureOf, so after a change of layout the first find of an older entry
// removes it.
constexpr quint32 entryVersion = 1;
// Far more than a box of 321 × 241 points takes at any device pixel ratio; a larger entry is damaged.
constexpr qint64 largestEntry = 64 * 1024 * 1024;
// The CRC-32 ends the entry, so the bytes it covers are the entry's size less these four.
constexpr int checksumBytes = 4;

// What tells that a file is still the one decoded: its size, and its times to the nanosecond;
// the change time also changes when another file is renamed onto the name.
struct FileStamp {
    // Equality is the defaulted member-wise one, and the stream operators below write and read the
    // fields in this same order, which must stay in step.
    qint64 size = 0;
    qint64 modifiedSeconds = 0;
    qint64 modifiedNanoseconds = 0;
    qint64 changedSeconds = 0;
    qint64 changedNanoseconds = 0;
    quint64 inode = 0;

    bool operator==(const FileStamp&) const = default;
};

std::optional<FileStamp> stampOf(const struct stat& status)
{
    // Only regular files are stamped; a directory or device gives no stamp, so find, keep and
    // loadAndKeep do nothing for it.
    if (!S_ISREG(status.st_mode))
        return std::nullopt;
    return FileStamp { qint64(status.st_size), qint64(status.st_mtim.tv_sec), qint64(status.st_mtim.tv_nsec),
        qint64(status.st_ctim.tv_sec), qint64(status.st_ctim.tv_nsec), quint64(status.st_ino) };
}

std::optional<FileStamp> stampOf(const QString& canonicalPath)
{
    struct stat status { };
    if (::stat(QFile::encodeName(canonicalPath).constData(), &status) != 0)
        return std::nullopt;
    return stampOf(status);
}

// The stamp of the file a descriptor has open: the one decoded, even when another has since been
// renamed onto its name.
std::optional<FileStamp> stampOfOpen(int handle)
{
    struct stat status { };
    if (handle < 0 || ::fstat(handle, &status) != 0)
        return std::nullopt;
    return stampOf(status);
}

QDataStream& operator<<(QDataStream& stream, const FileStamp& stamp)
{
    return stream << stamp.size << stamp.modifiedSeconds << stamp.modifiedNanoseconds << stamp.changedSeconds
                  << stamp.changedNanoseconds << stamp.inode;
}

QDataStream& operator>>(QDataStream& stream, FileStamp& stamp)
{
    return stream >> stamp.size >> stamp.modifiedSeconds >> stamp.modifiedNanoseconds >> stamp.changedSeconds
        >> stamp.changedNanoseconds >> stamp.inode;
}

quint32 checksumOf(const char* data, qint64 length)
{
    // crc32_z with no data gives zlib's starting value, which the sum over the data then continues
    // from.
    return quint32(crc32_z(crc32_z(0, nullptr, 0), reinterpret_cast<const Bytef*>(data), size_t(length)));
}

QString canonicalPathOf(const QString& fileName)
{
    // canonicalFilePath is empty for a file that does not exist and resolves links, so a missing
    // file has no entry and every path to one file shares its entry.
    return fileName.isEmpty() ? QString() : QFileInfo(fileName).canonicalFilePath();
}

QString entryPathOfCanonical(const QString& canonicalPath)
{
    const QByteArray uri = QUrl::fromLocalFile(canonicalPath).toEncoded();
    return PictureCache::folder() + u'/'
        + QString::fromLatin1(QCryptographicHash::hash(uri, QCryptographicHash::Md5).toHex())
        + QStringLiteral(".picture");
}

bool paintsAsIs(QImage::Format format)
{
    // Both formats hold exactly 4 bytes a pixel, which the pixelBytes check in pictureOf relies
    // on; entryBytes converts every picture to one of them.
    return format == QImage::Format_RGB32 || format == QImage::Format_ARGB32_Premultiplied;
}

// The picture an entry's bytes hold for the stamp and size, or null when they hold another's or
// are damaged.
QImage pictureOf(const QByteArray& bytes, const FileStamp& stamp, const QSize& size)
{
    if (bytes.size() < checksumBytes)
        return {};
    const qint64 checked = bytes.size() - checksumBytes;
    QDataStream stored(bytes);
    stored.setVersion(QDataStream::Qt_6_0);
    quint32 magic = 0;
    quint32 version = 0;
    FileStamp storedStamp;
    qint32 width = 0;
    qint32 height = 0;
    qint32 format = 0;
    QByteArray profile;
    qint64 pixelBytes = 0;
    stored >> magic >> version >> storedStamp >> width >> height >> format >> profile >> pixelBytes;
    // For a 321 × 241 picture, pixelBytes must be 321 × 241 × 4 = 309444, and the header's end
    // plus that must land exactly on the checksum, so extra or missing bytes both refuse the
    // entry.
    if (stored.status() != QDataStream::Ok || magic != entryMagic || version != entryVersion
        || storedStamp != stamp || QSize(width, height) != size || !paintsAsIs(QImage::Format(format))
        || pixelBytes != qint64(width) * height * 4 || stored.device()->pos() + pixelBytes != checked)
        return {};
    quint32 checksum = 0;
    stored.skipRawData(int(pixelBytes));
    stored >> checksum;
    if (stored.status() != QDataStream::Ok || checksum != checksumOf(bytes.constData(), checked))
        return {};
    QImage picture(width, height, QImage::Format(format));
    if (picture.isNull())
        return {};
    // The pixels end just where the checksum begins.
    const char* pixels = bytes.constData() + (checked - pixelBytes);
    // Rows are stored with no padding and copied one by one into each scan line of the new image.
    for (int y = 0; y < height; ++y)
        std::memcpy(picture.scanLine(y), pixels + qint64(y) * width * 4, size_t(width) * 4);
    if (!profile.isEmpty())
        picture.setColorSpace(QColorSpace::fromIccProfile(profile));
    return picture;
}

QByteArray entryBytes(const FileStamp& stamp, const QImage& picture)
{
    // Premultiplied alpha keeps transparency, and opaque pictures are stored as RGB32.
    const QImage image = picture.convertToFormat(
        picture.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    const qint64 rowBytes = qint64(image.width()) * 4;
    QByteArray bytes;
    QDataStream entry(&bytes, QIODevice::WriteOnly);
    entry.setVersion(QDataStream::Qt_6_0);
    entry << entryMagic << entryVersion << stamp << qint32(image.width()) << qint32(image.height())
          << qint32(image.format())
          << (image.colorSpace().isValid() ? image.colorSpace().iccProfile() : QByteArray())
          << qint64(rowBytes * image.height());
    for (int y = 0; y < image.height(); ++y)
        entry.writeRawData(reinterpret_cast<const char*>(image.constScanLine(y)), int(rowBytes));
    // The checksum covers every byte written before it, matching the span pictureOf checks.
    entry << checksumOf(bytes.constData(), bytes.size());
    return bytes;
}

// Removes every file of the folder but the one kept, a save file a crash left behind included.
void removeAllBut(const QString& kept)
{
    QDir folder(PictureCache::folder());
    for (const QString& name : folder.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        const QString path = folder.filePath(name);
        if (path != kept)
            QFile::remove(path);
    }
}

void keepStamped(const QString& entry, const FileStamp& stamp, const QImage& picture)
{
    if (!QDir().mkpath(PictureCache::folder()))
        return;
    const QByteArray bytes = entryBytes(stamp, picture);
    QSaveFile file(entry);
    // QSaveFile writes to another file and renames it onto the entry on commit, so a reader never
    // meets a half-written entry; on failure the older entries are left as they were.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        return;
    // Other entries go only after the new one is committed.
    removeAllBut(entry);
}

} // namespace

namespace PictureCache {

QString folder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation)
        + QStringLiteral("/sorvane");
}

QString entryPath(const QString& fileName)
{
    const QString canonical = canonicalPathOf(fileName);
    return canonical.isEmpty() ? QString() : entryPathOfCanonical(canonical);
}

QImage find(const QString& fileName, const QSize& size)
{
    const QString canonical = canonicalPathOf(fileName);
    const std::optional<FileStamp> stamp = canonical.isEmpty() ? std::nullopt : stampOf(canonical);
    // An empty size means nothing is shown, so no entry is opened or removed.
    if (!stamp || size.isEmpty())
        return {};
    QFile entry(entryPathOfCanonical(canonical));
    if (!entry.open(QIODevice::ReadOnly))
        return {};
    QImage picture;
    // An entry over the limit is not read; picture stays null and the entry is removed below.
    if (entry.size() <= largestEntry)
        picture = pictureOf(entry.readAll(), *stamp, size);
    // Another file's, an older one's or damaged: it would never be shown, so it goes.
    if (picture.isNull())
        entry.remove();
    return picture;
}

void keep(const QString& fileName, const QSize& size, const QImage& picture)
{
    const QString canonical = canonicalPathOf(fileName);
    const std::optional<FileStamp> stamp = canonical.isEmpty() ? std::nullopt : stampOf(canonical);
    // Only a picture of exactly the size given is kept, since find matches that size exactly.
    if (!stamp || picture.isNull() || picture.size() != size)
        return;
    keepStamped(entryPathOfCanonical(canonical), *stamp, picture);
}

void clear()
{
    // An empty path equals no file's path, so every file of the folder goes.
    removeAllBut(QString());
}

} // namespace PictureCache

QImage loadPictureCached(const QString& fileName, const QSize& size, const std::atomic_bool* cancelled)
{
    if (fileName.isEmpty())
        return {};
    // A stale or damaged entry has already been removed by find before the file is decoded.
    const QImage kept = PictureCache::find(fileName, size);
    if (!kept.isNull())
        return kept;
    OpenedPicture opened(fileName);
    return loadAndKeep(opened, size, cancelled);
}

QImage loadAndKeep(OpenedPicture& opened, const QSize& size, const std::atomic_bool* cancelled)
{
    // Stamped before the decoding, so that a file changed meanwhile does not match its entry.
    const QString canonical = canonicalPathOf(opened.fileName());
    // A negative handle or a file that is not regular gives no stamp, and then nothing is kept.
    const std::optional<FileStamp> stamp = canonical.isEmpty() ? std::nullopt : stampOfOpen(opened.handle());
    QImage picture;
    try {
        picture = opened.load(size, cancelled);
    } catch (const Failure&) {
        // An abandoned load was no choice of the user's; a refused one is, and has no entry.
        if (!cancelled || !cancelled->load())
            PictureCache::clear();
        throw;
    }
    // An entry is written only when the decoder gave exactly the size asked for, the size find
    // will look it up by.
    if (stamp && size.isValid() && picture.size() == size)
        keepStamped(entryPathOfCanonical(canonical), *stamp, picture);
    return picture;
}
