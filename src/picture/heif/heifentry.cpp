#include "core/failure.h"
#include "picture/heif/heifreader.h"

#include <QtGlobal>

#include <new>

// The HEIF module's one entry, which heifmodule.cpp resolves by name. A failure comes back as its
// description, so that no exception crosses from the module into the program.
extern "C" Q_DECL_EXPORT bool sorvaneReadHeifScaled(const uchar* data, qint64 length, const QSize& size,
    const std::atomic_bool* cancelled, QImage* picture, QString* failure) noexcept
{
    try {
        *picture = readHeifScaled(data, length, size, cancelled);
        return true;
    } catch (const Failure& error) {
        *failure = error.description();
    } catch (const std::bad_alloc&) {
        *failure = QStringLiteral("its picture takes more memory than there is");
    } catch (const std::exception& error) {
        *failure = QString::fromLocal8Bit(error.what());
    }
    return false;
}
