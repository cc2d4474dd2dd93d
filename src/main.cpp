#include "settings/settingslocation.h"
#include "window/application.h"
#include "window/closeonsignal.h"
#include "window/commandline.h"
#include "window/form1.h"

#include <QApplication>
#include <QFileInfo>

int main(int argc, char* argv[])
{
    if (const std::optional<int> status = answerCommandLine(argc, argv))
        return *status;
    // The picture decodes while Qt starts: the program's folder as Qt would find it later.
    const QString settingsPath
        = settingsFilePath(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath());
    Form1::loadPictureAhead(settingsPath);
    QApplication app(argc, argv);
    setUpApplication(app);
    warnAboutIgnoredArguments(QCoreApplication::arguments());
    Form1 window(settingsPath);
    closeOnSignals(window);
    window.show();
    endRun(app.exec());
}
