#include "settingssaveloopstates.h"
#include "testfiles.h"

#include <QFile>
#include <QLocale>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <thread>

namespace {

} // namespace

// A process killed while it saves leaves the settings file as it was or as it was to be,
// never cut off: the new file takes the old one's place only when it is complete.
class TestSettingsKill : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QLocale::setDefault(QLocale::c()); }

    void killedSaveLeavesAWholeFile()
    {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QString path = folder.filePath(QStringLiteral("sorvane.dat"));
        SaveSettings(savedStateA(), folder.filePath(QStringLiteral("a.dat")));
        SaveSettings(savedStateB(), folder.filePath(QStringLiteral("b.dat")));
        const QByteArray fileA = fileBytes(folder.filePath(QStringLiteral("a.dat")));
        const QByteArray fileB = fileBytes(folder.filePath(QStringLiteral("b.dat")));
        QVERIFY(fileB.size() > 2 * 4096);

        // Fixed, so that a failure can be run again as it was.
        QRandomGenerator random(20240611);
        int sawA = 0;
        int sawB = 0;
        for (int round = 0; round < 120; ++round) {
            QProcess saver;
            saver.start(QStringLiteral(SORVANE_SAVE_LOOP), { path });
            QVERIFY2(saver.waitForReadyRead(10000),
                qPrintable(QStringLiteral("round %1: no first save").arg(round)));
            std::this_thread::sleep_for(std::chrono::microseconds(random.bounded(20000)));
            ::kill(pid_t(saver.processId()), SIGKILL);
            QVERIFY(saver.waitForFinished(10000));
            QCOMPARE(saver.exitStatus(), QProcess::CrashExit);

            const QByteArray left = fileBytes(path);
            QVERIFY2(left == fileA || left == fileB,
                qPrintable(QStringLiteral("round %1: the file holds %2 bytes, neither whole file")
                               .arg(round)
                               .arg(left.size())));
            ++(left == fileA ? sawA : sawB);
        }
        // Kills came at different points of the loop, not always at the same one.
        QVERIFY2(
            sawA > 0 && sawB > 0, qPrintable(QStringLiteral("A %1 times, B %2 times").arg(sawA).arg(sawB)));
    }
};

QTEST_GUILESS_MAIN(TestSettingsKill)
#include "tst_settingskill.moc"
