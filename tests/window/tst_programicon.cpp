#include "window/programicon.h"

#include <QTest>

// The icons as libpng reads them for the window, against Qt's own reading of the same PNGs: the
// byte order of the words and the edges' translucency.
class TestProgramIcon : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { Q_INIT_RESOURCE(icons); }

    void sameAsQt_data()
    {
        QTest::addColumn<int>("size");
        for (const int size : { 16, 32, 48 })
            QTest::addRow("%d pixels", size) << size;
    }

    void sameAsQt()
    {
        QFETCH(int, size);
        const QString resource = QStringLiteral(":/icons/sorvane-%1.png").arg(size);
        const QImage read = programIconImage(resource);
        const QImage expected = QImage(resource).convertToFormat(QImage::Format_ARGB32);
        QCOMPARE(read.size(), QSize(size, size));
        QCOMPARE(read.format(), QImage::Format_ARGB32);
        // Transparent pixels are where a wrong alpha shows.
        int transparent = 0;
        for (int y = 0; y < size; ++y) {
            for (int x = 0; x < size; ++x) {
                QCOMPARE(read.pixel(x, y), expected.pixel(x, y));
                transparent += qAlpha(read.pixel(x, y)) < 255;
            }
        }
        QVERIFY2(transparent > 0, "the icon has no transparent pixel to compare");
    }

    void notAPicture()
    {
        QVERIFY(programIconImage(QStringLiteral(":/icons/none.png")).isNull());
        // A resource that is there but no PNG.
        QVERIFY(programIconImage(QStringLiteral(":/translations")).isNull());
    }
};

QTEST_GUILESS_MAIN(TestProgramIcon)
#include "tst_programicon.moc"
