#include "dialogs/fontdialog.h"

#include "dialogs/screencolor.h"

#include <QApplication>
#include <QBoxLayout>
#include <QCheckBox>
#include <QColorDialog>
#include <QCoreApplication>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>

#include <cmath>
#include <tuple>

namespace {

// Strikethrough, underline and colour are offered; without it they stay as the record holds them.
constexpr qint32 offerEffects = 256;

// The family the captions are drawn with for a face name: a face that is not installed here is
// drawn with its stand-in, and the dialog's list holds that one.
QString shownFamily(const QString& faceName)
{
    if (faceName.trimmed().isEmpty())
        return QFontInfo(QApplication::font()).family();
    return QFontInfo(QFont(faceName)).family();
}

// The family's style that has the weight and slant asked for. The dialog's own guess takes the
// first style it lists when no name matches ("Normal" against "Book"), which may be an oblique or
// a light one. Of equal matches the shortest name wins, so "Bold" beats "Condensed Bold".
QString matchingStyle(const QString& family, bool bold, bool italic)
{
    QString best;
    std::tuple<bool, int, qsizetype> bestScore { true, 0, 0 };
    for (const QString& style : QFontDatabase::styles(family)) {
        const QFont font = QFontDatabase::font(family, style, 12);
        const std::tuple score { (font.style() != QFont::StyleNormal) != italic,
            std::abs(font.weight() - (bold ? QFont::Bold : QFont::Normal)), style.size() };
        if (best.isEmpty() || score < bestScore) {
            best = style;
            bestScore = score;
        }
    }
    return best;
}

// A size the captions can take; any other is shown, and given back, as the dialog's own.
bool isCaptionSize(float points)
{
    const FontSize size = FontSize::fromPoints(double(points));
    return size.tenThousandths() > 0 && size.tenThousandths() <= CaptionStyle::largestSize.tenThousandths();
}

QFont startFont(const DialogRecord& record)
{
    const QString family = shownFamily(record.FontName);
    // The dialog offers whole sizes from 1 to 512 points.
    const double points = isCaptionSize(record.FontSize) ? qBound(1.0, double(record.FontSize), 512.0)
                                                         : QApplication::font().pointSizeF();
    const QString style = matchingStyle(family, record.FontBold, record.FontItalic);
    QFont font = style.isEmpty() ? QFont(family) : QFontDatabase::font(family, style, qRound(points));
    font.setPointSize(qRound(points));
    if (style.isEmpty()) {
        font.setBold(record.FontBold);
        font.setItalic(record.FontItalic);
    }
    font.setUnderline(record.FontUnderline);
    font.setStrikeOut(record.FontStrikethru);
    return font;
}

} // namespace

FontDialog::FontDialog(const DialogRecord& record, QWidget* parent)
    : QFontDialog(parent)
    , m_record(record)
    , m_offersEffects(record.Flags & offerEffects)
    , m_color(toQColor(record.Color, parent ? parent->palette() : palette()))
{
    // Flags 1 asks for the screen's fonts only: every font this desktop lists is one.
    setOption(QFontDialog::DontUseNativeDialog);
    setCurrentFont(startFont(record));
    m_shownFamily = currentFont().family();
    m_shownSize = currentFont().pointSize();

    // Strikethrough and underline are the only check boxes of Qt's dialog, in its effects box.
    const QList<QCheckBox*> effectBoxes = findChildren<QCheckBox*>();
    QWidget* effects = effectBoxes.isEmpty() ? nullptr : effectBoxes.first()->parentWidget();
    if (m_offersEffects) {
        addColorTo(effects);
    } else {
        for (QCheckBox* box : effectBoxes)
            box->hide();
    }
    addStyleBoxesTo(effects);
    m_sample = findChild<QLineEdit*>(QStringLiteral("qt_fontDialog_sampleEdit"));
    m_bold->setChecked(record.FontBold);
    m_italic->setChecked(record.FontItalic);
    m_listFamily = currentFont().family();
    m_listStyle = QFontDatabase::styleString(currentFont());
    connect(this, &QFontDialog::currentFontChanged, this, &FontDialog::styleListChanged);
    connect(m_bold, &QCheckBox::toggled, this, &FontDialog::styleBoxToggled);
    connect(m_italic, &QCheckBox::toggled, this, &FontDialog::styleBoxToggled);
    setColor(m_color);
    m_shownColor = m_color;
    showSample();
}

void FontDialog::addStyleBoxesTo(QWidget* effects)
{
    // Many faces, Japanese ones above all, come in one style, which the list alone could never
    // make bold or italic; the captions draw such a face bold or slanted all the same.
    QWidget* parent = effects ? effects : this;
    m_bold = new QCheckBox(QCoreApplication::translate("QFontDatabase", "Bold"), parent);
    m_bold->setObjectName(QStringLiteral("boldBox"));
    m_italic = new QCheckBox(QCoreApplication::translate("QFontDatabase", "Italic"), parent);
    m_italic->setObjectName(QStringLiteral("italicBox"));
    // Above the effects, where a style belongs.
    if (auto* box = qobject_cast<QBoxLayout*>(effects ? effects->layout() : nullptr)) {
        box->insertWidget(0, m_bold);
        box->insertWidget(1, m_italic);
    } else {
        layout()->addWidget(m_bold);
        layout()->addWidget(m_italic);
    }
}

void FontDialog::styleListChanged(const QFont& font)
{
    if (font.family() != m_shownFamily)
        m_familyPicked = true;
    if (m_followingBoxes)
        return;
    // A new size or effect keeps the boxes; only another face or style sets them.
    const QString style = QFontDatabase::styleString(font);
    if (font.family() != m_listFamily || style != m_listStyle) {
        m_listFamily = font.family();
        m_listStyle = style;
        const QSignalBlocker boldBlocker(m_bold);
        const QSignalBlocker italicBlocker(m_italic);
        m_bold->setChecked(font.weight() >= QFont::DemiBold);
        m_italic->setChecked(font.style() != QFont::StyleNormal);
    }
    showSample();
}

void FontDialog::styleBoxToggled()
{
    const QFont font = currentFont();
    const QString style = matchingStyle(font.family(), m_bold->isChecked(), m_italic->isChecked());
    const QFont styled = QFontDatabase::font(font.family(), style, font.pointSize());
    if (!style.isEmpty() && (styled.weight() >= QFont::DemiBold) == m_bold->isChecked()
        && (styled.style() != QFont::StyleNormal) == m_italic->isChecked()) {
        QFont next = styled;
        next.setPointSize(font.pointSize());
        next.setUnderline(font.underline());
        next.setStrikeOut(font.strikeOut());
        m_followingBoxes = true;
        setCurrentFont(next);
        m_followingBoxes = false;
        m_listFamily = next.family();
        m_listStyle = QFontDatabase::styleString(next);
    }
    showSample();
}

void FontDialog::showSample()
{
    if (!m_sample)
        return;
    QFont font = currentFont();
    font.setBold(m_bold->isChecked());
    font.setItalic(m_italic->isChecked());
    m_sample->setFont(font);
}

void FontDialog::addColorTo(QWidget* effects)
{
    auto* row = new QWidget(effects ? effects : this);
    auto* rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(0, 0, 0, 0);
    m_swatch = new QFrame(row);
    m_swatch->setObjectName(QStringLiteral("colorSwatch"));
    m_swatch->setFrameShape(QFrame::Box);
    m_swatch->setFixedSize(24, 16);
    m_swatch->setAutoFillBackground(true);
    rowLayout->addWidget(m_swatch);
    // Qt's catalogue has this text, so it shows in the desktop's language like the rest.
    auto* button = new QPushButton(QColorDialog::tr("Select Color"), row);
    button->setObjectName(QStringLiteral("colorButton"));
    button->setAutoDefault(false);
    connect(button, &QPushButton::clicked, this, &FontDialog::pickColor);
    rowLayout->addWidget(button);
    rowLayout->addStretch();
    if (effects && effects->layout())
        effects->layout()->addWidget(row);
    else
        layout()->addWidget(row);
}

void FontDialog::setColor(const QColor& color)
{
    m_color = color;
    if (m_swatch) {
        QPalette swatch = m_swatch->palette();
        swatch.setColor(QPalette::Window, color);
        m_swatch->setPalette(swatch);
    }
    if (m_sample && m_offersEffects) {
        QPalette sample = m_sample->palette();
        sample.setColor(QPalette::Text, color);
        m_sample->setPalette(sample);
    }
}

void FontDialog::pickColor()
{
    QColorDialog dialog(m_color, this);
    dialog.setOption(QColorDialog::DontUseNativeDialog);
    if (dialog.exec() == QDialog::Accepted)
        setColor(dialog.selectedColor());
}

DialogRecord FontDialog::choice() const
{
    const QFont font = currentFont();
    DialogRecord choice = m_record;
    // A face that is not installed here shows as its stand-in; left so, the record keeps the
    // name it had, so that the file still names it on a machine that has it. Only a family
    // selected in the list gives its own name, the stand-in's too once the list left it and
    // came back: clicking the entry that is already selected changes nothing.
    if (m_familyPicked || m_record.FontName.trimmed().isEmpty())
        choice.FontName = font.family();
    // The dialog offers whole sizes from 1 to 512; a size it could not show, such as 14.25 or
    // 600, stays exact when the user left the one shown.
    const int points = font.pointSize() > 0 ? font.pointSize() : qRound(QFontInfo(font).pointSizeF());
    if (points != m_shownSize || !isCaptionSize(m_record.FontSize))
        choice.FontSize = float(points);
    // The boxes follow the list's style and say what the sample shows.
    choice.FontBold = m_bold->isChecked();
    choice.FontItalic = m_italic->isChecked();
    // Without the effects offered, underline, strikethrough and colour stay as the record holds them.
    if (m_offersEffects) {
        choice.FontUnderline = font.underline();
        choice.FontStrikethru = font.strikeOut();
        // The colour shown for a system colour is the desktop's; left so, it stays the system colour.
        if (m_color != m_shownColor || !isValidColorValue(m_record.Color))
            choice.Color = fromQColor(m_color);
    }
    return choice;
}
