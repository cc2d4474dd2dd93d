#include "window/commandline.h"

#include <QCommandLineOption>
#include <QCommandLineParser>

#include <cstdio>

namespace {

const QString programName = QStringLiteral("sorvane");

QString helpText(const QCommandLineParser& parser)
{
    // Qt names the program by its path as typed, or by a placeholder before the application
    // exists; the usage line names it as the manual page does.
    QString options = parser.helpText();
    options.remove(0, options.indexOf(QLatin1Char('\n')) + 1);
    return QStringLiteral("Usage: %1 [options]\n").arg(programName) + options
        + QStringLiteral("\nQt's standard options are accepted as well, such as -platform NAME,\n"
                         "-display DISPLAY and -style STYLE. Other arguments are ignored with a warning.\n");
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
    parser.setApplicationDescription(QStringLiteral("A desktop clock over a photograph."));
    const QCommandLineOption help(
        { QStringLiteral("h"), QStringLiteral("help") }, QStringLiteral("Prints this help and exits."));
    const QCommandLineOption version(
        { QStringLiteral("v"), QStringLiteral("version") }, QStringLiteral("Prints the version and exits."));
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
        result.warning = QStringLiteral("%1: ignoring %2 (%1 --help lists the options)\n")
                             .arg(programName, ignored.join(QLatin1Char(' ')));
    }
    return result;
}

std::optional<int> answerCommandLine(int argc, char* argv[])
{
    QStringList arguments;
    for (int index = 0; index < argc; ++index)
        arguments.append(QString::fromLocal8Bit(argv[index]));
    const CommandLine commandLine = readCommandLine(arguments);
    if (commandLine.request == CommandLine::Request::RunClock)
        return std::nullopt;
    if (writeOut(commandLine.output))
        return 0;
    std::fprintf(stderr, "%s: cannot write to standard output\n", qPrintable(programName));
    return 1;
}

void warnAboutIgnoredArguments(const QStringList& arguments)
{
    const QString warning = readCommandLine(arguments).warning;
    if (!warning.isEmpty())
        std::fputs(warning.toLocal8Bit().constData(), stderr);
}
