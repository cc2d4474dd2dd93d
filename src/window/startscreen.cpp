#include "window/startscreen.h"

#include <QList>

#include <xcb/xcb.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <optional>

namespace {

constexpr int baseDpi = 96;

// Qt takes QT_FONT_DPI as a whole number or not at all.
std::optional<int> wholeDpi(const QByteArray& text)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    return ok && value > 0 ? std::optional<int>(value) : std::nullopt;
}

std::optional<double> positiveNumber(const QByteArray& text)
{
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    return ok && value > 0 ? std::optional<double>(value) : std::nullopt;
}

// The platform's scale as the rounding policy leaves it; Qt's default passes it through.
double rounded(double factor, const QByteArray& policy)
{
    if (policy == "Round")
        return qRound(factor);
    if (policy == "Ceil")
        return std::ceil(factor);
    if (policy == "Floor")
        return std::floor(factor);
    if (policy == "RoundPreferFloor")
        return factor - std::floor(factor) > 0.5 ? std::ceil(factor) : std::floor(factor);
    return factor;
}

// The first screen's factor of a list such as "1.5;2"; nothing for names ("HDMI-1=2"), as the
// screen the window goes to is not known, and for 1, which Qt takes as no factor at all.
std::optional<double> firstScreenFactor(const QByteArray& factors)
{
    const QByteArray first = factors.split(';').constFirst();
    if (first.contains('='))
        return std::nullopt;
    const std::optional<double> factor = positiveNumber(first);
    return factor && *factor != 1 ? factor : std::nullopt;
}

// The platform Qt will pick: QT_QPA_PLATFORM's first, or Wayland in a Wayland session.
bool runsOnX11()
{
    const QByteArray chosen = qgetenv("QT_QPA_PLATFORM");
    if (!chosen.isEmpty())
        return chosen.startsWith("xcb");
    return qgetenv("XDG_SESSION_TYPE") != "wayland" && qEnvironmentVariableIsSet("DISPLAY");
}

// The Xft.dpi resource as Qt's X11 platform reads it from the first screen's resource database;
// 0 when unset or the server cannot be reached.
int xftDpi()
{
    int screenNumber = 0;
    const std::unique_ptr<xcb_connection_t, void (*)(xcb_connection_t*)> connection(
        xcb_connect(nullptr, &screenNumber), xcb_disconnect);
    if (xcb_connection_has_error(connection.get()))
        return 0;
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection.get()));
    for (int i = 0; i < screenNumber && screens.rem; ++i)
        xcb_screen_next(&screens);
    if (!screens.rem)
        return 0;
    constexpr uint32_t longestResources = 64 * 1024;
    const std::unique_ptr<xcb_get_property_reply_t, void (*)(void*)> reply(
        xcb_get_property_reply(connection.get(),
            xcb_get_property(connection.get(), false, screens.data->root, XCB_ATOM_RESOURCE_MANAGER,
                XCB_ATOM_STRING, 0, longestResources / 4),
            nullptr),
        std::free);
    if (!reply)
        return 0;
    const QByteArray resources(static_cast<const char*>(xcb_get_property_value(reply.get())),
        xcb_get_property_value_length(reply.get()));
    for (const QByteArray& line : resources.split('\n')) {
        if (line.startsWith("Xft.dpi:"))
            return qRound(line.mid(int(qstrlen("Xft.dpi:"))).trimmed().toDouble());
    }
    return 0;
}

} // namespace

StartScreenEnvironment StartScreenEnvironment::ofProcess()
{
    StartScreenEnvironment environment;
    environment.fontDpi = qgetenv("QT_FONT_DPI");
    environment.enableScaling = qgetenv("QT_ENABLE_HIGHDPI_SCALING");
    environment.roundingPolicy = qgetenv("QT_SCALE_FACTOR_ROUNDING_POLICY");
    environment.screenScaleFactors = qgetenv("QT_SCREEN_SCALE_FACTORS");
    environment.scaleFactor = qgetenv("QT_SCALE_FACTOR");
    // QT_FONT_DPI stands in for the platform's own, which then need not be asked.
    if (!wholeDpi(environment.fontDpi) && runsOnX11())
        environment.platformDpi = xftDpi();
    return environment;
}

StartScreen guessStartScreen(const StartScreenEnvironment& environment)
{
    const std::optional<int> fontDpi = wholeDpi(environment.fontDpi);
    const double platformDpi = fontDpi ? *fontDpi
        : environment.platformDpi > 0  ? environment.platformDpi
                                       : baseDpi;
    const double userScale = positiveNumber(environment.scaleFactor).value_or(1);
    const std::optional<double> screenFactor = firstScreenFactor(environment.screenScaleFactors);
    // Qt scales by the platform's dots per inch unless told not to; a screen's own factor
    // replaces that scale, and shrinks the dots per inch even where Qt does not scale.
    if (environment.enableScaling.trimmed() == "0") {
        const double screen = screenFactor.value_or(1);
        return { qRound(platformDpi / screen), screen * userScale };
    }
    const double platformScale = std::max(1.0, rounded(platformDpi / baseDpi, environment.roundingPolicy));
    return { qRound(platformDpi / platformScale), screenFactor.value_or(platformScale) * userScale };
}
