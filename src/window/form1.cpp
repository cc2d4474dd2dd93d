#include "window/form1.h"

#include "commands/colorcommand.h"
#include "commands/fontcommand.h"
#include "commands/picturecommand.h"
#include "core/failure.h"
#include "core/twips.h"
#include "dialogs/screencolor.h"
#include "picture/pictureloader.h"
#include "settings/settings.h"
#include "window/captionlabel.h"
#include "window/fixedstate.h"
#include "window/imagebox.h"
#include "window/windowaccessibility.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDateTime>
#include <QIcon>
#include <QImageReader>
#include <QLocale>
#include <QMessageBox>
#include <QPixmap>
#include <QScreen>

#include <exception>

namespace {

// The window's layout in twips. The picture leaves the client area's right-most column and
// bottom row of pixels uncovered.
constexpr QSize clientTwips(4830, 3630);
constexpr QRect image1Twips(0, 0, 4815, 3615);
constexpr QRect label1Twips(2760, 120, 2055, 495);
constexpr QRect label2Twips(120, 120, 2535, 495);

// Read as the PNGs they are: letting Qt probe their format would load every image plugin at start.
QIcon programIcon()
{
    QIcon icon;
    for (const int size : { 16, 32, 48 }) {
        QImageReader reader(QStringLiteral(":/icons/sorvane-%1.png").arg(size), "png");
        reader.setAutoDetectImageFormat(false);
        icon.addPixmap(QPixmap::fromImage(reader.read()));
    }
    return icon;
}

// A decoded picture as the window state holds it; a null image is the empty picture.
Picture shared(const QImage& image)
{
    return image.isNull() ? Picture() : std::make_shared<const QImage>(image);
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
    : QWidget(parent,
        Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
            | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint)
    , m_settingsPath(settingsPath)
    , m_locale(CaptionLocale::from(QLocale::system()))
{
    // First: Qt keeps the accessible interface it makes for an object, even before the window is done.
    installWindowAccessibility();
    setWindowTitle(QStringLiteral("Sorvane"));
    // The icons are compiled into a static library, whose resource the linker keeps only when it is named.
    Q_INIT_RESOURCE(icons);
    setWindowIcon(programIcon());
    keepNormalState(*this);
    QPalette background = palette();
    background.setColor(QPalette::Window, toQColor(buttonFaceColor, background));
    setPalette(background);
    setAutoFillBackground(true);

    // Created bottom to top, so the captions lie over the photograph and Label2 on top.
    Image1 = new ImageBox(m_state.Image1Picture, this);
    Image1->setToolTip(QStringLiteral("ダブルクリックで画像を変更できるよ"));

    Label1 = new CaptionLabel(m_state.Label1, this);
    Label1->setToolTip(QStringLiteral("ダブルクリックで色を変更できるよ"));

    Label2 = new CaptionLabel(m_state.Label2, this);
    Label2->setToolTip(QStringLiteral("ダブルクリックでフォントを変更できるよ"));

    // Before the load, which decodes the picture at the box's size.
    followScreen();

    connect(Label1, &CaptionLabel::doubleClicked, this, &Form1::handle<&Form1::Label1_DblClick>);
    connect(Label2, &CaptionLabel::doubleClicked, this, &Form1::handle<&Form1::Label2_DblClick>);
    connect(Image1, &ImageBox::doubleClicked, this, &Form1::handle<&Form1::Image1_DblClick>);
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

void Form1::redraw()
{
    Image1->refresh();
    Label1->refresh();
    Label2->refresh();
}

void Form1::layOut()
{
    // The dots per inch the captions' fonts are sized by, in Qt's device-independent pixels.
    const QPoint dpi(logicalDpiX(), logicalDpiY());
    if (dpi == m_layoutDpi)
        return;
    m_layoutDpi = dpi;
    const QSize client(
        twipsToPixels(clientTwips.width(), dpi.x()), twipsToPixels(clientTwips.height(), dpi.y()));
    setFixedSize(client);
    // Below 96 dots per inch the uncovered edge's twips can round to no pixel; it keeps one.
    const QRect covered(0, 0, client.width() - 1, client.height() - 1);
    Image1->setGeometry(twipsToPixels(image1Twips, dpi.x(), dpi.y()).intersected(covered));
    Label1->setGeometry(twipsToPixels(label1Twips, dpi.x(), dpi.y()).intersected(covered));
    Label2->setGeometry(twipsToPixels(label2Twips, dpi.x(), dpi.y()).intersected(covered));
}

bool Form1::event(QEvent* event)
{
    if (event->type() == QEvent::ScreenChangeInternal)
        followScreen();
    return QWidget::event(event);
}

void Form1::followScreen()
{
    // The screen the window is on may change its resolution too, as when the desktop's is set.
    disconnect(m_screenDpiChange);
    if (QScreen* current = screen())
        m_screenDpiChange = connect(current, &QScreen::logicalDotsPerInchChanged, this, &Form1::layOut);
    layOut();
}

void Form1::Form_Load()
{
    LoadSettings(
        m_state, m_settingsPath, [this](const QString& fileName) { return loadPictureForImage1(fileName); });
    m_state.Label2.Caption = dateText(QDate::currentDate(), m_locale);
}

void Form1::Timer1_Timer()
{
    // Reading the clock costs no system call; its local time reads the time zone, so it is worked
    // out only when the second changes, which a minute change, a clock change or a resume all do.
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    if (!m_timeCaption.needsLocalTime(now))
        return;
    if (m_timeCaption.update(now, QDateTime::fromSecsSinceEpoch(now).time(), m_locale))
        m_state.Label1.Caption = m_timeCaption.text();
}

void Form1::Form_UnLoad(qint16& /*Cancel*/)
{
    // A picture on its way is abandoned first: its decoder no longer competes with the save.
    m_pictureLoading.drop();
    SaveSettings(m_state, m_settingsPath);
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
        QMessageBox::critical(this, windowTitle(), tr("Cannot save the settings to %1.").arg(m_settingsPath));
        QCoreApplication::exit(1);
    }
}

Picture Form1::loadPictureForImage1(const QString& fileName) const
{
    return shared(loadPicture(fileName, Image1->pictureSize()));
}

void Form1::Label1_DblClick()
{
    changeCaptionColor(m_state, CommonDialog1);
}

void Form1::Label2_DblClick()
{
    changeCaptionFont(m_state, CommonDialog1);
}

void Form1::Image1_DblClick()
{
    // A large picture loads on a worker thread while the clock goes on; it is shown when it comes.
    changePicture(m_state, CommonDialog1,
        [this](const QString& fileName) { m_pictureLoading.start(fileName, Image1->pictureSize()); });
}
