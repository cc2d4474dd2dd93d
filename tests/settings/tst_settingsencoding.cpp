/*
 * Tests that encodeSettingsText turns text into code page 932 bytes or into UTF-8, and that
 * decodeSettingsBytes reads either form back. The encode rows fix the exact bytes, and the
 * roundTrip rows check that decoding the encoded bytes restores the text. The decode rows fix how
 * known bytes are read, and the damaged rows expect a Failure. The rows expect code page bytes
 * only when every character fits the code page and the text comes back unchanged; otherwise the
 * whole text is UTF-8. missingCodePageGivesUtf8 names a code page the system lacks and expects
 * plain UTF-8 that still reads back.
 */
#include "core/failure.h"
#include "settings/settingsencoding.h"

#include <QTest>

class TestSettingsEncoding : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void encode_data()
    {
        // Each row pairs the input text with the exact bytes the encoder must produce.
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("caption face")
            << QStringLiteral("ＭＳ ゴシック") << QByteArray::fromHex("826c827220835383568362834e");
        // ASCII text is the same in both encodings, and the CR LF is kept as it is.
        QTest::newRow("ASCII") << QStringLiteral("14.25\r\n") << QByteArray("14.25\r\n");
        // The path mixes kanji and backslashes, and the row expects code page bytes in which each
        // separator is still the single byte 0x5C.
        QTest::newRow("backslash stays 0x5C")
            << QStringLiteral("C:\\写真\\海.jpg") << QByteArray::fromHex("433a5c8eca905e5c8a432e6a7067");
        // é has no code page 932 form, so the text is written as UTF-8 rather than losing the
        // character.
        QTest::newRow("accented Latin falls back to UTF-8")
            << QStringLiteral("Café/été.jpg") << QByteArray("Caf\xC3\xA9/\xC3\xA9t\xC3\xA9.jpg");
        // Both wave dashes become 81 60, which reads back as the full-width tilde.
        QTest::newRow("a character that would come back as another")
            << QStringLiteral("〜") << QByteArray("\xE3\x80\x9C");
        // The encoding is chosen once for the whole text, so the kanji that the code page could
        // hold are also written as UTF-8.
        QTest::newRow("one character outside the code page makes all UTF-8")
            << QStringLiteral("写真é") << QByteArray("\xE5\x86\x99\xE7\x9C\x9F\xC3\xA9");
        // In code page 932 these two half-width katakana are C2 B1, which is UTF-8 for "±".
        QTest::newRow("code page bytes that read as UTF-8")
            << QStringLiteral("ﾂｱ") << QByteArray("\xEF\xBE\x82\xEF\xBD\xB1");
        // A null QString encodes to an empty QByteArray, not to an error.
        QTest::newRow("empty") << QString() << QByteArray();
    }

    void encode()
    {
        QFETCH(QString, text);
        QFETCH(QByteArray, expected);
        // Bytes are compared as spaced hex so that a failure shows which byte differs.
        QCOMPARE(encodeSettingsText(text).toHex(' '), expected.toHex(' '));
    }

    // A system without the code page still saves, and what it saves reads back.
    void missingCodePageGivesUtf8()
    {
        QFETCH(QString, text);
        // The second argument names the code page, and a name the system does not know must still
        // give a save rather than a failure.
        const QByteArray bytes = encodeSettingsText(text, "NO-SUCH-CODE-PAGE");
        // For every roundTrip row the bytes must be exactly the text's UTF-8, even for texts that
        // would otherwise be code page bytes.
        QCOMPARE(bytes.toHex(' '), text.toUtf8().toHex(' '));
        // Decoding with the default code page must still restore the text, so valid UTF-8 is read
        // as UTF-8.
        QCOMPARE(decodeSettingsBytes(bytes), text);
    }
    // Reuses the roundTrip rows, so each text is checked both with and without the code page.
    void missingCodePageGivesUtf8_data() { roundTrip_data(); }

    void roundTrip_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("caption face") << QStringLiteral("ＭＳ ゴシック\r\n");
        QTest::newRow("Japanese path") << QStringLiteral("/home/ユーザー/写真/桜 の 木.jpg");
        QTest::newRow("backslash path") << QStringLiteral("C:\\Documents and Settings\\写真\\表.bmp");
        QTest::newRow("accented path") << QStringLiteral("Café/été.jpg");
        QTest::newRow("half-width katakana") << QStringLiteral("ﾂｱ ｶﾀｶﾅ");
        // Both characters in one string: per the comment above, the code page would turn them into
        // the same bytes, so only UTF-8 keeps them apart.
        QTest::newRow("wave dash and full-width tilde") << QStringLiteral("〜～");
        QTest::newRow("minus signs") << QStringLiteral("−－-");
        // A character outside the basic plane is a surrogate pair in QString, and both halves must
        // come back.
        QTest::newRow("outside the basic plane") << QStringLiteral("😀.png");
        // A leading byte-order mark is part of the text and must not be dropped when it is read.
        QTest::newRow("leading byte-order mark") << QStringLiteral("\uFEFFname");
        QTest::newRow("tilde and yen") << QStringLiteral("~¥\\");
    }

    void roundTrip()
    {
        QFETCH(QString, text);
        // The round trip itself: encode with the default code page, then decode.
        QCOMPARE(decodeSettingsBytes(encodeSettingsText(text)), text);
    }

    void decode_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("expected");
        // The bytes the caption-face encode row produces read back as the same text.
        QTest::newRow("code page 932")
            << QByteArray::fromHex("826c827220835383568362834e") << QStringLiteral("ＭＳ ゴシック");
        QTest::newRow("UTF-8") << QByteArray("Caf\xC3\xA9") << QStringLiteral("Café");
        // The last byte, 0x5C, stands alone after two two-byte characters and must read as a
        // backslash.
        QTest::newRow("backslash in code page 932")
            << QByteArray::fromHex("8eca905e5c") << QStringLiteral("写真\\");
        // These single bytes are not valid UTF-8, since each is a continuation byte with no lead,
        // so they are read as code page half-width katakana.
        QTest::newRow("half-width katakana in code page 932")
            << QByteArray("\xB6\xC0") << QStringLiteral("ｶﾀ");
    }

    void decode()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, expected);
        QCOMPARE(decodeSettingsBytes(bytes), expected);
    }

    void damagedBytesFail_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        // Each row leaves a code page lead byte without a usable second byte: at the end, or
        // before CR, a space or a control character. No valid UTF-8 reading fits either, so
        // decoding must fail instead of guessing.
        QTest::newRow("lead byte at the end") << QByteArray("Arial\x82");
        QTest::newRow("lead byte before a line end") << QByteArray("Arial\x82\r\n");
        QTest::newRow("lead byte before a space") << QByteArray("\x82 ");
        QTest::newRow("lead byte before a control") << QByteArray("\x83\x1F");
    }

    void damagedBytesFail()
    {
        QFETCH(QByteArray, bytes);
        QVERIFY_THROWS_EXCEPTION(Failure, decodeSettingsBytes(bytes));
    }

    // Only valid UTF-8 is read as UTF-8: overlong forms, surrogates and text past U+10FFFF are not.
    void readsAsUtf8OnlyWhatIsValid_data()
    {
        // valid means the bytes must decode exactly as QString::fromUtf8 reads them.
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("valid");
        QTest::newRow("ASCII") << QByteArray("plain") << true;
        QTest::newRow("two bytes") << QByteArray("\xC3\xA9") << true;
        QTest::newRow("three bytes") << QByteArray("\xE5\x86\x99") << true;
        QTest::newRow("four bytes") << QByteArray("\xF0\x9F\x98\x80") << true;
        // F4 8F BF BF is U+10FFFF, the highest code point UTF-8 allows.
        QTest::newRow("last code point") << QByteArray("\xF4\x8F\xBF\xBF") << true;
        // C0 80 spends two bytes on a character that fits in one, which strict UTF-8 rejects.
        QTest::newRow("overlong two bytes") << QByteArray("\xC0\x80") << false;
        QTest::newRow("overlong three bytes") << QByteArray("\xE0\x80\xAF") << false;
        QTest::newRow("overlong four bytes") << QByteArray("\xF0\x8F\xBF\xBF") << false;
        // ED A0 80 would encode U+D800, a surrogate, which UTF-8 may not carry.
        QTest::newRow("surrogate") << QByteArray("\xED\xA0\x80") << false;
        QTest::newRow("above the last code point") << QByteArray("\xF4\x90\x80\x80") << false;
        // The three-byte sequence stops after its second byte.
        QTest::newRow("cut short") << QByteArray("\xE5\x86") << false;
        QTest::newRow("continuation alone") << QByteArray("\x80") << false;
        // Code page text whose lead bytes do not form UTF-8 sequences.
        QTest::newRow("code page 932 text") << QByteArray::fromHex("826c8272") << false;
    }

    void readsAsUtf8OnlyWhatIsValid()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, valid);
        if (valid) {
            QCOMPARE(decodeSettingsBytes(bytes), QString::fromUtf8(bytes));
            return;
        }
        // Read as code page 932, or refused; never as UTF-8 with replacement characters.
        try {
            const QString text = decodeSettingsBytes(bytes);
            // Either a code page reading or a Failure is accepted, so the test checks only that no
            // replacement character crept in.
            QVERIFY2(!text.contains(QChar::ReplacementCharacter), qPrintable(text));
            // fromUtf8 reads invalid bytes leniently, so an equal result would mean the lenient
            // UTF-8 reading was used.
            QVERIFY(text != QString::fromUtf8(bytes));
        } catch (const Failure&) {
        }
    }
};

// Builds a main that runs the test object with a core application only, since no widgets are made.
QTEST_GUILESS_MAIN(TestSettingsEncoding)
#include "tst_settingsencoding.moc"
