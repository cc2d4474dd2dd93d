#include "settings/settingslocation.h"
#include "window/application.h"
#include "window/closeonsignal.h"
#include "window/form1.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    setUpApplication(app);
    Form1 window(settingsFilePath(QCoreApplication::applicationDirPath()));
    closeOnSignals(window);
    window.show();
    return endRun(app.exec());
}
