#include "window/application.h"

#include "core/messagelanguage.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <cstdio>
#include <cstdlib>

namespace {

QTranslator* installCatalogue(QCoreApplication& app, const QString& fileName, const QString& folder)
{
    auto* translator = new QTranslator(&app);
    if (!translator->load(fileName, folder)) {
        delete translator;
        return nullptr;
    }
    app.installTranslator(translator);
    return translator;
}

QString programFolder()
{
    return QStringLiteral(":/translations");
}

QString qtFolder()
{
    return QLibraryInfo::path(QLibraryInfo::TranslationsPath);
}

// The languages of the catalogues in a folder, "de" of "sorvane_de.qm". The names are matched here:
// a name filter would compile a regular expression, and map the library that runs it, at every start.
QStringList cataloguesIn(const QString& folder, const QString& catalogue)
{
    QStringList languages;
    const QString prefix = catalogue + QLatin1Char('_');
    const QString suffix = QStringLiteral(".qm");
    const QDir directory(folder);
    for (const QString& file : directory.entryList(QDir::Files)) {
        if (file.startsWith(prefix) && file.endsWith(suffix) && QFileInfo(directory, file).isReadable())
            languages << file.mid(prefix.size()).chopped(suffix.size());
    }
    return languages;
}

QString qtLanguage(const MessageEnvironment& environment)
{
    const QString program = programLanguage(environment);
    return program.isEmpty()
        ? chooseCatalogue(environment, cataloguesIn(qtFolder(), QStringLiteral("qtbase")))
        : program;
}

// The environment of a desktop whose locale is this one, LANGUAGE unset.
MessageEnvironment environmentOf(const QLocale& locale)
{
    return { QString(), QString(), QString(), locale.name() };
}

QTranslator* installQt(QCoreApplication& app, const QString& language)
{
    return language.isEmpty() ? nullptr
                              : installCatalogue(app, QStringLiteral("qtbase_") + language, qtFolder());
}

QTranslator* installProgram(QCoreApplication& app, const QString& language)
{
    // The words as written have no catalogue.
    if (language.isEmpty() || language == u"en")
        return nullptr;
    return installCatalogue(app, QStringLiteral("sorvane_") + language, programFolder());
}

} // namespace

void setUpApplication(QApplication& app)
{
    app.setApplicationName(QStringLiteral("sorvane"));
    app.setApplicationDisplayName(QStringLiteral("Sorvane"));
    app.setApplicationVersion(QStringLiteral(SORVANE_VERSION));
    app.setDesktopFileName(QStringLiteral(SORVANE_APP_ID));

    // The captions keep the face name they were made with; this desktop draws it with
    // a Japanese gothic face that is installed, rather than a Latin fallback.
    const QStringList gothicFaces { QStringLiteral("IPAGothic"), QStringLiteral("IPAexGothic"),
        QStringLiteral("Noto Sans CJK JP"), QStringLiteral("Noto Sans Mono CJK JP"),
        QStringLiteral("VL Gothic"), QStringLiteral("TakaoGothic") };
    QFont::insertSubstitutions(QStringLiteral("ＭＳ ゴシック"), gothicFaces);
    QFont::insertSubstitutions(QStringLiteral("MS Gothic"), gothicFaces);

    installTranslations(app, MessageEnvironment::ofProcess());
}

QString programLanguage(const MessageEnvironment& environment)
{
    QStringList available = cataloguesIn(programFolder(), QStringLiteral("sorvane"));
    available << QStringLiteral("en");
    return chooseCatalogue(environment, available);
}

void installTranslations(QCoreApplication& app, const MessageEnvironment& environment)
{
    installQt(app, qtLanguage(environment));
    installProgram(app, programLanguage(environment));
}

QTranslator* installQtTranslations(QCoreApplication& app, const QLocale& locale)
{
    return installQt(app, qtLanguage(environmentOf(locale)));
}

QTranslator* installProgramTranslations(QCoreApplication& app, const QLocale& locale)
{
    return installProgram(app, programLanguage(environmentOf(locale)));
}

void endRun(int exitCode)
{
    std::fflush(nullptr);
    std::_Exit(exitCode);
}
