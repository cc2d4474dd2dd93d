#include "window/form1.h"

#include "commands/colorcommand.h"
#include "commands/fontcommand.h"
#include "commands/picturecommand.h"
#include "core/failure.h"
#include "core/isolated.h"
#include "core/twips.h"
#include "picture/picturecache.h"
#include "screen/screencolor.h"
#include "settings/settingsfile.h"
#include "window/captionlabel.h"
#include "window/fixedstate.h"
#include "window/imagebox.h"
#include "window/programicon.h"
#include "window/startscreen.h"
#include "window/titlebar.h"
#include "window/windowaccessibility.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QDateTime>
#include <QGuiApplication>
#include <QImageReader>
#include <QLocale>
#include <QMenu>
#include <QMessageBox>
#include <QScreen>
#include <QWindow>

#include <chrono>
#include <exception>
#include <initializer_list>
#include <utility>

namespace {

// The window's layout in twips. The picture leaves the client area's right-most column and
// bottom row of pixels uncovered.
constexpr QSize clientTwips(4830, 3630);
constexpr QRect image1Twips(0, 0, 4815, 3615);
constexpr QRect label1Twips(2760, 120, 2055, 495);
constexpr QRect label2Twips(120, 120, 2535, 495);

// How long the picture started ahead may decode while the window waits to show with it, in the
// decoder's processor time, so that the same picture takes the same way on a busy machine: a
// camera's photograph decodes within it, and one that takes longer follows with the clock going.
// A machine too busy to give it that time holds the window no longer than the longest wait.
constexpr std::chrono::milliseconds aheadDecoding(250);
constexpr std::chrono::milliseconds longestAheadWait(1500);

// The window's client area at a resolution, without any title bar of its own.
QSize clientPixels(const QPoint& dpi)
{
    return QSize(twipsToPixels(clientTwips.width(), dpi.x()), twipsToPixels(clientTwips.height(), dpi.y()));
}

// A box of the layout in pixels. Below 96 dots per inch the uncovered edge's twips can round to no
// pixel; it keeps one.
QRect boxPixels(const QRect& twips, const QPoint& dpi)
{
    const QSize client = clientPixels(dpi);
    const QRect covered(0, 0, client.width() - 1, client.height() - 1);
    return twipsToPixels(twips, dpi.x(), dpi.y()).intersected(covered);
}

// A decoded picture as the window state holds it; a null image is the empty picture.
Picture shared(const QImage& image)
{
    return image.isNull() ? Picture() : std::make_shared<const QImage>(image);
}

// The window's background is the desktop's 3-D face colour.
void fillWithFaceColour(QWidget& window)
{
    QPalette background = window.palette();
    background.setColor(QPalette::Window, toQColor(buttonFaceColor, background));
    window.setPalette(background);
    window.setAutoFillBackground(true);
}

// What the user is told when the save at close fails.
QString descriptionOf(const std::exception& error)
{
    if (const auto* failure = dynamic_cast<const Failure*>(&error))
        return failure->description();
    return QString::fromLocal8Bit(error.what());
}

} // namespace

Form1::Form1(const QString& settingsPath, QWidget* parent)
    : Form1(settingsPath, readSettings(settingsPath), parent)
{
}

Form1::Form1(const QString& settingsPath, SettingsRead settings, QWidget* parent)
    : QWidget(parent,
        Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
            | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint)
    , m_settingsPath(settingsPath)
    , m_settingsAtStart(std::move(settings))
    , m_locale(CaptionLocale::from(QLocale::system()))
    , m_clock(&QDateTime::currentSecsSinceEpoch)
    , m_writeSettings(writeSettingsFile)
{
    // First: Qt keeps the accessible interface it makes for an object, even before the window is done.
    installWindowAccessibility();
    setWindowTitle(QStringLiteral("Sorvane"));
    // The icons are compiled into a static library, whose resource the linker keeps only when it is named.
    Q_INIT_RESOURCE(icons);
    setWindowIcon(programIcon());
    keepNormalState(*this, [this] { return m_titleBar ? StateRefusal::NewSurface : StateRefusal::InPlace; });
    // The window first asks for the compositor's frame, and wears a bar of its own where it gets none.
    if (TitleBar::mayBeNeeded(QGuiApplication::platformName()))
        watchForQtTitleBar(*this, [this] { wearOwnTitleBar(); });
    fillWithFaceColour(*this);

    // Created bottom to top, so the captions lie over the photograph and Label2 on top.
    Image1 = new ImageBox(this);
    Image1->setToolTip(QStringLiteral("ダブルクリックで画像を変更できるよ"));

    Label1 = new CaptionLabel(this, WindowPart::Time);
    Label1->setToolTip(QStringLiteral("ダブルクリックで色を変更できるよ"));

    Label2 = new CaptionLabel(this, WindowPart::Date);
    Label2->setToolTip(QStringLiteral("ダブルクリックでフォントを変更できるよ"));

    // The keyboard visits the time, the date and the photograph, and starts at the time.
    setTabOrder(Label1, Label2);
    setTabOrder(Label2, Image1);
    Label1->setFocus();
    keepFixedSize(*this);

    // Before the load, which decodes the picture at the box's size.
    followScreen();

    for (PartWidget* part : std::initializer_list<PartWidget*> { Label1, Label2, Image1 }) {
        connect(part, &PartWidget::commandRequested, this, [this, part] { runCommand(*part->part()); });
        connect(part, &PartWidget::menuRequested, this, [this, part] { openCommandMenuOn(part); });
        connect(part, &PartWidget::keyPressed, this, &Form1::keyboardUsed);
    }
    connect(&Timer1, &QTimer::timeout, this, &Form1::handle<&Form1::Timer1_Timer>);
    connect(&m_pictureLoading, &PictureLoading::loaded, this, [this](const QImage& picture) {
        m_state.Image1Picture = shared(picture);
        redraw();
    });
    Timer1.start(100);

    handle<&Form1::Form_Load>();
}

template <void (Form1::*handler)()> void Form1::handle()
{
    (this->*handler)();
    redraw();
}

void Form1::tick()
{
    handle<&Form1::Timer1_Timer>();
}

void Form1::runCommand(WindowPart part)
{
    if (QApplication::activeModalWidget())
        return;
    switch (part) {
    case WindowPart::Time:
        return handle<&Form1::Label1_DblClick>();
    case WindowPart::Date:
        return handle<&Form1::Label2_DblClick>();
    case WindowPart::Photograph:
        return handle<&Form1::Image1_DblClick>();
    }
}

void Form1::keyboardUsed()
{
    if (m_keyboardUsed)
        return;
    m_keyboardUsed = true;
    redraw();
}

void Form1::contextMenuEvent(QContextMenuEvent* event)
{
    if (event->reason() != QContextMenuEvent::Keyboard) {
        openCommandMenu(event->globalPos(), std::nullopt);
        return;
    }
    // The platform turns the menu key into this event, given to the part that has the keyboard.
    keyboardUsed();
    auto* part = qobject_cast<PartWidget*>(focusWidget());
    openCommandMenuOn(part ? part : Label1);
}

void Form1::openCommandMenuOn(PartWidget* part)
{
    openCommandMenu(part->mapToGlobal(part->rect().center()), part->part());
}

void Form1::openCommandMenu(const QPoint& at, std::optional<WindowPart> picked)
{
    // Some platforms turn the menu key into a menu event as well as passing the key on.
    if (QApplication::activeModalWidget() || commandMenu())
        return;
    if (!m_commandMenu) {
        m_commandMenu = new QMenu(this);
        for (const WindowPart part : { WindowPart::Time, WindowPart::Date, WindowPart::Photograph }) {
            QAction* action = m_commandMenu->addAction(
                inLayout(WindowPartWords::menuText(part), m_commandMenu->layoutDirection()));
            action->setData(int(part));
            // Queued, so that the menu has closed before the command's dialog opens.
            connect(
                action, &QAction::triggered, this, [this, part] { runCommand(part); }, Qt::QueuedConnection);
        }
    }
    QAction* active = nullptr;
    for (QAction* action : m_commandMenu->actions())
        if (picked && action->data().toInt() == int(*picked))
            active = action;
    m_commandMenu->popup(at, active);
    if (active)
        m_commandMenu->setActiveAction(active);
}

QMenu* Form1::commandMenu() const
{
    return m_commandMenu && m_commandMenu->isVisible() ? m_commandMenu : nullptr;
}

void Form1::redraw()
{
    Image1->setPicture(m_state.Image1Picture, m_state.CommonDialog1.FileName);
    Label1->setText(m_state.Label1.Caption);
    Label1->setStyle(m_state.Label1.style);
    Label2->setText(m_state.Label2.Caption);
    Label2->setStyle(m_state.Label2.style);
    Label1->setFocusCueShown(m_keyboardUsed);
    Label2->setFocusCueShown(m_keyboardUsed);
    Image1->setFocusCueShown(m_keyboardUsed);
}

void Form1::wearOwnTitleBar()
{
    // Qt keeps its frame on a window that asks for a minimise button.
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    m_titleBar = new TitleBar(this);
    m_titleBar->setMinimiseShown(TitleBar::canMinimise(qEnvironmentVariable("XDG_CURRENT_DESKTOP")));
    // The keyboard reaches the bar's buttons after the window's parts.
    setTabOrder(Image1, m_titleBar->minimiseButton());
    setTabOrder(m_titleBar->minimiseButton(), m_titleBar->closeButton());
    m_layoutDpi = QPoint();
    layOut();
    show();
}

void Form1::layOut()
{
    // The dots per inch the captions' fonts are sized by, in Qt's device-independent pixels.
    const QPoint dpi(logicalDpiX(), logicalDpiY());
    if (dpi == m_layoutDpi)
        return;
    m_layoutDpi = dpi;
    const QSize client = clientPixels(dpi);
    // The window's own title bar, where it has one, stands above the client area.
    const int bar = m_titleBar ? TitleBar::barHeight : 0;
    setFixedSize(client + QSize(0, bar));
    if (m_titleBar)
        m_titleBar->setGeometry(0, 0, client.width(), bar);
    const QPoint below(0, bar);
    Image1->setGeometry(boxPixels(image1Twips, dpi).translated(below));
    Label1->setGeometry(boxPixels(label1Twips, dpi).translated(below));
    Label2->setGeometry(boxPixels(label2Twips, dpi).translated(below));
}

bool Form1::event(QEvent* event)
{
    // The native window, which tells when the window moves to another screen, comes with the first
    // show and comes anew if Qt re-creates it.
    if (event->type() == QEvent::WinIdChange && windowHandle())
        connect(windowHandle(), &QWindow::screenChanged, this, &Form1::followScreen, Qt::UniqueConnection);
    const bool handled = QWidget::event(event);
    // The face colour is set on the window, so it would keep the old one when the desktop's
    // palette changes, as with a switch to a dark theme.
    if (event->type() == QEvent::ApplicationPaletteChange)
        fillWithFaceColour(*this);
    return handled;
}

void Form1::followScreen()
{
    // The screen the window is on may change its resolution too, as when the desktop's is set.
    disconnect(m_screenDpiChange);
    if (QScreen* current = screen())
        m_screenDpiChange = connect(current, &QScreen::logicalDotsPerInchChanged, this, &Form1::layOut);
    layOut();
}

void Form1::loadPictureAhead(const SettingsRead& settings)
{
    WindowState saved;
    QString fileName;
    LoadSettings(saved, settings, [&fileName](const QString& name) {
        fileName = name;
        return Picture();
    });
    if (fileName.isEmpty())
        return;
    // Asked only now: on X11 the guess asks the X server.
    const StartScreen screen = guessStartScreen(StartScreenEnvironment::ofProcess());
    const QPoint dpi(screen.logicalDpi, screen.logicalDpi);
    const QSize size = ImageBox::pictureSize(boxPixels(image1Twips, dpi).size(), screen.pixelRatio);
    // The window's load reads a picture kept from the last showing at once; only a decoding gains
    // from starting early, and the list below costs more than the read.
    if (!PictureCache::find(fileName, size).isNull())
        return;
    // The worker's first picture reader would otherwise make Qt's list of image plugins while the
    // application, made meanwhile, resets the library paths that list is read from.
    QImageReader::supportedImageFormats();
    PictureLoading::startAhead(fileName, size);
}

void Form1::Form_Load()
{
    // The picture started before the window shows with it when it comes within a moment, and one
    // kept from the last showing needs no decoding. One that takes time to decode (a large one, or
    // any HEIC or AVIF) comes later from a worker thread, as after the picture command, while the
    // window shows and the clock ticks.
    LoadSettings(m_state, std::exchange(m_settingsAtStart, std::nullopt), [this](const QString& fileName) {
        const QSize size = Image1->pictureSize();
        if (const std::optional<QImage> ahead
            = m_pictureLoading.takeAhead(fileName, size, aheadDecoding, longestAheadWait))
            return shared(*ahead);
        // A kept picture, or one its header tells is quick, comes at once; the file is opened once.
        if (const std::optional<QImage> now = m_pictureLoading.load(fileName, size))
            return shared(*now);
        return Picture();
    });
    m_choiceSaving.remember(m_state);
    m_dateCaption.update(QDate::currentDate(), m_locale);
    m_state.Label2.Caption = m_dateCaption.text();
}

void Form1::Timer1_Timer()
{
    // Reading the clock costs no system call; its local time reads the time zone, so it is worked
    // out only when the second changes, which a new minute or day, a clock change or a resume all do.
    const qint64 now = m_clock();
    if (!m_timeCaption.needsLocalTime(now))
        return;
    const QDateTime local = QDateTime::fromSecsSinceEpoch(now);
    if (m_timeCaption.update(now, local.time(), m_locale))
        m_state.Label1.Caption = m_timeCaption.text();
    if (m_dateCaption.update(local.date(), m_locale))
        m_state.Label2.Caption = m_dateCaption.text();
}

// The close: the picture on its way is dropped, the settings are saved, and the event loop ends;
// main() then ends the process through endRun() (application.cpp), which waits for nothing, the
// dropped picture's decoder included. A failed save ends the loop in closeEvent() instead.
void Form1::Form_UnLoad(qint16& /*Cancel*/)
{
    // First, so that its decoder no longer competes with the save.
    m_pictureLoading.drop();
    SaveSettings(m_state, m_settingsPath, m_writeSettings);
    m_state.Image1Picture = Picture();
    redraw();
    Timer1.stop();
    QCoreApplication::exit(0);
}

void Form1::closeEvent(QCloseEvent* event)
{
    event->accept();
    qint16 Cancel = 0;
    try {
        Form_UnLoad(Cancel);
    } catch (const std::exception& error) {
        // The one failure the user ever sees: the settings could not be saved at close.
        Timer1.stop();
        QMessageBox::critical(this, windowTitle(), descriptionOf(error));
        QCoreApplication::exit(1);
    } catch (...) {
        Timer1.stop();
        //: %1 is the settings file's path; the save failed for a reason the program cannot name.
        QMessageBox::critical(
            this, windowTitle(), tr("Cannot save the settings to %1.").arg(isolated(m_settingsPath)));
        QCoreApplication::exit(1);
    }
}

void Form1::saveChoice()
{
    m_choiceSaving.save(m_state, m_settingsPath, m_writeSettings);
}

void Form1::Label1_DblClick()
{
    changeCaptionColor(m_state, CommonDialog1);
    saveChoice();
}

void Form1::Label2_DblClick()
{
    changeCaptionFont(m_state, CommonDialog1);
    saveChoice();
}

void Form1::Image1_DblClick()
{
    // A large picture loads on a worker thread while the clock goes on; it is shown when it comes.
    changePicture(m_state, CommonDialog1,
        [this](const QString& fileName) { m_pictureLoading.start(fileName, Image1->pictureSize()); });
    // The path is the choice; the picture may come later, or never.
    saveChoice();
}
