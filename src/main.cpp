#include "settings/settingslocation.h"
#include "window/application.h"
#include "window/closeonsignal.h"
#include "window/commandline.h"
#include "window/form1.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    if (const std::optional<int> status = answerCommandLine(argc, argv))
        return *status;
    QApplication app(argc, argv);
    setUpApplication(app);
    warnAboutIgnoredArguments(QCoreApplication::arguments());
    Form1 window(settingsFilePath(QCoreApplication::applicationDirPath()));
    closeOnSignals(window);
    window.show();
    endRun(app.exec());
}
