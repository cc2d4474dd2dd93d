/*
 * Tests settingsFilePath, which puts sorvane.dat in the program folder when that folder can be
 * written, and otherwise in a sorvane folder under XDG_CONFIG_HOME or, when that is unset, under
 * HOME/.config. Some tests pass whether the folder is writable as a second argument; others let
 * the function check the real folder. The tests change XDG_CONFIG_HOME and HOME, so init saves
 * both before each test and cleanup puts them back after it.
 */
#include "settings/settingslocation.h"

#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

class TestSettingsLocation : public QObject {
    Q_OBJECT

private:
    // qgetenv gives a null QByteArray for a variable that is not set, which is how cleanup tells
    // unset apart from set to empty.
    QByteArray m_configHome;
    QByteArray m_home;

private Q_SLOTS:
    void init()
    {
        m_configHome = qgetenv("XDG_CONFIG_HOME");
        m_home = qgetenv("HOME");
    }

    void cleanup()
    {
        // A variable that was unset before the test is unset again, rather than left set to an
        // empty value.
        if (m_configHome.isNull())
            qunsetenv("XDG_CONFIG_HOME");
        else
            qputenv("XDG_CONFIG_HOME", m_configHome);
        qputenv("HOME", m_home);
    }

    void joinedToTheProgramFolder_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("expected");
        // The folder and file name are joined with one "/" and no cleaning, so the root and
        // trailing-separator rows keep a doubled slash.
        QTest::newRow("folder") << QStringLiteral("/opt/sorvane")
                                << QStringLiteral("/opt/sorvane/sorvane.dat");
        QTest::newRow("root") << QStringLiteral("/") << QStringLiteral("//sorvane.dat");
        QTest::newRow("trailing separator")
            << QStringLiteral("/opt/sorvane/") << QStringLiteral("/opt/sorvane//sorvane.dat");
        QTest::newRow("Japanese folder")
            << QStringLiteral("/home/ユーザー/時計") << QStringLiteral("/home/ユーザー/時計/sorvane.dat");
    }

    void joinedToTheProgramFolder()
    {
        QFETCH(QString, folder);
        QFETCH(QString, expected);
        // true states that the folder is writable, so no disk check decides the result.
        QCOMPARE(settingsFilePath(folder, true), expected);
    }

    void unwritableFolderUsesTheConfigFolder()
    {
        // The fallback is XDG_CONFIG_HOME followed by a sorvane folder, then the file name.
        qputenv("XDG_CONFIG_HOME", "/tmp/sorvane-config-test");
        QCOMPARE(settingsFilePath(QStringLiteral("/usr/bin"), false),
            QStringLiteral("/tmp/sorvane-config-test/sorvane/sorvane.dat"));
    }

    void configFolderDefaultsToDotConfig()
    {
        // With XDG_CONFIG_HOME unset, HOME plus /.config takes its place.
        qunsetenv("XDG_CONFIG_HOME");
        qputenv("HOME", "/tmp/sorvane-home-test");
        QCOMPARE(settingsFilePath(QStringLiteral("/usr/bin"), false),
            QStringLiteral("/tmp/sorvane-home-test/.config/sorvane/sorvane.dat"));
    }

    void writableFolderIsTheProgramFolder()
    {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        // Without the second argument the folder itself is checked, and a fresh temporary folder
        // can be written.
        QCOMPARE(settingsFilePath(folder.path()), folder.path() + QStringLiteral("/sorvane.dat"));
    }

    void folderTheUserCannotWriteUsesTheConfigFolder_data()
    {
        QTest::addColumn<QString>("folder");
        // An empty folder tells the test to use its own temporary folder, made read-only below.
        QTest::newRow("read-only folder of the user's own") << QString();
        QTest::newRow("installed program's folder") << QStringLiteral("/usr/bin");
    }

    // The folder is there and may be read, but the user cannot write it, as with an installed copy.
    void folderTheUserCannotWriteUsesTheConfigFolder()
    {
        QFETCH(QString, folder);
        // Root may write a folder whatever its permission bits, so under root the read-only row
        // would prove nothing.
        QVERIFY2(::geteuid() != 0,
            "Root may write any folder: run this test as a user, as tests/run_unprivileged.sh does");
        QTemporaryDir own;
        QVERIFY(own.isValid());
        if (folder.isEmpty()) {
            folder = own.path();
            // Read and execute for the owner only: the folder can be listed and entered but not
            // written.
            QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
        }
        // Write permission is given back before QTemporaryDir removes the folder; the guard is
        // declared after own, so it runs first.
        const auto restore = qScopeGuard([&] {
            QFile::setPermissions(own.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        });
        // Confirms that the folder exists, so the fallback comes from its permissions and not from
        // its absence.
        QVERIFY(QFileInfo(folder).isDir());
        qputenv("XDG_CONFIG_HOME", "/tmp/sorvane-config-test");
        QCOMPARE(settingsFilePath(folder), QStringLiteral("/tmp/sorvane-config-test/sorvane/sorvane.dat"));
    }

    void missingFolderCannotBeWritten()
    {
        // A folder that is not there cannot be written, whoever runs the program.
        qputenv("XDG_CONFIG_HOME", "/tmp/sorvane-config-test");
        // The path does not exist, so even root would not be able to write it, and the config
        // folder is chosen.
        QCOMPARE(settingsFilePath(QStringLiteral("/nonexistent/sorvane-program")),
            QStringLiteral("/tmp/sorvane-config-test/sorvane/sorvane.dat"));
    }
};

QTEST_GUILESS_MAIN(TestSettingsLocation)
#include "tst_settingslocation.moc"
