#include "settings/settingsencoding.h"

#include "core/failure.h"

#include <QStringDecoder>

#include <cerrno>
#include <iconv.h>
#include <optional>

namespace {

// One iconv conversion, or none where this system cannot convert between the two: a stripped
// or musl-based system may have no code page 932 at all. "CP932" rather than "SHIFT_JIS", which
// would turn a backslash in a path into a yen sign.
class Conversion {
public:
    Conversion(const char* to, const char* from)
        : m_descriptor(iconv_open(to, from))
    {
    }
    ~Conversion()
    {
        if (m_descriptor != iconv_t(-1))
            iconv_close(m_descriptor);
    }
    Conversion(const Conversion&) = delete;
    Conversion& operator=(const Conversion&) = delete;

    // Nothing without the conversion, or on a sequence that does not convert or that the input cuts short.
    std::optional<QByteArray> convert(const QByteArray& input)
    {
        if (m_descriptor == iconv_t(-1))
            return std::nullopt;
        // Neither direction more than triples the size: a one-byte half-width katakana
        // becomes three bytes of UTF-8.
        QByteArray output(input.size() * 3 + 16, Qt::Uninitialized);
        char* in = const_cast<char*>(input.constData());
        size_t inLeft = size_t(input.size());
        char* out = output.data();
        size_t outLeft = size_t(output.size());
        if (iconv(m_descriptor, &in, &inLeft, &out, &outLeft) == size_t(-1))
            return std::nullopt;
        if (iconv(m_descriptor, nullptr, nullptr, &out, &outLeft) == size_t(-1))
            return std::nullopt;
        output.truncate(out - output.constData());
        return output;
    }

private:
    iconv_t m_descriptor;
};

// The bytes are the text: a leading U+FEFF is kept, as the writer would have put it there.
QString fromUtf8(const QByteArray& utf8)
{
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom);
    return decoder.decode(utf8);
}

} // namespace

QByteArray encodeSettingsText(const QString& text, const char* codePage)
{
    const QByteArray utf8 = text.toUtf8();
    const std::optional<QByteArray> narrow = Conversion(codePage, "UTF-8").convert(utf8);
    if (!narrow || Conversion("UTF-8", codePage).convert(*narrow) != utf8)
        return utf8;
    // The reader takes valid UTF-8 as UTF-8, so such bytes are only safe when they mean the same.
    if (*narrow != utf8 && QByteArrayView(*narrow).isValidUtf8())
        return utf8;
    return *narrow;
}

QString decodeSettingsBytes(const QByteArray& bytes)
{
    if (QByteArrayView(bytes).isValidUtf8())
        return fromUtf8(bytes);
    const std::optional<QByteArray> utf8 = Conversion("UTF-8", codePage932).convert(bytes);
    if (!utf8)
        throw Failure(QStringLiteral("The settings file is neither UTF-8 nor code page 932 text."));
    return fromUtf8(*utf8);
}
