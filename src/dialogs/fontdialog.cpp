/*
 * Builds the font dialog from Qt widgets around one DialogRecord, m_choice, the only state that
 * its controls reflect. Each control's signal turns the user's change into a new record through
 * the rules in fontchoice; choose() stores that record and showChoice() writes it back into every
 * control. showChoice() sets controls whose signals lead back to choose(), so it touches only
 * values that differ, and choose() stops on an unchanged record, which ends the loop. Colours stay
 * as the record's value and are resolved against the palette kept at construction whenever they
 * are shown or returned.
 */
#include "dialogs/fontdialog.h"

#include "dialogs/fontchoice.h"
#include "dialogs/qttext.h"
#include "screen/screencolor.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QStringListModel>
#include <QVBoxLayout>

namespace {

// Qt's common point sizes as text for the size list; a size not among them appears in the field
// with no matching row.
QStringList standardSizes()
{
    QStringList sizes;
    for (const int points : QFontDatabase::standardSizes())
        sizes << QString::number(points);
    return sizes;
}

QListView* listOf(QStringListModel* model, QWidget* parent)
{
    // Rows cannot be edited, and only one can be selected at a time; the models are parented to
    // the dialog, not to the views.
    auto* list = new QListView(parent);
    list->setModel(model);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    return list;
}

// The families a user can pick: those the system keeps private for its own interface are left out.
QStringList listedFamilies()
{
    QStringList families = QFontDatabase::families();
    families.removeIf([](const QString& family) { return QFontDatabase::isPrivateFamily(family); });
    return families;
}

// A few letters of the family's own script, as a word in that script would show them.
QString sampleText(const QString& family)
{
    return QFontDatabase::writingSystemSample(sampleWritingSystem(QFontDatabase::writingSystems(family)));
}

void setChecked(QCheckBox* box, bool checked)
{
    if (box->isChecked() != checked)
        box->setChecked(checked);
}

} // namespace

// Members initialise in declaration order, so m_choice is fitted to the parent's palette before
// m_screenPalette keeps the same palette; without a parent, the dialog's own palette serves.
FontDialog::FontDialog(const DialogRecord& record, QWidget* parent)
    : QDialog(parent)
    , m_choice(fontDialogStart(record, parent ? parent->palette() : palette()))
    , m_screenPalette(parent ? parent->palette() : palette())
    , m_families(listedFamilies())
{
    // Flags 1 asks for the screen's fonts only: every font this desktop lists is one.
    setWindowTitle(qtText("QFontDialog", "Select Font"));
    // The controls must exist before showChoice fills them, and the face field takes focus so that
    // typing starts there.
    buildControls();
    showChoice();
    m_familyEdit->setFocus();
}

void FontDialog::buildControls()
{
    m_familyModel = new QStringListModel(m_families, this);
    m_sizeModel = new QStringListModel(standardSizes(), this);

    auto* familyLabel = new QLabel(qtText("QFontDialog", "&Font"), this);
    m_familyEdit = new QLineEdit(this);
    m_familyEdit->setObjectName(QStringLiteral("familyEdit"));
    familyLabel->setBuddy(m_familyEdit);
    m_familyList = listOf(m_familyModel, this);
    m_familyList->setObjectName(QStringLiteral("familyList"));
    m_familyList->setMinimumWidth(220);

    auto* sizeLabel = new QLabel(qtText("QFontDialog", "&Size"), this);
    m_sizeEdit = new QLineEdit(this);
    m_sizeEdit->setObjectName(QStringLiteral("sizeEdit"));
    // The validator keeps typed sizes within withPoints' range of 1..512; an empty field reads as
    // 0, which withPoints ignores.
    m_sizeEdit->setValidator(new QIntValidator(1, 512, m_sizeEdit));
    sizeLabel->setBuddy(m_sizeEdit);
    m_sizeList = listOf(m_sizeModel, this);
    m_sizeList->setObjectName(QStringLiteral("sizeList"));
    // Twice the width of five digits.
    m_sizeList->setFixedWidth(m_sizeList->fontMetrics().horizontalAdvance(QStringLiteral("00000")) * 2);

    // Many faces, Japanese ones above all, come in one style; the captions draw them bold or
    // slanted all the same, so the style is two boxes rather than the face's list of styles.
    auto* style = new QGroupBox(qtText("QFontDialog", "Font st&yle"), this);
    m_bold = new QCheckBox(qtText("QFontDatabase", "Bold"), style);
    m_bold->setObjectName(QStringLiteral("boldBox"));
    m_italic = new QCheckBox(qtText("QFontDatabase", "Italic"), style);
    m_italic->setObjectName(QStringLiteral("italicBox"));
    auto* styleLayout = new QVBoxLayout(style);
    styleLayout->addWidget(m_bold);
    styleLayout->addWidget(m_italic);
    styleLayout->addStretch();

    m_effects = new QGroupBox(qtText("QFontDialog", "Effects"), this);
    m_strikeout = new QCheckBox(qtText("QFontDialog", "Stri&keout"), m_effects);
    m_strikeout->setObjectName(QStringLiteral("strikeoutBox"));
    m_underline = new QCheckBox(qtText("QFontDialog", "&Underline"), m_effects);
    m_underline->setObjectName(QStringLiteral("underlineBox"));
    auto* effectsLayout = new QVBoxLayout(m_effects);
    effectsLayout->addWidget(m_strikeout);
    effectsLayout->addWidget(m_underline);
    // The colour row exists only when effects are offered; otherwise m_swatch stays null, which
    // showChoice checks.
    if (m_choice.Flags & fontDialogOffersEffects) {
        m_swatch = new QFrame(m_effects);
        m_swatch->setObjectName(QStringLiteral("colorSwatch"));
        m_swatch->setFrameShape(QFrame::Box);
        m_swatch->setFixedSize(24, 16);
        m_swatch->setAutoFillBackground(true);
        auto* colorButton = new QPushButton(qtText("QColorDialog", "Select Color"), m_effects);
        colorButton->setObjectName(QStringLiteral("colorButton"));
        colorButton->setAutoDefault(false);
        connect(colorButton, &QPushButton::clicked, this, &FontDialog::pickColor);
        auto* colorRow = new QHBoxLayout;
        colorRow->addWidget(m_swatch);
        colorRow->addWidget(colorButton);
        colorRow->addStretch();
        effectsLayout->addLayout(colorRow);
    } else {
        // Without the effects offered they stay as the record holds them, so none is shown.
        m_strikeout->hide();
        m_underline->hide();
        m_effects->hide();
    }

    auto* sample = new QGroupBox(qtText("QFontDialog", "Sample"), this);
    m_sample = new QLineEdit(sample);
    m_sample->setObjectName(QStringLiteral("sample"));
    m_sample->setAlignment(Qt::AlignCenter);
    m_sample->setMinimumHeight(60);
    auto* sampleLayout = new QVBoxLayout(sample);
    sampleLayout->addWidget(m_sample);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);

    auto* grid = new QGridLayout(this);
    grid->addWidget(familyLabel, 0, 0);
    grid->addWidget(sizeLabel, 0, 1);
    grid->addWidget(m_familyEdit, 1, 0);
    grid->addWidget(m_sizeEdit, 1, 1);
    grid->addWidget(m_familyList, 2, 0);
    grid->addWidget(m_sizeList, 2, 1);
    auto* styleRow = new QHBoxLayout;
    styleRow->addWidget(style);
    styleRow->addWidget(m_effects);
    grid->addLayout(styleRow, 3, 0, 1, 2);
    grid->addWidget(sample, 4, 0, 1, 2);
    grid->addWidget(buttons, 5, 0, 1, 2);

    // Each control hands its change to choose(), which shows the new record in every control.
    connect(m_familyEdit, &QLineEdit::textEdited, this, &FontDialog::familyEdited);
    // showChoice's own selection of the row also fires this; withFamily then returns m_choice
    // unchanged, so the typed text stays.
    connect(m_familyList->selectionModel(), &QItemSelectionModel::currentChanged, this,
        [this](const QModelIndex& at) {
            const DialogRecord next = withFamily(m_choice, at.data().toString());
            // Another family picked in the list replaces what was typed, even a beginning of its name.
            if (next != m_choice)
                m_familyEdit->clear();
            choose(next);
        });
    // Each keystroke is applied at once; empty or unparsable text gives 0, which changes nothing.
    connect(m_sizeEdit, &QLineEdit::textEdited, this,
        [this](const QString& text) { choose(withPoints(m_choice, text.toInt())); });
    connect(m_sizeList->selectionModel(), &QItemSelectionModel::currentChanged, this,
        [this](const QModelIndex& at) { choose(withPoints(m_choice, at.data().toInt())); });
    // One handler per box through a member pointer: each toggle copies the record, sets that one
    // field and hands the copy to choose().
    const auto box = [this](QCheckBox* checkBox, bool DialogRecord::*property) {
        connect(checkBox, &QCheckBox::toggled, this, [this, property](bool checked) {
            DialogRecord next = m_choice;
            next.*property = checked;
            choose(next);
        });
    };
    box(m_bold, &DialogRecord::FontBold);
    box(m_italic, &DialogRecord::FontItalic);
    box(m_strikeout, &DialogRecord::FontStrikethru);
    box(m_underline, &DialogRecord::FontUnderline);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

// Rebuilt from the record each time, so it has the drawn family and whole points, not the record's
// exact values.
QFont FontDialog::currentFont() const
{
    return shownFont(m_choice);
}

// A system colour value is resolved through the palette kept at construction, not the current one.
QColor FontDialog::color() const
{
    return toQColor(m_choice.Color, m_screenPalette);
}

void FontDialog::setCurrentFont(const QFont& font)
{
    // Goes through choose() like a user's pick, so the controls update only when something
    // changed.
    choose(withFont(m_choice, font));
}

void FontDialog::choose(const DialogRecord& choice)
{
    // An equal record stops here, which ends the round trip of controls that showChoice sets
    // firing their signals.
    if (choice == m_choice)
        return;
    m_choice = choice;
    showChoice();
}

void FontDialog::showChoice()
{
    // The family comes from the rebuilt font, so it is the installed one that shownFamily
    // resolved.
    const QFont font = currentFont();
    const QString family = font.family();
    // What the user is typing stays while it leads to the family shown.
    const QString typed = m_familyEdit->text();
    // A beginning such as "ti" for the family "Times" stays, whatever its case; any other text is
    // replaced by the full name.
    if (typed.isEmpty() || !family.startsWith(typed, Qt::CaseInsensitive))
        m_familyEdit->setText(family);
    // indexOf gives -1 for a family that is not listed, such as a private one, and the model turns
    // -1 into an invalid index.
    const QModelIndex familyAt = m_familyModel->index(int(m_families.indexOf(family)));
    if (m_familyList->currentIndex() != familyAt)
        m_familyList->setCurrentIndex(familyAt);
    // Scrolled on every call, so the current row comes into view even when it was already current.
    m_familyList->scrollTo(familyAt);

    const int points = font.pointSize();
    // Rewritten only when the number differs, so the user's text and cursor stay while they mean
    // the shown size.
    if (m_sizeEdit->text().toInt() != points)
        m_sizeEdit->setText(QString::number(points));
    // A size that is not among the standard ones gives an invalid index, as with the families.
    const QModelIndex sizeAt
        = m_sizeModel->index(int(m_sizeModel->stringList().indexOf(QString::number(points))));
    if (m_sizeList->currentIndex() != sizeAt)
        m_sizeList->setCurrentIndex(sizeAt);
    m_sizeList->scrollTo(sizeAt);

    // The hidden effect boxes are set too; their toggles hand back a record equal to m_choice,
    // which choose() ignores.
    setChecked(m_bold, m_choice.FontBold);
    setChecked(m_italic, m_choice.FontItalic);
    setChecked(m_strikeout, m_choice.FontStrikethru);
    setChecked(m_underline, m_choice.FontUnderline);

    // setText clears isModified and only the user's typing sets it, so a sample that the user
    // edited survives changes of family.
    m_sample->setFont(font);
    // What the user typed into the sample stays; otherwise it shows the new family's script.
    if (!m_sample->isModified())
        m_sample->setText(sampleText(family));
    // With a colour row only: the swatch's fill and the sample's text take the resolved colour.
    if (m_swatch) {
        QPalette swatch = m_swatch->palette();
        swatch.setColor(QPalette::Window, color());
        m_swatch->setPalette(swatch);
        QPalette sample = m_sample->palette();
        sample.setColor(QPalette::Text, color());
        m_sample->setPalette(sample);
    }
}

void FontDialog::familyEdited(const QString& typed)
{
    // Text that leads to no family gives an empty name, which withFamily ignores, so the record
    // keeps its face while the user types.
    choose(withFamily(m_choice, familyTyped(m_families, typed)));
}

void FontDialog::pickColor()
{
    // The picker starts from the resolved colour; picking that same colour keeps the record's own
    // value, through withColor.
    QColorDialog dialog(color(), this);
    dialog.setOption(QColorDialog::DontUseNativeDialog);
    if (dialog.exec() == QDialog::Accepted)
        choose(withColor(m_choice, dialog.selectedColor(), m_screenPalette));
}
