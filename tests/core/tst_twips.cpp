/*
 * Checks the conversion from twips, 1440 to the inch, to device pixels at a given dots per inch. A
 * length rounds to the nearest pixel with halves going up. A box converts its edges, and its pixel
 * size is the distance between those rounded edges.
 */
#include "core/twips.h"

#include <QTest>

class TestTwips : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Pixels are twips × dpi / 1440: 4830 × 96 / 1440 = 322, and 4815 × 144 / 1440 = 481.5 rounds
    // to 482. -15 × 144 / 1440 = -1.5 rounds up to -1, while -1.6 goes to -2. In the last row,
    // 1440 × 63360 × 600 is beyond int, so it passes only if the product is formed in a wider
    // type.
    void lengthIsRoundedToTheNearestPixel_data()
    {
        QTest::addColumn<int>("twips");
        QTest::addColumn<int>("dpi");
        QTest::addColumn<int>("pixels");
        QTest::newRow("client width at 96") << 4830 << 96 << 322;
        QTest::newRow("one pixel at 96") << 15 << 96 << 1;
        QTest::newRow("under half a pixel") << 7 << 96 << 0;
        QTest::newRow("over half a pixel") << 8 << 96 << 1;
        QTest::newRow("a half pixel rounds up") << 4815 << 144 << 482;
        QTest::newRow("a quarter pixel rounds down") << 4815 << 72 << 241;
        QTest::newRow("a quarter pixel at 120") << 2655 << 120 << 221;
        QTest::newRow("doubled at 192") << 2655 << 192 << 354;
        QTest::newRow("negative half rounds up") << -15 << 144 << -1;
        QTest::newRow("negative past the half") << -16 << 144 << -2;
        QTest::newRow("a mile of twips at 600") << 1440 * 63360 << 600 << 63360 * 600;
    }

    void lengthIsRoundedToTheNearestPixel()
    {
        QFETCH(int, twips);
        QFETCH(int, dpi);
        QFETCH(int, pixels);
        QCOMPARE(twipsToPixels(twips, dpi), pixels);
    }

    // At 144 the time box spans 2760 to 4815 twips, that is 276 to 481.5, which rounds to 482, so
    // it is 206 wide. The sliver from 10 to 20 twips at 96 maps to 0.67 and 1.33, both of which
    // round to pixel 1, so its width is 0. In the last row x uses 192 and y uses 96, giving 642 by
    // 241.
    void boxKeepsItsEdges_data()
    {
        QTest::addColumn<QRect>("twips");
        QTest::addColumn<int>("dpiX");
        QTest::addColumn<int>("dpiY");
        QTest::addColumn<QRect>("pixels");
        QTest::newRow("date box at 96") << QRect(120, 120, 2535, 495) << 96 << 96 << QRect(8, 8, 169, 33);
        QTest::newRow("time box at 144")
            << QRect(2760, 120, 2055, 495) << 144 << 144 << QRect(276, 12, 206, 50);
        QTest::newRow("date box at 72") << QRect(120, 120, 2535, 495) << 72 << 72 << QRect(6, 6, 127, 25);
        // Rounded on its own the size would be one pixel; the edges round to the same pixel.
        QTest::newRow("a sliver between pixels") << QRect(10, 10, 10, 10) << 96 << 96 << QRect(1, 1, 0, 0);
        QTest::newRow("each axis its own resolution")
            << QRect(0, 0, 4815, 3615) << 192 << 96 << QRect(0, 0, 642, 241);
    }

    void boxKeepsItsEdges()
    {
        QFETCH(QRect, twips);
        QFETCH(int, dpiX);
        QFETCH(int, dpiY);
        QFETCH(QRect, pixels);
        QCOMPARE(twipsToPixels(twips, dpiX, dpiY), pixels);
    }
};

QTEST_GUILESS_MAIN(TestTwips)
#include "tst_twips.moc"
