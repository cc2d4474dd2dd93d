#include "picture/heif/heifreader.h"

#include "core/failure.h"
#include "picture/areashrinker.h"
#include "picture/heif/heifboxes.h"
#include "picture/heif/heifdecoding.h"
#include "picture/heif/heifgrid.h"

#include <QBuffer>

#include <malloc.h>

using namespace HeifReading;

namespace {

// A picture in one piece, cropped, turned and converted to RGB by libheif, shrunk row by row.
QImage readWhole(
    heif_image_handle* handle, const QSize& boxesSize, const QSize& size, const std::atomic_bool* cancelled)
{
    const Decoded decoded = decode(handle, boxesSize, Wanted::Colours);
    abandonIfCancelled(cancelled);
    const QSize coded = decoded.size;
    const Owned<heif_color_profile_nclx> nclx = nclxOf(decoded.image.get(), handle);
    const ToneMapping toneMapping = toneMappingOf(decoded.image.get(), nclx.get());
    AreaShrinker shrinker(coded, AreaShrinker::resultSize(coded, size.isValid() ? size : coded));
    std::vector<QRgba64> row(size_t(coded.width()));
    quint16 mostAlpha = 0;
    for (int y = 0; y < coded.height(); ++y) {
        abandonIfCancelled(cancelled);
        for (int x = 0; x < coded.width(); ++x) {
            row[size_t(x)] = decoded.pixel(toneMapping, x, y);
            mostAlpha = std::max(mostAlpha, row[size_t(x)].alpha());
        }
        shrinker.addRow(y, row.data());
    }
    // What libheif could not decode may come out wholly transparent: a picture of nothing.
    if (mostAlpha == 0)
        throw Failure(QStringLiteral("its picture decodes to nothing that shows"));
    QImage shrunk = shrinker.deepResult();
    shrunk.setColorSpace(colourSpaceOf(handle, nclx.get()));
    return shrunk;
}

} // namespace

QImage readHeifScaled(const uchar* data, qint64 length, const QSize& size, const std::atomic_bool* cancelled)
{
    // Buffers past 128 KiB are mapped apart and given back as they are freed. glibc would raise
    // that bound to the largest buffer freed, so that once a photograph's planes are freed the AV1
    // decoder's threads take the next photograph's from their own arenas, whose top malloc_trim
    // leaves resident: 6 MiB after a second 12-megapixel AVIF. Set, the bound stays for the process.
    static const bool buffersMappedApart = mallopt(M_MMAP_THRESHOLD, 128 * 1024) == 1;
    Q_UNUSED(buffersMappedApart);
    // libheif's buffers, tens of megabytes for a photograph, go back to the system when the load
    // ends however it ends; glibc would keep them for the process.
    struct GiveMemoryBack {
        ~GiveMemoryBack() { malloc_trim(0); }
    } giveMemoryBack;
    HeifLayout layout;
    {
        QBuffer file;
        file.setData(QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(length)));
        file.open(QIODevice::ReadOnly);
        layout = readHeifLayout(file);
    }
    if (layout.size.isEmpty())
        throw Failure(QStringLiteral("its boxes give no size"));
    if (layout.needsUnknownProperty)
        throw Failure(QStringLiteral("it needs a property this program does not know"));
    if (layout.grid)
        checkGrid(layout);
    const Owned<heif_context> context = contextOf(data, length, layout.longestSide);
    const Owned<heif_image_handle> handle = primaryOf(context.get(), "it has no main picture");
    if (QSize(heif_image_handle_get_ispe_width(handle.get()), heif_image_handle_get_ispe_height(handle.get()))
        != layout.size)
        throw Failure(QStringLiteral("its boxes do not agree on its size"));
    abandonIfCancelled(cancelled);
    if (layout.grid)
        return readGrid(layout, handle.get(), data, length, size, cancelled);
    return readWhole(handle.get(), layout.size, size, cancelled);
}
