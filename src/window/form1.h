#pragma once

#include "commands/commondialog.h"
#include "core/captiontext.h"
#include "core/windowstate.h"
#include "dialogs/qtdialogpresenter.h"
#include "picture/pictureloading.h"
#include "settings/settings.h"
#include "window/windowpart.h"

#include <QTimer>
#include <QWidget>

#include <functional>
#include <optional>

class CaptionLabel;
class ImageBox;
class PartWidget;
class QMenu;
class TitleBar;

// The clock window: the photograph with the date and the time over its top edge. The handlers
// change the one window state, and the window gives its objects what they are to show of it.
class Form1 : public QWidget {
    Q_OBJECT
public:
    // Creates the window and runs its load: the settings file at settingsPath is applied.
    explicit Form1(const QString& settingsPath, QWidget* parent = nullptr);
    // The same with the settings file already read; settingsPath is where the window saves.
    Form1(const QString& settingsPath, SettingsRead settings, QWidget* parent = nullptr);

    // Starts decoding the picture the settings name, before the application exists, at the size the
    // window will show it on the screen as guessed from the environment, so that the window made
    // from them shows with it.
    static void loadPictureAhead(const SettingsRead& settings);

    const WindowState& state() const { return m_state; }
    CaptionLabel* label1() const { return Label1; }
    CaptionLabel* label2() const { return Label2; }
    ImageBox* image1() const { return Image1; }
    const QTimer& timer1() const { return Timer1; }
    // Tests answer the dialogs themselves.
    void setDialogPresenter(DialogPresenter& presenter) { CommonDialog1.setPresenter(presenter); }
    // The clock the ticks read, in whole seconds since the epoch. A test gives one it sets itself
    // and ticks the window with tick(), so that it decides what time each tick sees.
    void setClock(std::function<qint64()> clock) { m_clock = std::move(clock); }
    // Runs one tick of Timer1 now.
    void tick();
    // The menu of the three commands while it is open, or null.
    QMenu* commandMenu() const;
    // Tests make the settings file's writes fail their own way.
    void setSettingsWriter(SettingsWriter write) { m_writeSettings = std::move(write); }

protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void Form_Load();
    void Timer1_Timer();
    void Form_UnLoad(qint16& Cancel);
    void Label1_DblClick();
    void Label2_DblClick();
    void Image1_DblClick();

    // Runs the handler of an event, then gives every object what it shows of the state.
    template <void (Form1::*handler)()> void handle();
    // Runs a part's command as its double-click does; nothing while a dialog is open.
    void runCommand(WindowPart part);
    // From the first key pressed on, the part that has the keyboard shows it.
    void keyboardUsed();
    // Opens the menu of the three commands at a point of the screen; from the keyboard, with the
    // entry of the part that has the keyboard picked.
    void openCommandMenu(const QPoint& at, std::optional<WindowPart> picked);
    // The menu from the keyboard, over the part that has it.
    void openCommandMenuOn(PartWidget* part);
    void redraw();
    // Puts a title bar of the window's own where Qt's own would show.
    void wearOwnTitleBar();
    // Places the window's objects at the resolution of the screen the window is on.
    void layOut();
    // Lays the window out for the screen it is on now, and again whenever that screen's resolution changes.
    void followScreen();

    void saveChoice();

    WindowState m_state;
    const QString m_settingsPath;
    // The settings as read at start, until the load applies them.
    SettingsRead m_settingsAtStart;
    const CaptionLocale m_locale;
    TimeCaption m_timeCaption;
    std::function<qint64()> m_clock;
    DateCaption m_dateCaption;
    SettingsWriter m_writeSettings;
    ChoiceSaving m_choiceSaving;
    // The window's own title bar where the compositor draws none; null elsewhere.
    TitleBar* m_titleBar = nullptr;
    ImageBox* Image1;
    CaptionLabel* Label1;
    CaptionLabel* Label2;
    QTimer Timer1;
    PictureLoading m_pictureLoading;
    QPoint m_layoutDpi;
    QMetaObject::Connection m_screenDpiChange;
    bool m_keyboardUsed = false;
    QMenu* m_commandMenu = nullptr;
    QtDialogPresenter m_dialogs { this };
    CommonDialog CommonDialog1 { m_state.CommonDialog1, m_dialogs };
};
