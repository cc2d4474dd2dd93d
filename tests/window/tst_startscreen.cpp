/*
 * Checks guessStartScreen row by row: guess_data lists five variable values as byte arrays, an
 * Xft.dpi and the logical dpi and pixel ratio each row expects, and guess hands each row's inputs
 * to guessStartScreen in one brace-initialised argument and compares both fields of the
 * StartScreen it returns. The rows cover Xft.dpi alone, a font dpi that overrides it, scaling
 * switched off, rounding policies, screen factors and a scale that multiplies the rest.
 */
#include "window/startscreen.h"

#include <QTest>

// The screen guessed before the application exists, against what Qt 6.4's X11 platform gave a
// window under the same variables and Xft.dpi resource, as measured on Xvfb.
class TestStartScreen : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void guess_data()
    {
        // Each row's << values must follow this column order, or QTest fails the row on a type or
        // count mismatch.
        QTest::addColumn<QByteArray>("fontDpi");
        QTest::addColumn<QByteArray>("enableScaling");
        QTest::addColumn<QByteArray>("roundingPolicy");
        QTest::addColumn<QByteArray>("screenScaleFactors");
        QTest::addColumn<QByteArray>("scaleFactor");
        QTest::addColumn<int>("xftDpi");
        QTest::addColumn<int>("logicalDpi");
        QTest::addColumn<qreal>("pixelRatio");

        // Fills every column a row leaves unset, as in "nothing set".
        const QByteArray none;
        QTest::newRow("nothing set") << none << none << none << none << none << 0 << 96 << 1.0;
        QTest::newRow("Xft.dpi 192") << none << none << none << none << none << 192 << 96 << 2.0;
        // 144 / 96 gives the ratio 1.5, and the logical dpi stays 96.
        QTest::newRow("Xft.dpi 144") << none << none << none << none << none << 144 << 96 << 1.5;
        QTest::newRow("Xft.dpi 120") << none << none << none << none << none << 120 << 96 << 1.25;
        QTest::newRow("Xft.dpi 80 is not scaled down")
            << none << none << none << none << none << 80 << 80 << 1.0;
        QTest::newRow("scale 2") << none << none << none << none << QByteArray("2") << 0 << 96 << 2.0;
        QTest::newRow("scale 2 on Xft.dpi 192")
            << none << none << none << none << QByteArray("2") << 192 << 96 << 4.0;
        QTest::newRow("scale 1.3 on Xft.dpi 144")
            << none << none << none << none << QByteArray("1.3") << 144 << 96 << 1.95;
        QTest::newRow("a scale that is no number")
            << none << none << none << none << QByteArray("x") << 144 << 96 << 1.5;
        QTest::newRow("font dpi 192") << QByteArray("192") << none << none << none << none << 0 << 96 << 2.0;
        QTest::newRow("font dpi over Xft.dpi")
            << QByteArray("96") << none << none << none << none << 192 << 96 << 1.0;
        QTest::newRow("font dpi not whole")
            << QByteArray("144.5") << none << none << none << none << 80 << 80 << 1.0;
        QTest::newRow("font dpi 72") << QByteArray("72") << none << none << none << none << 80 << 72 << 1.0;
        QTest::newRow("no scaling") << none << QByteArray("0") << none << none << none << 192 << 192 << 1.0;
        QTest::newRow("no scaling, scale 2")
            << none << QByteArray("0") << none << none << QByteArray("2") << 144 << 144 << 2.0;
        // With scaling off, the screen factor still gives ratio 2, and the logical dpi drops to
        // 144 / 2 = 72.
        QTest::newRow("no scaling, screen factor 2")
            << none << QByteArray("0") << none << QByteArray("2") << none << 144 << 72 << 2.0;
        // 1.5 rounds up to 2, so the logical dpi is 144 / 2 = 72.
        QTest::newRow("rounded up") << none << none << QByteArray("Round") << none << none << 144 << 72
                                    << 2.0;
        QTest::newRow("rounded down")
            << none << none << QByteArray("Round") << none << none << 120 << 120 << 1.0;
        // The font dpi 120 replaces Xft's 144: 120 / 96 = 1.25 is raised to 2, and 120 / 2 = 60.
        QTest::newRow("ceiling") << QByteArray("120") << none << QByteArray("Ceil") << none << none << 144
                                 << 60 << 2.0;
        QTest::newRow("floor") << none << none << QByteArray("Floor") << none << none << 144 << 144 << 1.0;
        QTest::newRow("half down") << none << none << QByteArray("RoundPreferFloor") << none << none << 144
                                   << 144 << 1.0;
        QTest::newRow("screen factor") << none << none << none << QByteArray("2") << none << 144 << 96 << 2.0;
        // A factor of 1 leaves the Xft ratio of 1.5 in force.
        QTest::newRow("screen factor 1 is none")
            << none << none << none << QByteArray("1") << none << 144 << 96 << 1.5;
        // Only the first value before ";" counts, and it replaces the Xft ratio instead of
        // multiplying it.
        QTest::newRow("first screen's factor")
            << none << none << none << QByteArray("1.25;2") << none << 144 << 96 << 1.25;
        QTest::newRow("screen factor and scale")
            << none << none << none << QByteArray("2") << QByteArray("2") << 144 << 96 << 4.0;
    }

    void guess()
    {
        QFETCH(QByteArray, fontDpi);
        QFETCH(QByteArray, enableScaling);
        QFETCH(QByteArray, roundingPolicy);
        QFETCH(QByteArray, screenScaleFactors);
        QFETCH(QByteArray, scaleFactor);
        QFETCH(int, xftDpi);
        QFETCH(int, logicalDpi);
        QFETCH(qreal, pixelRatio);
        // The brace list follows the same order as the columns.
        const StartScreen screen = guessStartScreen(
            { fontDpi, enableScaling, roundingPolicy, screenScaleFactors, scaleFactor, xftDpi });
        QCOMPARE(screen.logicalDpi, logicalDpi);
        QCOMPARE(screen.pixelRatio, pixelRatio);
    }
};

// Runs the tests under a QCoreApplication only, so no GUI application or display connection is
// made.
QTEST_GUILESS_MAIN(TestStartScreen)
#include "tst_startscreen.moc"
