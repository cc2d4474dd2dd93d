/*
 * Tests settingsFileBytes, which writes the lines of a SettingsLines each followed by CR LF, and
 * readSettingsCells, which splits file bytes into settingsLineCount optional cells. The read rows
 * accept CR LF, lone CR and lone LF as line ends, keep spaces, and leave every cell after the
 * file's last line unset. The rows with eight lines read, while those with nine, a NUL byte or
 * undecodable code page bytes throw Failure.
 */
#include "core/failure.h"
#include "settings/settingslines.h"

#include <QTest>

namespace {

// Builds a QStringList from u"" literals so that each row's expected lines stay short.
QStringList strings(std::initializer_list<QStringView> items)
{
    QStringList list;
    for (QStringView item : items)
        list << item.toString();
    return list;
}

} // namespace

class TestSettingsLines : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void everyLineEndsWithCrLf()
    {
        // The eighth line is a null QString, yet it still gets its CR LF, so the file ends with
        // two line ends in a row.
        const SettingsLines lines { QStringLiteral("Arial"), QStringLiteral("12"), QStringLiteral("True"),
            QStringLiteral("False"), QStringLiteral("False"), QStringLiteral("False"), QStringLiteral("255"),
            QString() };
        QCOMPARE(settingsFileBytes(lines),
            QByteArray("Arial\r\n12\r\nTrue\r\nFalse\r\nFalse\r\nFalse\r\n255\r\n\r\n"));
    }

    void writtenLinesReadBack()
    {
        // Text with code page and UTF-8-only characters, an empty line in the middle and a
        // negative number must all come back cell by cell.
        const SettingsLines lines { QStringLiteral("ＭＳ ゴシック"), QStringLiteral("14.25"),
            QStringLiteral("True"), QStringLiteral("False"), QString(), QStringLiteral("False"),
            QStringLiteral("-2147483640"), QStringLiteral("Café/été.jpg") };
        const SettingsCells cells = readSettingsCells(settingsFileBytes(lines));
        // Each cell is compared as an optional, so the empty fifth line must read back as a set
        // empty string, not as unset.
        for (size_t i = 0; i < settingsLineCount; ++i)
            QCOMPARE(cells[i], std::optional(lines[i]));
    }

    void read_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("expected");
        // An empty file has no lines, so every cell stays unset.
        QTest::newRow("empty file") << QByteArray() << QStringList();
        QTest::newRow("CR LF after the last line") << QByteArray("a\r\nb\r\n") << strings({ u"a", u"b" });
        QTest::newRow("no line end after the last line") << QByteArray("a\r\nb") << strings({ u"a", u"b" });
        // The second CR LF ends a line of its own, so the file has two lines, the last one empty.
        QTest::newRow("two CR LF at the end make an empty line")
            << QByteArray("a\r\n\r\n") << strings({ u"a", u"" });
        QTest::newRow("CR LF alone is one empty line") << QByteArray("\r\n") << strings({ u"" });
        // A lone CR ends a line just as CR LF does.
        QTest::newRow("lone CR") << QByteArray("a\rb\r") << strings({ u"a", u"b" });
        QTest::newRow("lone LF") << QByteArray("a\nb\n") << strings({ u"a", u"b" });
        // "a\r\r\nb": the first CR ends "a", and the CR LF that follows ends one empty line, so CR
        // LF counts as a single line end.
        QTest::newRow("CR then CR LF") << QByteArray("a\r\r\nb") << strings({ u"a", u"", u"b" });
        // LF followed by CR is two line ends, unlike CR followed by LF, so an empty line lies
        // between a and b.
        QTest::newRow("LF then CR") << QByteArray("a\n\rb") << strings({ u"a", u"", u"b" });
        QTest::newRow("two lone LF make an empty line")
            << QByteArray("a\n\nb") << strings({ u"a", u"", u"b" });
        QTest::newRow("two lone CR make an empty line")
            << QByteArray("a\r\rb") << strings({ u"a", u"", u"b" });
        QTest::newRow("LF alone is one empty line") << QByteArray("\n") << strings({ u"" });
        QTest::newRow("CR LF then LF") << QByteArray("a\r\n\nb") << strings({ u"a", u"", u"b" });
        QTest::newRow("LF then CR LF") << QByteArray("a\n\r\nb") << strings({ u"a", u"", u"b" });
        // Traced: LF ends "", CR ends "", CR LF ends "", LF ends "", and "1" runs to the end,
        // giving five cells.
        QTest::newRow("empty lines of every kind")
            << QByteArray("\n\r\r\n\n1") << strings({ u"", u"", u"", u"", u"1" });
        // Leading and trailing spaces and tabs are kept; cells are not trimmed.
        QTest::newRow("spaces kept") << QByteArray(" a \r\n\tb\r\n") << strings({ u" a ", u"\tb" });
        QTest::newRow("eight lines") << QByteArray("1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8\r\n")
                                     << strings({ u"1", u"2", u"3", u"4", u"5", u"6", u"7", u"8" });
        // The eighth line is empty and ended by CR LF, which is still eight lines, unlike the
        // ninth-line row among the damaged files.
        QTest::newRow("eight lines, the last one empty")
            << QByteArray("1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n\r\n")
            << strings({ u"1", u"2", u"3", u"4", u"5", u"6", u"7", u"" });
        QTest::newRow("code page 932")
            << QByteArray::fromHex("826c827220835383568362834e0d0a") << strings({ u"ＭＳ ゴシック" });
    }

    void read()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, expected);
        const SettingsCells cells = readSettingsCells(bytes);
        for (size_t i = 0; i < settingsLineCount; ++i) {
            // Cells past the expected lines must be unset, not empty strings.
            if (qsizetype(i) < expected.size())
                QCOMPARE(cells[i], std::optional(expected[qsizetype(i)]));
            else
                QVERIFY2(!cells[i], qPrintable(QStringLiteral("cell %1 should be unset").arg(i)));
        }
    }

    void damagedFileFails_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        // The same bytes as the eight-line row with one more CR LF: that CR LF ends a ninth, empty
        // line, and reading fails.
        QTest::newRow("an extra CR LF makes a ninth line")
            << QByteArray("1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8\r\n\r\n");
        QTest::newRow("nine lines without a last line end")
            << QByteArray("1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8\r\n9");
        // Lone LF ends count toward the line limit just as CR LF does.
        QTest::newRow("nine lines ended by lone LF") << QByteArray("1\n2\n3\n4\n5\n6\n7\n8\n9\n");
        // The length 8 is given so that the QByteArray keeps the NUL and the bytes after it,
        // rather than stopping at the NUL.
        QTest::newRow("NUL byte") << QByteArray("Ari\0al\r\n", 8);
        // One line that cannot be decoded makes the whole read fail, even though later lines are
        // valid.
        QTest::newRow("invalid code page 932") << QByteArray("Arial\x82\r\n12\r\n");
    }

    void damagedFileFails()
    {
        QFETCH(QByteArray, bytes);
        QVERIFY_THROWS_EXCEPTION(Failure, readSettingsCells(bytes));
    }
};

QTEST_GUILESS_MAIN(TestSettingsLines)
#include "tst_settingslines.moc"
