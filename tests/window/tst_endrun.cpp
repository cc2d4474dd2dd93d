#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

// The process's end after the close: at once, with its exit code and its output whole, whether a
// picture still decodes or not (the window system's teardown can hang).
class TestEndRun : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void endsWithTheExitCode_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QByteArray>("output");
        // A return would wait for the decoder, which never ends by itself.
        QTest::newRow("picture still decoding") << QStringLiteral("loading") << QByteArray("saved");
        QTest::newRow("nothing decoding") << QStringLiteral("idle") << QByteArray("saved");
    }

    void endsWithTheExitCode()
    {
        QFETCH(QString, mode);
        QFETCH(QByteArray, output);
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        QProcess child;
        child.start(QStringLiteral(SORVANE_END_RUN_CHILD), { folder.path(), mode });
        QVERIFY2(child.waitForFinished(-1), qPrintable(child.errorString()));
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QCOMPARE(child.readAllStandardOutput(), output);
        QCOMPARE(child.exitCode(), 7);
    }
};

QTEST_GUILESS_MAIN(TestEndRun)
#include "tst_endrun.moc"
