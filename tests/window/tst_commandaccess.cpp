#include "scripteddialogs.h"
#include "settings/settings.h"
#include "window/application.h"
#include "window/captionlabel.h"
#include "window/fixedstate.h"
#include "window/form1.h"
#include "window/imagebox.h"
#include "window/windowpart.h"
#include "windowfixtures.h"

#include <QAccessible>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDialog>
#include <QFile>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <memory>

namespace {

QString dialogOf(WindowPart part)
{
    switch (part) {
    case WindowPart::Time:
        return QStringLiteral("color");
    case WindowPart::Date:
        return QStringLiteral("font");
    case WindowPart::Photograph:
        return QStringLiteral("file");
    }
    return {};
}

const CaptionStyle serifChoice { QStringLiteral("DejaVu Serif"), FontSize::fromPoints(20.5), false, true,
    true, true, 0x00008000 };

// The sizes a platform window is given, in order.
class SizeLog : public QObject {
public:
    explicit SizeLog(QWindow* window) { window->installEventFilter(this); }
    QList<QSize> sizes;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Resize)
            sizes << static_cast<QResizeEvent*>(event)->size();
        return false;
    }
};

// A window manager that keeps the size it granted: each time the window takes another size, it
// answers with its own again, and the window never sees the size it asked for.
class InsistingManager : public QObject {
public:
    InsistingManager(QWindow* window, const QSize& size)
        : m_window(window)
        , m_size(size)
    {
        window->installEventFilter(this);
    }
    // How often the window asked for another size; after ten the manager gives in.
    int asked = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() != QEvent::Resize || static_cast<QResizeEvent*>(event)->size() == m_size
            || asked >= 10)
            return false;
        ++asked;
        QMetaObject::invokeMethod(
            this, [this] { m_window->resize(m_size); }, Qt::QueuedConnection);
        return true;
    }

private:
    QWindow* m_window;
    const QSize m_size;
};

} // namespace

// The three commands reached without the mouse: from the keyboard, from the menu and from a
// screen reader, each the same as a double-click.
class TestCommandAccess : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        setUpApplication(*qApp);
        QVERIFY(m_folder.isValid());
        m_picture = writeHalvesPicture(m_folder.path());
    }

    void init()
    {
        QFile::remove(settingsPath());
        m_dialogs = ScriptedDialogs();
    }

    void cleanup()
    {
        m_window.reset();
        m_answered.clear();
    }

    void keyRequests_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
        QTest::addColumn<KeyRequest>("request");
        const Qt::KeyboardModifiers none = Qt::NoModifier;
        QTest::newRow("Return") << int(Qt::Key_Return) << none << KeyRequest::Command;
        QTest::newRow("keypad Enter")
            << int(Qt::Key_Enter) << Qt::KeyboardModifiers(Qt::KeypadModifier) << KeyRequest::Command;
        QTest::newRow("Space") << int(Qt::Key_Space) << none << KeyRequest::Command;
        QTest::newRow("Ctrl+Return") << int(Qt::Key_Return) << Qt::KeyboardModifiers(Qt::ControlModifier)
                                     << KeyRequest::None;
        QTest::newRow("Shift+Space") << int(Qt::Key_Space) << Qt::KeyboardModifiers(Qt::ShiftModifier)
                                     << KeyRequest::None;
        QTest::newRow("Menu") << int(Qt::Key_Menu) << none << KeyRequest::Menu;
        QTest::newRow("Shift+F10") << int(Qt::Key_F10) << Qt::KeyboardModifiers(Qt::ShiftModifier)
                                   << KeyRequest::Menu;
        QTest::newRow("F10") << int(Qt::Key_F10) << none << KeyRequest::None;
        QTest::newRow("Ctrl+Shift+F10")
            << int(Qt::Key_F10) << Qt::KeyboardModifiers(Qt::ShiftModifier | Qt::ControlModifier)
            << KeyRequest::None;
        QTest::newRow("Tab") << int(Qt::Key_Tab) << none << KeyRequest::None;
        QTest::newRow("a letter") << int(Qt::Key_C) << none << KeyRequest::None;
    }

    void keyRequests()
    {
        QFETCH(int, key);
        QFETCH(Qt::KeyboardModifiers, modifiers);
        QFETCH(KeyRequest, request);
        QCOMPARE(keyRequest(key, modifiers), request);
    }

    void tabVisitsTheThreeParts()
    {
        showWindow();
        // The window takes the keyboard, at the time.
        QTRY_COMPARE(QApplication::focusWidget(), m_window->label1());
        const QList<QWidget*> forward { m_window->label2(), m_window->image1(), m_window->label1() };
        for (QWidget* next : forward) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), next);
        }
        const QList<QWidget*> backward { m_window->image1(), m_window->label2(), m_window->label1() };
        for (QWidget* next : backward) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
            QCOMPARE(QApplication::focusWidget(), next);
        }
        QVERIFY(m_dialogs.shown.isEmpty());
    }

    // Each row runs one command twice, by a double-click in one window and by a key in another,
    // answered alike; the dialog and the state afterwards must be the same.
    void keyRunsTheCommandAsADoubleClick_data()
    {
        QTest::addColumn<int>("tabs");
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("answer");
        QTest::newRow("time, Return") << 0 << int(Qt::Key_Return) << true;
        QTest::newRow("time, Space, cancelled") << 0 << int(Qt::Key_Space) << false;
        QTest::newRow("date, Enter") << 1 << int(Qt::Key_Enter) << true;
        QTest::newRow("date, Return, cancelled") << 1 << int(Qt::Key_Return) << false;
        QTest::newRow("photograph, Space") << 2 << int(Qt::Key_Space) << true;
        QTest::newRow("photograph, Return, cancelled") << 2 << int(Qt::Key_Return) << false;
    }

    void keyRunsTheCommandAsADoubleClick()
    {
        QFETCH(int, tabs);
        QFETCH(int, key);
        QFETCH(bool, answer);
        const QList<QPoint> points { label1Box.center(), label2Box.center(), QPoint(160, 150) };

        // A saved picture, so that a cancelled file dialog has a picture to load again.
        WindowState saved;
        saved.CommonDialog1.FileName = m_picture;
        SaveSettings(saved, settingsPath());

        const auto answerAll = [&](ScriptedDialogs& dialogs) {
            if (answer) {
                dialogs.color = 0x000000FF;
                dialogs.font = serifChoice;
                dialogs.file = m_picture;
            }
        };
        ScriptedDialogs byMouse;
        answerAll(byMouse);
        Form1 mouseWindow(settingsPath());
        mouseWindow.setDialogPresenter(byMouse);
        mouseWindow.show();
        QVERIFY(QTest::qWaitForWindowExposed(&mouseWindow));
        QTest::mouseDClick(mouseWindow.childAt(points[tabs]), Qt::LeftButton, {},
            mouseWindow.childAt(points[tabs])->mapFrom(&mouseWindow, points[tabs]));
        QCOMPARE(byMouse.shown.size(), 1);

        // The choice was saved as it was made: the second window starts from the same file.
        SaveSettings(saved, settingsPath());
        answerAll(m_dialogs);
        showWindow();
        for (int i = 0; i < tabs; ++i)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));
        QCOMPARE(m_dialogs.shown, byMouse.shown);
        QCOMPARE(m_dialogs.records, byMouse.records);
        const auto settled = [](const Form1& window) { return window.state().Image1Picture != nullptr; };
        QTRY_VERIFY(settled(mouseWindow) && settled(*m_window));
        QCOMPARE(m_window->state().Label1.style, mouseWindow.state().Label1.style);
        QCOMPARE(m_window->state().Label2.style, mouseWindow.state().Label2.style);
        QCOMPARE(m_window->state().CommonDialog1, mouseWindow.state().CommonDialog1);
        QCOMPARE(*m_window->state().Image1Picture, *mouseWindow.state().Image1Picture);
    }

    // Green letters over a red and blue picture: white and black come only from the focus cue.
    void focusCueShowsOnlyOnceAKeyWasPressed()
    {
        WindowState saved;
        saved.Label1.style.foreColor = 0x0000FF00;
        saved.CommonDialog1.FileName = m_picture;
        SaveSettings(saved, settingsPath());
        showWindow();
        QTRY_VERIFY(m_window->state().Image1Picture);
        QCOMPARE(cuePixels(), QList<QPoint>());

        // The mouse moves the keyboard to what it clicks, and still no cue shows.
        QTest::mouseClick(m_window->image1(), Qt::LeftButton, {}, QPoint(100, 100));
        QTest::mouseDClick(m_window->label2(), Qt::LeftButton, {}, QPoint(20, 10));
        QCOMPARE(m_dialogs.shown, QStringList { QStringLiteral("font") });
        QCOMPARE(QApplication::focusWidget(), m_window->label2());
        QCOMPARE(cuePixels(), QList<QPoint>());

        const QList<std::pair<QWidget*, QRect>> visits { { m_window->image1(), image1Box },
            { m_window->label1(), label1Box }, { m_window->label2(), label2Box } };
        for (const auto& [part, box] : visits) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), part);
            const QList<QPoint> cue = cuePixels();
            // A frame along the box's edges, and nothing elsewhere.
            QVERIFY2(cue.size() > box.width(), qPrintable(QStringLiteral("%1 cue pixels").arg(cue.size())));
            for (const QPoint& pixel : cue) {
                const bool onEdge = box.contains(pixel)
                    && (pixel.x() == box.left() || pixel.x() == box.right() || pixel.y() == box.top()
                        || pixel.y() == box.bottom());
                QVERIFY2(onEdge, qPrintable(QStringLiteral("cue pixel %1,%2").arg(pixel.x()).arg(pixel.y())));
            }
        }
    }

    void heldKeyRunsTheCommandOnce()
    {
        showWindow();
        QTest::keyPress(m_window->label1(), Qt::Key_Return);
        QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QString(), true);
        QApplication::sendEvent(m_window->label1(), &repeat);
        QCOMPARE(m_dialogs.shown, QStringList { QStringLiteral("color") });
    }

    // A key held down on a part, its repeats as X delivers them: a release and a press of the
    // same moment, marked as a repeat by Qt or, when it read them apart, not. The real dialog
    // that the first press opened stays open through the repeats and the release; a fresh press
    // of the same key then reaches it.
    void heldKeyLeavesTheDialogOpen_data()
    {
        QTest::addColumn<int>("tabs");
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("marked");
        QTest::addColumn<bool>("freshPressAnswers");
        QTest::newRow("time, Return") << 0 << int(Qt::Key_Return) << true << true;
        QTest::newRow("time, Return, repeats not marked") << 0 << int(Qt::Key_Return) << false << true;
        QTest::newRow("date, keypad Enter") << 1 << int(Qt::Key_Enter) << true << true;
        QTest::newRow("date, Return, repeats not marked") << 1 << int(Qt::Key_Return) << false << true;
        QTest::newRow("date, Space, repeats not marked") << 1 << int(Qt::Key_Space) << false << false;
        QTest::newRow("photograph, Return") << 2 << int(Qt::Key_Return) << true << false;
        QTest::newRow("photograph, Space, repeats not marked") << 2 << int(Qt::Key_Space) << false << false;
    }

    void heldKeyLeavesTheDialogOpen()
    {
        QFETCH(int, tabs);
        QFETCH(int, key);
        QFETCH(bool, marked);
        QFETCH(bool, freshPressAnswers);
        const Qt::KeyboardModifiers modifiers = key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier;
        // The real dialogs, which a key can answer.
        m_window = std::make_unique<Form1>(settingsPath());
        m_window->show();
        m_window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
        for (int i = 0; i < tabs; ++i)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        const WindowState before = m_window->state();

        QPointer<QDialog> dialog;
        // To the dialog's control that has the keyboard, as the platform sends them.
        const auto send = [&](QEvent::Type type, bool repeat, quint64 moment) {
            QKeyEvent event(type, key, modifiers, QString(), repeat);
            event.setTimestamp(moment);
            QWidget* control = dialog ? dialog->focusWidget() : nullptr;
            QApplication::sendEvent(control ? control : dialog.data(), &event);
        };
        bool shown = false;
        bool openAfterRepeats = false;
        bool openAfterRelease = false;
        bool answered = false;
        QTimer poll;
        connect(&poll, &QTimer::timeout, this, [&] {
            dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            poll.stop();
            shown = true;
            for (quint64 moment = 1660; moment < 2500; moment += 40) {
                send(QEvent::KeyRelease, marked, moment);
                send(QEvent::KeyPress, marked, moment);
            }
            openAfterRepeats = dialog && dialog->isVisible();
            send(QEvent::KeyRelease, false, 2510);
            openAfterRelease = dialog && dialog->isVisible();
            if (freshPressAnswers) {
                send(QEvent::KeyPress, false, 4000);
                answered = !dialog || dialog->result() == QDialog::Accepted;
            }
            if (dialog && dialog->isVisible())
                dialog->reject();
        });
        poll.start(10);
        QTest::keyPress(QApplication::focusWidget(), Qt::Key(key), modifiers);
        QVERIFY(shown);
        QVERIFY(openAfterRepeats);
        QVERIFY(openAfterRelease);
        QCOMPARE(answered, freshPressAnswers);
        if (!freshPressAnswers) {
            QCOMPARE(m_window->state().Label1.style, before.Label1.style);
            QCOMPARE(m_window->state().CommonDialog1.FileName, before.CommonDialog1.FileName);
        }
    }

    // Return held on a menu entry, after the menu key opened the menu: the entry's dialog opens,
    // and the repeats that reach it while it is open neither answer it nor close it.
    void heldReturnInTheMenuLeavesTheDialogOpen_data()
    {
        QTest::addColumn<int>("entry");
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("marked");
        QTest::newRow("colour, Return") << int(WindowPart::Time) << int(Qt::Key_Return) << true;
        QTest::newRow("colour, Return, repeats not marked")
            << int(WindowPart::Time) << int(Qt::Key_Return) << false;
        QTest::newRow("font, keypad Enter") << int(WindowPart::Date) << int(Qt::Key_Enter) << true;
        QTest::newRow("font, Return, repeats not marked")
            << int(WindowPart::Date) << int(Qt::Key_Return) << false;
        QTest::newRow("picture, keypad Enter, repeats not marked")
            << int(WindowPart::Photograph) << int(Qt::Key_Enter) << false;
        QTest::newRow("picture, Return") << int(WindowPart::Photograph) << int(Qt::Key_Return) << true;
    }

    void heldReturnInTheMenuLeavesTheDialogOpen()
    {
        QFETCH(int, entry);
        QFETCH(int, key);
        QFETCH(bool, marked);
        const Qt::KeyboardModifiers modifiers = key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier;
        WindowState saved;
        saved.CommonDialog1.FileName = m_picture;
        SaveSettings(saved, settingsPath());
        showWindowWithQtDialogs();
        QTRY_VERIFY(m_window->state().Image1Picture);
        const WindowState before = m_window->state();

        QTest::keyClick(m_window->label1(), Qt::Key_Menu);
        QMenu* menu = m_window->commandMenu();
        QVERIFY(menu);
        menu->setActiveAction(menu->actions().at(entry));
        int shown = 0;
        bool openAfterHold = false;
        answerEachDialog([&](QDialog* dialog) {
            if (++shown > 1)
                return;
            hold(key, modifiers, marked, 1000, 3000);
            openAfterHold = dialog->isVisible();
        });
        sendKey(QEvent::KeyPress, key, modifiers, false, 1000);
        QTRY_COMPARE(shown, 1);
        QVERIFY(openAfterHold);
        QVERIFY(!m_window->commandMenu());
        QCOMPARE(m_window->state().Label1.style, before.Label1.style);
        QCOMPARE(m_window->state().Label2.style, before.Label2.style);
        QCOMPARE(m_window->state().CommonDialog1.FileName, before.CommonDialog1.FileName);
    }

    // A dialog opened by one press, then the key pressed again inside it and held: the press
    // answers the dialog (Space on its default button, which has the keyboard, as it is let go),
    // which closes, and its repeats, which then reach the part that opened it, open nothing more.
    void heldKeyInTheDialogAnswersOnce_data()
    {
        QTest::addColumn<int>("tabs");
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("marked");
        QTest::newRow("time, Return, repeats not marked") << 0 << int(Qt::Key_Return) << false;
        QTest::newRow("time, keypad Enter") << 0 << int(Qt::Key_Enter) << true;
        QTest::newRow("time, Space, repeats not marked") << 0 << int(Qt::Key_Space) << false;
        QTest::newRow("date, keypad Enter, repeats not marked") << 1 << int(Qt::Key_Enter) << false;
        QTest::newRow("date, Return") << 1 << int(Qt::Key_Return) << true;
        QTest::newRow("date, Space") << 1 << int(Qt::Key_Space) << true;
        QTest::newRow("photograph, Return, repeats not marked") << 2 << int(Qt::Key_Return) << false;
        QTest::newRow("photograph, Space, repeats not marked") << 2 << int(Qt::Key_Space) << false;
    }

    void heldKeyInTheDialogAnswersOnce()
    {
        QFETCH(int, tabs);
        QFETCH(int, key);
        QFETCH(bool, marked);
        const Qt::KeyboardModifiers modifiers = key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier;
        // A saved picture, which the file dialog starts on, so that its Return opens it again.
        WindowState saved;
        saved.CommonDialog1.FileName = m_picture;
        SaveSettings(saved, settingsPath());
        showWindowWithQtDialogs();
        QTRY_VERIFY(m_window->state().Image1Picture);
        for (int i = 0; i < tabs; ++i)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);

        int shown = 0;
        bool accepted = false;
        answerEachDialog([&](QDialog* dialog) {
            if (++shown > 1)
                return;
            if (key == Qt::Key_Space)
                for (QPushButton* button : dialog->findChildren<QPushButton*>())
                    if (button->isDefault())
                        button->setFocus();
            // The press that opened the dialog is let go, and the key is pressed again.
            sendKey(QEvent::KeyRelease, key, modifiers, false, 100);
            QPointer<QDialog> answered(dialog);
            sendKey(QEvent::KeyPress, key, modifiers, false, 1000);
            hold(key, modifiers, marked, 1000, 3000);
            accepted = answered && answered->result() == QDialog::Accepted && !answered->isVisible();
        });
        QTest::keyPress(QApplication::focusWidget(), Qt::Key(key), modifiers);
        QCOMPARE(shown, 1);
        QVERIFY(accepted);
        QVERIFY(!QApplication::activeModalWidget());
        QCOMPARE(m_window->state().CommonDialog1.FileName, m_picture);
    }

    void menuRunsEachCommand_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<int>("entry");
        for (const QString& how : { QStringLiteral("right-click"), QStringLiteral("menu event"),
                 QStringLiteral("menu key"), QStringLiteral("Shift+F10") })
            for (const WindowPart part : { WindowPart::Time, WindowPart::Date, WindowPart::Photograph })
                QTest::addRow("%s, %s", qPrintable(how), qPrintable(dialogOf(part))) << how << int(part);
    }

    void menuRunsEachCommand()
    {
        QFETCH(QString, how);
        QFETCH(int, entry);
        showWindow();
        // From the photograph, the part that has the keyboard.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(QApplication::focusWidget(), m_window->image1());
        QWidget* target = m_window->image1();
        if (how == QStringLiteral("right-click")) {
            QContextMenuEvent click(
                QContextMenuEvent::Mouse, QPoint(5, 5), target->mapToGlobal(QPoint(5, 5)));
            QApplication::sendEvent(m_window->label2(), &click);
        } else if (how == QStringLiteral("menu event")) {
            // What the platform sends for the menu key.
            QContextMenuEvent key(QContextMenuEvent::Keyboard, QPoint(), target->mapToGlobal(QPoint()));
            QApplication::sendEvent(target, &key);
        } else if (how == QStringLiteral("menu key")) {
            QTest::keyClick(target, Qt::Key_Menu);
        } else {
            QTest::keyClick(target, Qt::Key_F10, Qt::ShiftModifier);
        }
        QMenu* menu = m_window->commandMenu();
        QVERIFY(menu);
        QStringList texts;
        for (const QAction* action : menu->actions())
            texts << action->text();
        QCOMPARE(texts,
            QStringList(
                { QStringLiteral("&Colour…"), QStringLiteral("&Font…"), QStringLiteral("&Picture…") }));
        // From the keyboard, the photograph's entry is picked.
        if (how != QStringLiteral("right-click"))
            QCOMPARE(menu->activeAction(), menu->actions().at(2));
        QVERIFY(m_dialogs.shown.isEmpty());
        menu->actions().at(entry)->trigger();
        menu->hide();
        QTRY_COMPARE(m_dialogs.shown, QStringList { dialogOf(WindowPart(entry)) });
        QVERIFY(!m_window->commandMenu());
    }

    // The platform may send a menu event for the menu key and pass the key on as well: the menu
    // that is open stays as it is.
    void menuOpensOnce()
    {
        showWindow();
        QContextMenuEvent click(QContextMenuEvent::Mouse, QPoint(5, 5), m_window->mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(m_window->label2(), &click);
        QMenu* menu = m_window->commandMenu();
        QVERIFY(menu);
        const QPoint opened = menu->pos();
        QTest::keyClick(m_window->label1(), Qt::Key_Menu);
        QCOMPARE(m_window->commandMenu(), menu);
        QCOMPARE(menu->pos(), opened);
        QCOMPARE(menu->activeAction(), nullptr);
    }

    void pressActionRunsTheCommand_data()
    {
        QTest::addColumn<int>("part");
        for (const WindowPart part : { WindowPart::Time, WindowPart::Date, WindowPart::Photograph })
            QTest::newRow(qPrintable(dialogOf(part))) << int(part);
    }

    void pressActionRunsTheCommand()
    {
        QFETCH(int, part);
        showWindow();
        const QList<QWidget*> parts { m_window->label1(), m_window->label2(), m_window->image1() };
        QAccessibleActionInterface* actions = accessibleOf(parts[part])->actionInterface();
        QVERIFY(actions);
        QCOMPARE(actions->actionNames().value(0), QAccessibleActionInterface::pressAction());
        QCOMPARE(actions->localizedActionDescription(QAccessibleActionInterface::pressAction()),
            WindowPartWords::actionDescription(WindowPart(part)));
        QVERIFY(!actions->localizedActionName(QAccessibleActionInterface::pressAction()).isEmpty());
        actions->doAction(QAccessibleActionInterface::pressAction());
        // The screen reader's call returns before the dialog shows.
        QVERIFY(m_dialogs.shown.isEmpty());
        QTRY_COMPARE(m_dialogs.shown, QStringList { dialogOf(WindowPart(part)) });
    }

    void photographIsNamed()
    {
        showWindow();
        QAccessibleInterface* photograph = accessibleOf(m_window->image1());
        QCOMPARE(photograph->text(QAccessible::Name), QStringLiteral("Photograph"));
        m_dialogs.file = m_picture;
        QTest::keyClick(m_window->image1(), Qt::Key_Return);
        // The file's name set apart, so that it reads as written in a right-to-left sentence too.
        QTRY_COMPARE(
            photograph->text(QAccessible::Name), QStringLiteral("Photograph: \u2068halves.png\u2069"));
        // A file that does not load leaves no picture, and the name says so.
        m_dialogs.file = m_folder.filePath(QStringLiteral("missing.png"));
        QTest::keyClick(m_window->image1(), Qt::Key_Return);
        QTRY_COMPARE(photograph->text(QAccessible::Name), QStringLiteral("Photograph"));
    }

    void captionTextCanBeRead()
    {
        showWindow();
        QAccessibleInterface* date = accessibleOf(m_window->label2());
        QAccessibleTextInterface* text = date->textInterface();
        QVERIFY(text);
        const QString shown = m_window->state().Label2.Caption;
        QCOMPARE(text->characterCount(), shown.size());
        QCOMPARE(text->text(0, text->characterCount()), shown);
        QCOMPARE(text->text(2, 4), shown.mid(2, 2));
        const QRect box(m_window->label2()->mapToGlobal(QPoint()), m_window->label2()->size());
        QRect previous;
        for (int offset = 0; offset < 4; ++offset) {
            const QRect letter = text->characterRect(offset);
            QVERIFY2(!letter.isEmpty() && box.contains(letter),
                qPrintable(QStringLiteral("letter %1").arg(offset)));
            QVERIFY(offset == 0 || letter.left() >= previous.right());
            QCOMPARE(text->offsetAtPoint(letter.center()), offset);
            previous = letter;
        }
        QCOMPARE(text->characterRect(shown.size()), QRect());
        QCOMPARE(text->selectionCount(), 0);
    }

    void sizeToRestore_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QSize>("minimum");
        QTest::addColumn<QSize>("maximum");
        QTest::addColumn<QSize>("refused");
        QTest::addColumn<QSize>("restored");
        const QSize fixed(322, 242);
        QTest::newRow("grown") << QSize(600, 500) << fixed << fixed << QSize() << fixed;
        QTest::newRow("shrunk") << QSize(100, 242) << fixed << fixed << QSize() << fixed;
        QTest::newRow("kept") << fixed << fixed << fixed << QSize() << QSize();
        QTest::newRow("not fixed") << QSize(600, 500) << QSize(0, 0) << QSize(1000, 1000) << QSize()
                                   << QSize();
        QTest::newRow("given again after a refusal")
            << QSize(600, 500) << fixed << fixed << QSize(600, 500) << QSize();
        QTest::newRow("another after a refusal")
            << QSize(700, 300) << fixed << fixed << QSize(600, 500) << fixed;
    }

    void sizeToRestore()
    {
        QFETCH(QSize, size);
        QFETCH(QSize, minimum);
        QFETCH(QSize, maximum);
        QFETCH(QSize, refused);
        QFETCH(QSize, restored);
        QCOMPARE(::sizeToRestore(size, minimum, maximum, refused).value_or(QSize()), restored);
    }

    // Another program's resize, as a window manager that grants it passes it on, twice: the
    // second one comes after the window had its size back, and is refused again.
    void sizeHoldsAgainstAResize()
    {
        showWindow();
        SizeLog given(m_window->windowHandle());
        for (int round = 1; round <= 2; ++round) {
            m_window->windowHandle()->resize(600, 500);
            QTRY_COMPARE(given.sizes.count(QSize(600, 500)), round);
            QTRY_COMPARE(given.sizes.last(), QSize(322, 242));
            QCOMPARE(m_window->size(), QSize(322, 242));
        }
        QCOMPARE(m_window->image1()->geometry(), image1Box);
        QCOMPARE(m_window->label1()->geometry(), label1Box);
    }

    // A window manager that answers the size asked back with its own size again: the window asks
    // once, takes the answer as a refusal and stops asking.
    void insistingWindowManagerIsAskedOnce()
    {
        showWindow();
        InsistingManager manager(m_window->windowHandle(), QSize(600, 500));
        m_window->windowHandle()->resize(600, 500);
        QTRY_COMPARE(manager.asked, 1);
        QTRY_COMPARE(m_window->windowHandle()->size(), QSize(600, 500));
        // Each ask and each answer is an event of its own: a window that asked again would have
        // done so within these turns of the event loop.
        for (int turn = 0; turn < 20; ++turn)
            QCoreApplication::processEvents();
        QCOMPARE(manager.asked, 1);
    }

private:
    QString settingsPath() const { return m_folder.filePath(QStringLiteral("sorvane.dat")); }

    void showWindow()
    {
        m_window = std::make_unique<Form1>(settingsPath());
        m_window->setDialogPresenter(m_dialogs);
        m_window->show();
        m_window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
        QTRY_VERIFY(QApplication::focusWidget());
    }

    // The window with Qt's own dialogs, which keys answer.
    void showWindowWithQtDialogs()
    {
        m_window = std::make_unique<Form1>(settingsPath());
        m_window->show();
        m_window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
        QTRY_VERIFY(QApplication::focusWidget());
    }

    // Runs answer on each dialog as it opens, then cancels the dialog if it is still open.
    template <typename Answer> void answerEachDialog(Answer answer)
    {
        auto* poll = new QTimer(m_window.get());
        connect(poll, &QTimer::timeout, m_window.get(), [answer, this] {
            QDialog* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!dialog || m_answered.contains(dialog))
                return;
            m_answered << dialog;
            connect(dialog, &QObject::destroyed, this, [this, dialog] { m_answered.removeAll(dialog); });
            // From a timer of its own: a timer does not fire again while its own call runs, and
            // the poll must see a dialog that the answer opens.
            QTimer::singleShot(0, dialog, [answer, dialog] {
                const QPointer<QDialog> open(dialog);
                answer(dialog);
                if (open && open->isVisible())
                    open->reject();
            });
        });
        poll->start(10);
    }

    // A key event as the platform sends it: to the menu that is open, or to the widget that has
    // the keyboard, in the dialog that is open or in the clock's window.
    void sendKey(QEvent::Type type, int key, Qt::KeyboardModifiers modifiers, bool repeat, quint64 moment)
    {
        QKeyEvent event(type, key, modifiers, QString(), repeat);
        event.setTimestamp(moment);
        QWidget* receiver = QApplication::activePopupWidget();
        if (!receiver && QApplication::activeModalWidget())
            receiver = QApplication::activeModalWidget()->focusWidget()
                ? QApplication::activeModalWidget()->focusWidget()
                : QApplication::activeModalWidget();
        if (!receiver)
            receiver = m_window->focusWidget();
        QApplication::sendEvent(receiver, &event);
    }

    // A key held down from the moment from to the moment to, as X repeats it from 660 ms on, 25
    // times a second: a release and a press of one moment each time, marked as a repeat by Qt
    // only when it read both at once.
    void hold(int key, Qt::KeyboardModifiers modifiers, bool marked, quint64 from, quint64 to)
    {
        for (quint64 moment = from + 660; moment < to; moment += 40) {
            sendKey(QEvent::KeyRelease, key, modifiers, marked, moment);
            sendKey(QEvent::KeyPress, key, modifiers, marked, moment);
        }
        sendKey(QEvent::KeyRelease, key, modifiers, false, to);
    }

    QList<QPoint> cuePixels() const
    {
        const QImage shot = m_window->grab().toImage();
        QList<QPoint> found;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x) {
                const QColor pixel = shot.pixelColor(x, y);
                if (pixel == Qt::white || pixel == Qt::black)
                    found << QPoint(x, y);
            }
        return found;
    }

    QTemporaryDir m_folder;
    QString m_picture;
    ScriptedDialogs m_dialogs;
    std::unique_ptr<Form1> m_window;
    // The dialogs answerEachDialog has seen, which it answers once each.
    QList<const QDialog*> m_answered;
};

QTEST_MAIN(TestCommandAccess)
#include "tst_commandaccess.moc"
