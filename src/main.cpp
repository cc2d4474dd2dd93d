#include "settings/settings.h"
#include "settings/settingslocation.h"
#include "window/application.h"
#include "window/closeonsignal.h"
#include "window/commandline.h"
#include "window/form1.h"

#include <QApplication>
#include <QFileInfo>

#include <utility>

int main(int argc, char* argv[])
{
    if (const std::optional<int> status = answerCommandLine(argc, argv))
        return *status;
    // The picture decodes while Qt starts: the program's folder as Qt would find it later, and the
    // settings read once for both.
    const QString settingsPath
        = settingsFilePath(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath());
    SettingsRead settings = readSettings(settingsPath);
    Form1::loadPictureAhead(settings);
    QApplication app(argc, argv);
    setUpApplication(app);
    warnAboutIgnoredArguments(QCoreApplication::arguments());
    Form1 window(settingsPath, std::move(settings));
    closeOnSignals(window);
    window.show();
    endRun(app.exec());
}
