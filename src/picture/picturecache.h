#pragma once

#include <QImage>
#include <QSize>
#include <QString>

#include <atomic>

class OpenedPicture;

// The picture as the window last showed it, kept in the user's cache folder so that the next start
// shows it without decoding its file. An entry is named by the MD5 of the file's URI and holds the
// file's size and times, which must still be the file's; its pixels are raw and checksummed, so a
// damaged entry is known, removed and never shown. Only the picture last shown keeps an entry.
namespace PictureCache {

// $XDG_CACHE_HOME/sorvane: deleting it loses nothing.
QString folder();

// The entry's file for a picture file, whether it exists or not; empty when the file does not.
QString entryPath(const QString& fileName);

// The kept picture of the file at the size shown, or a null image when there is none, the file
// changed since, or the entry is damaged (which is then removed).
QImage find(const QString& fileName, const QSize& size);

// Keeps the file's picture at the size shown, in place of every other entry. Quietly keeps
// nothing when the folder cannot be written.
void keep(const QString& fileName, const QSize& size, const QImage& picture);

// Removes every entry: the picture shown now has none.
void clear();

} // namespace PictureCache

// loadPicture() through the cache: the kept picture when it is still the file's, otherwise the
// file decoded and kept. A file that does not load leaves no entry behind, and throws as
// loadPicture() does.
QImage loadPictureCached(
    const QString& fileName, const QSize& size, const std::atomic_bool* cancelled = nullptr);

// The opened picture decoded and kept, for a file whose entry was looked for already. Throws as
// OpenedPicture::load() does, leaving no entry behind.
QImage loadAndKeep(OpenedPicture& picture, const QSize& size, const std::atomic_bool* cancelled = nullptr);
