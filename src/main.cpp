#include "application.h"
#include "closeonsignal.h"
#include "form1.h"
#include "settingslocation.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    setUpApplication(app);
    Form1 window(settingsFilePath(QCoreApplication::applicationDirPath()));
    closeOnSignals(window);
    window.show();
    return app.exec();
}
