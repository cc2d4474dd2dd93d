#include "window/commandline.h"

#include "window/application.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QLocale>

#include <cstdio>

namespace {

const QString programName = QStringLiteral("sorvane");

QString helpText(const QCommandLineParser& parser)
{
    // Qt names the program by its path as typed, or by a placeholder before the application
    // exists; the usage line names it as the manual page does.
    QString options = parser.helpText();
    options.remove(0, options.indexOf(QLatin1Char('\n')) + 1);
    return QCoreApplication::translate("CommandLine", "Usage: %1 [options]").arg(programName)
        + QLatin1Char('\n') + options
        + QLatin1Char('\n')
        //: Qt's options and their arguments in capitals stay as they are.
        + QCoreApplication::translate("CommandLine",
            "Qt's standard options are accepted as well, such as -platform NAME,\n"
            "-display DISPLAY and -style STYLE. Other arguments are ignored with a warning.")
        + QLatin1Char('\n');
}

// An argument as the user could type it again: quoted when it holds a space or is empty, and on
// the one line whatever it holds.
QString shownArgument(QString argument)
{
    for (QChar& character : argument) {
        if (character.category() == QChar::Other_Control)
            character = QLatin1Char('?');
    }
    if (argument.isEmpty() || argument.contains(QLatin1Char(' ')))
        return QLatin1Char('"') + argument + QLatin1Char('"');
    return argument;
}

bool writeOut(const QString& text)
{
    const QByteArray bytes = text.toLocal8Bit();
    return std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout) == size_t(bytes.size())
        && std::fflush(stdout) == 0;
}

} // namespace

CommandLine readCommandLine(const QStringList& arguments)
{
    QCommandLineParser parser;
    // Qt's own options are single words after one dash (-platform, -reverse); read as letters,
    // -reverse would hold a -v.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.setApplicationDescription(
        QCoreApplication::translate("CommandLine", "A desktop clock over a photograph."));
    const QCommandLineOption help({ QStringLiteral("h"), QStringLiteral("help") },
        QCoreApplication::translate("CommandLine", "Prints this help and exits."));
    const QCommandLineOption version({ QStringLiteral("v"), QStringLiteral("version") },
        QCoreApplication::translate("CommandLine", "Prints the version and exits."));
    parser.addOption(help);
    parser.addOption(version);
    // Unknown words are no error here; they are ignored below.
    parser.parse(arguments);

    CommandLine result;
    if (parser.isSet(help)) {
        result.request = CommandLine::Request::ShowHelp;
        result.output = helpText(parser);
    } else if (parser.isSet(version)) {
        result.request = CommandLine::Request::ShowVersion;
        result.output = programName + QLatin1Char(' ') + QStringLiteral(SORVANE_VERSION) + QLatin1Char('\n');
    } else if (arguments.size() > 1) {
        QStringList ignored;
        for (const QString& argument : arguments.mid(1))
            ignored.append(shownArgument(argument));
        //: %1 is the program's name, %2 the arguments it ignores.
        result.warning
            = QCoreApplication::translate("CommandLine", "%1: ignoring %2 (%1 --help lists the options)")
                  .arg(programName, ignored.join(QLatin1Char(' ')))
            + QLatin1Char('\n');
    }
    return result;
}

std::optional<int> answerCommandLine(int argc, char* argv[])
{
    QStringList arguments;
    for (int index = 0; index < argc; ++index)
        arguments.append(QString::fromLocal8Bit(argv[index]));
    if (readCommandLine(arguments).request == CommandLine::Request::RunClock)
        return std::nullopt;
    // The answer speaks the user's language. Translations need an application, and one of Qt Core
    // opens no display.
    QCoreApplication app(argc, argv);
    installQtTranslations(app, QLocale::system());
    installProgramTranslations(app, QLocale::system());
    const CommandLine commandLine = readCommandLine(arguments);
    if (writeOut(commandLine.output))
        return 0;
    //: %1 is the program's name.
    const QString failure
        = QCoreApplication::translate("CommandLine", "%1: cannot write to standard output").arg(programName)
        + QLatin1Char('\n');
    std::fputs(failure.toLocal8Bit().constData(), stderr);
    return 1;
}

void warnAboutIgnoredArguments(const QStringList& arguments)
{
    const QString warning = readCommandLine(arguments).warning;
    if (!warning.isEmpty())
        std::fputs(warning.toLocal8Bit().constData(), stderr);
}
