#pragma once

#include "commands/commondialog.h"
#include "core/captiontext.h"
#include "core/windowstate.h"
#include "dialogs/qtdialogpresenter.h"
#include "picture/pictureloading.h"
#include "settings/settings.h"

#include <QTimer>
#include <QWidget>

class CaptionLabel;
class ImageBox;

// The clock window: the photograph with the date and the time over its top edge. Its objects
// draw the one window state that the handlers change.
class Form1 : public QWidget {
    Q_OBJECT
public:
    // Creates the window and runs its load: the settings file at settingsPath is applied.
    explicit Form1(const QString& settingsPath, QWidget* parent = nullptr);

    const WindowState& state() const { return m_state; }
    CaptionLabel* label1() const { return Label1; }
    CaptionLabel* label2() const { return Label2; }
    ImageBox* image1() const { return Image1; }
    const QTimer& timer1() const { return Timer1; }
    // Tests answer the dialogs themselves.
    void setDialogPresenter(DialogPresenter& presenter) { CommonDialog1.setPresenter(presenter); }
    // Tests make the settings file's writes fail their own way.
    void setSettingsWriter(SettingsWriter write) { m_writeSettings = std::move(write); }

protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void Form_Load();
    void Timer1_Timer();
    void Form_UnLoad(qint16& Cancel);
    void Label1_DblClick();
    void Label2_DblClick();
    void Image1_DblClick();

    // Runs the handler of an event, then has every object draw what the handler changed.
    template <void (Form1::*handler)()> void handle();
    void redraw();
    // Places the window's objects at the resolution of the screen the window is on.
    void layOut();
    // Lays the window out for the screen it is on now, and again whenever that screen's resolution changes.
    void followScreen();

    Picture loadPictureForImage1(const QString& fileName) const;
    void saveChoice();

    WindowState m_state;
    const QString m_settingsPath;
    const CaptionLocale m_locale;
    TimeCaption m_timeCaption;
    DateCaption m_dateCaption;
    SettingsWriter m_writeSettings;
    ChoiceSaving m_choiceSaving;
    ImageBox* Image1;
    CaptionLabel* Label1;
    CaptionLabel* Label2;
    QTimer Timer1;
    PictureLoading m_pictureLoading;
    QPoint m_layoutDpi;
    QMetaObject::Connection m_screenDpiChange;
    QtDialogPresenter m_dialogs { this };
    CommonDialog CommonDialog1 { m_state.CommonDialog1, m_dialogs };
};
