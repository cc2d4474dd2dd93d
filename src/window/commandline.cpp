#include "window/commandline.h"

#include "core/isolated.h"
#include "core/messagelanguage.h"
#include "window/application.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QCoreApplication>

#include <climits>
#include <cstdio>
#include <cwchar>

namespace {

const QString programName = QStringLiteral("sorvane");

// Qt's Hebrew catalogue leaves its command line's words in English; ours gives the heading, in
// Qt's own wording for the languages whose catalogue has it.
[[maybe_unused]] const char* const optionsHeading = QT_TRANSLATE_NOOP("QCommandLineParser", "Options:");

// A word put into a sentence of the terminal's output: set apart from a sentence that reads right
// to left, so that "-h, --help" or a path reads as typed in Arabic or Hebrew. A sentence that reads
// left to right keeps its bytes plain, for the terminals and scripts that show or match the marks.
QString inSentence(const QString& word, bool rightToLeft)
{
    return rightToLeft ? isolated(word) : word;
}

// The options' names at the start of each option's line.
QString withOptionsIsolated(const QString& options, bool rightToLeft)
{
    QStringList lines = options.split(QLatin1Char('\n'));
    for (QString& line : lines) {
        if (!line.startsWith(QStringLiteral("  -")))
            continue;
        const qsizetype end = line.indexOf(QStringLiteral("  "), 2);
        const qsizetype namesEnd = end < 0 ? line.size() : end;
        line = line.left(2) + inSentence(line.mid(2, namesEnd - 2), rightToLeft) + line.mid(namesEnd);
    }
    return lines.join(QLatin1Char('\n'));
}

QString helpText(const QCommandLineParser& parser)
{
    // Qt names the program by its path as typed, or by a placeholder before the application
    // exists; the usage line names it as the manual page does.
    QString options = parser.helpText();
    options.remove(0, options.indexOf(QLatin1Char('\n')) + 1);
    const QString usage = QCoreApplication::translate("CommandLine", "Usage: %1 [options]");
    const bool rightToLeft = usage.isRightToLeft();
    return usage.arg(inSentence(programName, rightToLeft)) + QLatin1Char('\n')
        + withOptionsIsolated(options, rightToLeft)
        + QLatin1Char('\n')
        //: %1, %2 and %3 are Qt's options with their arguments, as typed.
        + QCoreApplication::translate("CommandLine",
            "Qt's standard options are accepted as well, such as %1,\n"
            "%2 and %3. Other arguments are ignored with a warning.")
              .arg(inSentence(QStringLiteral("-platform NAME"), rightToLeft),
                  inSentence(QStringLiteral("-display DISPLAY"), rightToLeft),
                  inSentence(QStringLiteral("-style STYLE"), rightToLeft))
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

// The text in the encoding of the locale's characters, as the terminal reads them: Qt writes
// UTF-8 whatever the locale, which a terminal of ISO-8859-1 or KOI8-R shows as two wrong letters.
// A letter the encoding lacks is a question mark; a mark of direction that it lacks is left out.
QByteArray inLocaleEncoding(const QString& text)
{
    QByteArray bytes;
    std::mbstate_t state {};
    char encoded[MB_LEN_MAX];
    for (const char32_t character : text.toUcs4()) {
        const std::size_t length = std::wcrtomb(encoded, wchar_t(character), &state);
        if (length != std::size_t(-1)) {
            bytes.append(encoded, qsizetype(length));
            continue;
        }
        state = {};
        if (QChar::category(character) != QChar::Other_Format)
            bytes.append('?');
    }
    return bytes;
}

bool writeOut(const QString& text)
{
    const QByteArray bytes = inLocaleEncoding(text);
    return std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout) == size_t(bytes.size())
        && std::fflush(stdout) == 0;
}

void writeError(const QString& text)
{
    std::fputs(inLocaleEncoding(text).constData(), stderr);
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
        // A count of its own: lupdate's reader of the sources does not end on a cast in the call.
        const int count = int(arguments.size()) - 1;
        //: %1 is the program's name, %2 the arguments it ignores, %3 the command that lists the options.
        const QString sentence = QCoreApplication::translate(
            "CommandLine", "%1: ignoring %2 (%3 lists the options)", nullptr, count);
        const bool rightToLeft = sentence.isRightToLeft();
        QStringList ignored;
        for (const QString& argument : arguments.mid(1))
            ignored.append(inSentence(shownArgument(argument), rightToLeft));
        result.warning = sentence.arg(inSentence(programName, rightToLeft), ignored.join(QLatin1Char(' ')),
                             inSentence(programName + QStringLiteral(" --help"), rightToLeft))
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
    installTranslations(app, MessageEnvironment::ofProcess());
    const CommandLine commandLine = readCommandLine(arguments);
    if (writeOut(commandLine.output))
        return 0;
    //: %1 is the program's name.
    const QString sentence
        = QCoreApplication::translate("CommandLine", "%1: cannot write to standard output");
    const QString failure
        = sentence.arg(inSentence(programName, sentence.isRightToLeft())) + QLatin1Char('\n');
    writeError(failure);
    return 1;
}

void warnAboutIgnoredArguments(const QStringList& arguments)
{
    const QString warning = readCommandLine(arguments).warning;
    if (!warning.isEmpty())
        writeError(warning);
}
