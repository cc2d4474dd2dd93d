/*
 * The font dialog's rules, kept apart from its widgets. fontDialogStart fits a record to what can
 * be shown, and shownFamily and shownPoints say what a record shows. withFamily, withPoints and
 * withColor return a copy that changes only when the pick differs from what is shown, so an exact
 * or substituted value survives an unchanged pick.
 */
#include "dialogs/fontchoice.h"

#include "screen/screencolor.h"

#include <QFontInfo>
#include <QGuiApplication>
#include <QPalette>

#include <algorithm>

namespace {

// A size the captions can take; any other is shown, and given back, as the default font's.
bool isCaptionSize(float points)
{
    // Read through FontSize, a size counts when its tenThousandths() is above zero and no more
    // than CaptionStyle::largestSize's.
    const FontSize size = FontSize::fromPoints(double(points));
    return size.tenThousandths() > 0 && size.tenThousandths() <= CaptionStyle::largestSize.tenThousandths();
}

bool offersEffects(const DialogRecord& record)
{
    // Flags is tested as a bit mask, so other bits set beside 256 do not matter.
    return record.Flags & fontDialogOffersEffects;
}

} // namespace

DialogRecord fontDialogStart(const DialogRecord& record, const QPalette& palette)
{
    DialogRecord choice = record;
    if (record.FontName.trimmed().isEmpty())
        choice.FontName = shownFamily(record.FontName);
    if (!isCaptionSize(record.FontSize))
        choice.FontSize = float(shownPoints(record.FontSize));
    // Only where colour is offered: an invalid value becomes the colour that toQColor shows for it
    // under the palette.
    if (offersEffects(record) && !isValidColorValue(record.Color))
        choice.Color = fromQColor(toQColor(record.Color, palette));
    return choice;
}

QString shownFamily(const QString& faceName)
{
    if (faceName.trimmed().isEmpty())
        return QFontInfo(QGuiApplication::font()).family();
    return QFontInfo(QFont(faceName)).family();
}

int shownPoints(float size)
{
    // Clamped to 1..512, then qRound: 10.5 points shows as 11.
    if (isCaptionSize(size))
        return qRound(qBound(1.0, double(size), 512.0));
    // A font set in pixels has pointSizeF -1, so QFontInfo's matched size stands in; the result is
    // never below 1.
    const QFont font = QGuiApplication::font();
    return qMax(1, qRound(font.pointSizeF() > 0 ? font.pointSizeF() : QFontInfo(font).pointSizeF()));
}

QFont shownFont(const DialogRecord& choice)
{
    QFont font(shownFamily(choice.FontName));
    font.setPointSize(shownPoints(choice.FontSize));
    font.setBold(choice.FontBold);
    font.setItalic(choice.FontItalic);
    font.setUnderline(choice.FontUnderline);
    font.setStrikeOut(choice.FontStrikethru);
    return font;
}

QString familyTyped(const QStringList& families, const QString& typed)
{
    // Empty text would begin every name, so it matches none.
    if (typed.isEmpty())
        return {};
    // Exact names come first, so a family named as typed wins over a longer one listed earlier
    // that begins with it.
    for (const QString& family : families)
        if (family.compare(typed, Qt::CaseInsensitive) == 0)
            return family;
    for (const QString& family : families)
        if (family.startsWith(typed, Qt::CaseInsensitive))
            return family;
    return {};
}

DialogRecord withFamily(DialogRecord choice, const QString& family)
{
    // Compared with the shown family: a record naming an uninstalled face that is drawn as family
    // B keeps its own name when B is picked.
    if (!family.isEmpty() && family != shownFamily(choice.FontName))
        choice.FontName = family;
    return choice;
}

DialogRecord withPoints(DialogRecord choice, int points)
{
    // 0, as from unparsable text, is ignored; picking the shown 11 keeps a record's 10.5.
    if (points >= 1 && points <= 512 && points != shownPoints(choice.FontSize))
        choice.FontSize = float(points);
    return choice;
}

DialogRecord withColor(DialogRecord choice, const QColor& color, const QPalette& palette)
{
    // The stored value is resolved before comparing, so picking the colour that a system colour
    // shows keeps the system colour.
    if (offersEffects(choice) && color.isValid() && color != toQColor(choice.Color, palette))
        choice.Color = fromQColor(color);
    return choice;
}

DialogRecord withFont(DialogRecord choice, const QFont& font)
{
    choice = withFamily(choice, font.family());
    // pointSize is -1 for a font set in pixels, so the matched size is rounded instead.
    choice
        = withPoints(choice, font.pointSize() > 0 ? font.pointSize() : qRound(QFontInfo(font).pointSizeF()));
    // Bold from DemiBold up; an oblique style counts as italic too.
    choice.FontBold = font.weight() >= QFont::DemiBold;
    choice.FontItalic = font.style() != QFont::StyleNormal;
    if (offersEffects(choice)) {
        choice.FontUnderline = font.underline();
        choice.FontStrikethru = font.strikeOut();
    }
    return choice;
}

QFontDatabase::WritingSystem sampleWritingSystem(const QList<QFontDatabase::WritingSystem>& covered)
{
    using System = QFontDatabase::WritingSystem;
    // Faces of other scripts commonly carry Latin and its neighbours as well, so these say little.
    const QList<System> latinAndNeighbours { System::Latin, System::Greek, System::Cyrillic,
        System::Vietnamese };
    QList<System> own;
    for (const System system : covered)
        if (system != System::Any && !latinAndNeighbours.contains(system))
            own << system;
    // One script of its own decides: {Latin, Cyrillic, Arabic} gives Arabic.
    if (own.size() == 1)
        return own.first();
    // A face with kana shows Japanese, though its kanji count as Chinese as well.
    const QList<System> eastAsian { System::Japanese, System::Korean, System::SimplifiedChinese,
        System::TraditionalChinese };
    // Only East Asian scripts: the first in eastAsian's order wins, so {SimplifiedChinese,
    // Japanese} gives Japanese.
    const bool allEastAsian = !own.isEmpty()
        && std::all_of(own.begin(), own.end(), [&](System system) { return eastAsian.contains(system); });
    if (allEastAsian) {
        for (const System system : eastAsian)
            if (own.contains(system))
                return system;
    }
    // Otherwise Latin when it is covered or when nothing is, so covered is never empty below:
    // {Greek, Cyrillic} gives Greek and {Arabic, Hebrew} gives Arabic.
    if (covered.contains(System::Latin) || covered.isEmpty())
        return System::Latin;
    // A face of several scripts without Latin, or of Latin's neighbours alone.
    return own.isEmpty() ? covered.first() : own.first();
}
