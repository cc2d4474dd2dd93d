#include "window/application.h"

#include <QApplication>
#include <QFont>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <cstdio>
#include <cstdlib>

namespace {

QTranslator* installTranslations(
    QCoreApplication& app, const QLocale& locale, const QString& catalogue, const QString& folder)
{
    auto* translator = new QTranslator(&app);
    if (!translator->load(locale, catalogue, QStringLiteral("_"), folder)) {
        delete translator;
        return nullptr;
    }
    app.installTranslator(translator);
    return translator;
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

    installQtTranslations(app, QLocale::system());
    installProgramTranslations(app, QLocale::system());
}

QTranslator* installQtTranslations(QCoreApplication& app, const QLocale& locale)
{
    return installTranslations(
        app, locale, QStringLiteral("qtbase"), QLibraryInfo::path(QLibraryInfo::TranslationsPath));
}

QTranslator* installProgramTranslations(QCoreApplication& app, const QLocale& locale)
{
    return installTranslations(app, locale, QStringLiteral("sorvane"), QStringLiteral(":/translations"));
}

void endRun(int exitCode)
{
    std::fflush(nullptr);
    std::_Exit(exitCode);
}
