/*
 * Tests parseFileFilter, which splits a filter string of bar-separated description and pattern
 * pairs into FileFilter entries. It also checks that the string pictureFilter returns parses into
 * its four entries. Each data row pins down one rule. An empty string gives no entries, and
 * semicolon-separated patterns are trimmed of spaces. "*.*" becomes "*", and a missing or empty
 * pattern becomes "*". A trailing bar adds nothing, and descriptions keep their spaces.
 */
#include "commands/filefilter.h"
#include "commands/picturecommand.h"

#include <QTest>

class TestFileFilter : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void parse_data()
    {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QList<FileFilter>>("expected");
        const QStringList every { QStringLiteral("*") };
        QTest::newRow("none") << QString() << QList<FileFilter> {};
        QTest::newRow("one") << QStringLiteral("Text (*.txt)|*.txt")
                             << QList<FileFilter> { { QStringLiteral("Text (*.txt)"),
                                    { QStringLiteral("*.txt") } } };
        // "*.*" is turned into "*" so that file names without a dot match as well.
        QTest::newRow("all files match names without a dot")
            << QStringLiteral("All|*.*") << QList<FileFilter> { { QStringLiteral("All"), every } };
        QTest::newRow("several patterns")
            << QStringLiteral("Pictures|*.jpg; *.gif;*.*")
            << QList<FileFilter> { { QStringLiteral("Pictures"),
                   { QStringLiteral("*.jpg"), QStringLiteral("*.gif"), QStringLiteral("*") } } };
        // The last description has no pattern after it, yet it still becomes an entry, one that
        // matches every file.
        QTest::newRow("description without a pattern")
            << QStringLiteral("Text|*.txt|Other")
            << QList<FileFilter> { { QStringLiteral("Text"), { QStringLiteral("*.txt") } },
                   { QStringLiteral("Other"), every } };
        QTest::newRow("empty pattern")
            << QStringLiteral("Any|") << QList<FileFilter> { { QStringLiteral("Any"), every } };
        // The bar after "*.txt" starts no new entry, unlike "Any|", where the empty text after the
        // bar is the pattern of an entry that already has its description.
        QTest::newRow("bar after the last pattern") << QStringLiteral(
            "Text|*.txt|") << QList<FileFilter> { { QStringLiteral("Text"), { QStringLiteral("*.txt") } } };
        QTest::newRow("spaces in descriptions are kept")
            << QStringLiteral("  Odd  |*.odd")
            << QList<FileFilter> { { QStringLiteral("  Odd  "), { QStringLiteral("*.odd") } } };
    }

    void parse()
    {
        QFETCH(QString, filter);
        QFETCH(QList<FileFilter>, expected);
        QCOMPARE(parseFileFilter(filter), expected);
    }

    void pictureFilterHasItsFourEntries()
    {
        // The descriptions are padded with spaces, and they must come back exactly as written,
        // trailing spaces included.
        const QList<FileFilter> entries = parseFileFilter(pictureFilter());
        const QList<FileFilter> expected {
            { QStringLiteral("All Files (*.*)  "), { QStringLiteral("*") } },
            { QStringLiteral("Bitmap   (*.bmp)"), { QStringLiteral("*.bmp") } },
            { QStringLiteral("Gif        (*.gif)"), { QStringLiteral("*.gif") } },
            { QStringLiteral("JPEG     (*.jpg)"), { QStringLiteral("*.jpg") } },
        };
        QCOMPARE(entries, expected);
    }
};

QTEST_GUILESS_MAIN(TestFileFilter)
#include "tst_filefilter.moc"
