/*
 * Tests CommonDialog against ScriptedDialogs, a presenter that answers each dialog as the test
 * sets it and notes every dialog shown with the record it was given. Each test fills a
 * DialogRecord, builds a CommonDialog over that record and the presenter, calls one of its Show
 * methods, then compares the record and the presenter's notes. OK must write back only what the
 * dialog returned. Cancel must leave the record as it was and throw Failure only when CancelError
 * is set, and a presenter that throws must make the Show method fail as well. Values one dialog
 * sets must be what the next dialog is shown.
 */
#include "commands/commondialog.h"
#include "core/failure.h"
#include "scripteddialogs.h"

#include <QTest>

#include <functional>

namespace {

// A record in which every property holds something other than its start value.
DialogRecord filledRecord()
{
    DialogRecord record;
    record.Flags = 257;
    record.Filter = QStringLiteral("Text|*.txt");
    record.FilterIndex = 1;
    record.FileName = QStringLiteral("/pictures/old.jpg");
    record.Color = 0x00336699;
    record.FontName = QStringLiteral("Old Face");
    record.FontSize = 14.25f;
    record.FontBold = true;
    record.FontItalic = true;
    record.FontUnderline = true;
    record.FontStrikethru = true;
    return record;
}

// What the scripted font dialog picks: its face, size, four styles and foreColor go into the
// record, so the expected font row sets FontSize to 20.0f, clears all four style flags and takes
// foreColor as Color.
const CaptionStyle newFont { QStringLiteral("New Face"), FontSize::fromPoints(20), false, false, false, false,
    0x000000FF };

using Show = std::function<void(CommonDialog&)>;

} // namespace

// Show must be a registered metatype so that QTest data columns can hold it.
Q_DECLARE_METATYPE(Show)

class TestCommonDialog : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void okSetsWhatTheDialogReturns_data()
    {
        QTest::addColumn<Show>("show");
        QTest::addColumn<DialogRecord>("expected");
        DialogRecord color = filledRecord();
        // Matches dialogs.color set in the test function, so Color is the only property the colour
        // row expects to change.
        color.Color = 0x00FF8000;
        QTest::newRow("colour") << Show(&CommonDialog::ShowColor) << color;
        DialogRecord font = filledRecord();
        font.FontName = newFont.faceName;
        font.FontSize = 20.0f;
        font.FontBold = font.FontItalic = font.FontUnderline = font.FontStrikethru = false;
        font.Color = newFont.foreColor;
        QTest::newRow("font") << Show(&CommonDialog::ShowFont) << font;
        DialogRecord open = filledRecord();
        open.FileName = QStringLiteral("/pictures/new.jpg");
        QTest::newRow("open") << Show(&CommonDialog::ShowOpen) << open;
    }

    void okSetsWhatTheDialogReturns()
    {
        QFETCH(Show, show);
        QFETCH(DialogRecord, expected);
        // OK must act the same whatever CancelError holds, so both values are run, and expected
        // takes the same CancelError so that it is not counted as a change.
        for (const bool cancelError : { false, true }) {
            DialogRecord record = filledRecord();
            record.CancelError = cancelError;
            ScriptedDialogs dialogs;
            dialogs.color = 0x00FF8000;
            dialogs.font = newFont;
            dialogs.file = QStringLiteral("/pictures/new.jpg");
            CommonDialog dialog(record, dialogs);
            show(dialog);
            expected.CancelError = cancelError;
            QCOMPARE(record, expected);
            // Exactly one dialog was asked, and it was given the record as it stood before the
            // call.
            QCOMPARE(dialogs.records.size(), 1);
            DialogRecord before = filledRecord();
            before.CancelError = cancelError;
            QCOMPARE(dialogs.records.constFirst(), before);
        }
    }

    void cancelChangesNothingAndFailsOnlyWithCancelError_data()
    {
        QTest::addColumn<Show>("show");
        QTest::addColumn<bool>("cancelError");
        QTest::addColumn<bool>("broken");
        for (const bool cancelError : { false, true }) {
            const char* how = cancelError ? "with CancelError" : "without CancelError";
            QTest::addRow("colour %s", how) << Show(&CommonDialog::ShowColor) << cancelError << false;
            QTest::addRow("font %s", how) << Show(&CommonDialog::ShowFont) << cancelError << false;
            QTest::addRow("open %s", how) << Show(&CommonDialog::ShowOpen) << cancelError << false;
        }
        // The broken presenter throws even without CancelError, so this row expects a failure only
        // because the dialog cannot be shown.
        QTest::newRow("open that cannot be shown") << Show(&CommonDialog::ShowOpen) << false << true;
    }

    void cancelChangesNothingAndFailsOnlyWithCancelError()
    {
        QFETCH(Show, show);
        QFETCH(bool, cancelError);
        QFETCH(bool, broken);
        DialogRecord record = filledRecord();
        record.CancelError = cancelError;
        const DialogRecord before = record;
        ScriptedDialogs dialogs;
        dialogs.broken = broken;
        CommonDialog dialog(record, dialogs);
        bool failed = false;
        try {
            show(dialog);
        } catch (const Failure&) {
            failed = true;
        }
        // For example, "open that cannot be shown" has cancelError false and broken true, so
        // failed must be true; a plain cancel without CancelError must not fail.
        QCOMPARE(failed, cancelError || broken);
        QCOMPARE(record, before);
        // The dialog was asked, with the record as it was.
        QCOMPARE(dialogs.records, QList<DialogRecord> { before });
    }

    void propertiesKeepTheirValuesFromOneDialogToTheNext()
    {
        DialogRecord record;
        ScriptedDialogs dialogs;
        CommonDialog dialog(record, dialogs);
        // The record starts at its defaults. The font dialog's OK writes FontName and Color, and
        // the colour dialog's OK then overwrites Color.
        dialogs.font = newFont;
        dialog.ShowFont();
        dialogs.color = 0x00123456;
        dialog.ShowColor();
        // No file is scripted, so this open is a cancel, and it leaves FileName empty.
        dialog.ShowOpen(); // cancelled, CancelError false
        // The open dialog saw the colour chosen just before it, so each dialog is shown the record
        // as the earlier ones left it.
        QCOMPARE(dialogs.records.last().Color, 0x00123456);
        QCOMPARE(record.FontName, newFont.faceName);
        QCOMPARE(record.Color, 0x00123456);
        QCOMPARE(record.FileName, QString());
        QCOMPARE(dialogs.shown,
            QStringList({ QStringLiteral("font"), QStringLiteral("color"), QStringLiteral("file") }));
    }
};

QTEST_GUILESS_MAIN(TestCommonDialog)
#include "tst_commondialog.moc"
