// Every window from the keyboard, as a person uses it, in the program started
// on the demo folder: Tab from the first control visits every control in the
// order the window shows them, and Alt with a caption's underlined letter
// presses that button (each letter once in a window).

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>
#include <optional>

#include "config/password.h"
#include "program_in_process.h"
#include "program_runs.h"
#include "pump.h"
#include "shell/dialogs.h"
#include "test_support.h"

namespace {

template <class Widget = QWidget>
Widget* Control(const QString& window, const QString& name) {
    QWidget* w = ShownWindow(window);
    return w ? w->findChild<Widget*>(name) : nullptr;
}

QString Caption(const QString& window, const QString& button) {
    auto* b = Control<QAbstractButton>(window, button);
    return b ? ReadCaption(b) : QString("<no %1>").arg(button);
}

bool Checked(const QString& window, const QString& button) {
    auto* b = Control<QAbstractButton>(window, button);
    return b && b->isChecked();
}

// The window in front, as a click on it makes it.
void Activate(QWidget* window) {
    window->raise();
    window->activateWindow();
    if (!PumpUntil([window] { return QApplication::activeWindow() == window; }, 3000))
        QApplication::setActiveWindow(window);
}

// Where a control is in its window.
QRect Place(const QWidget* control, const QWidget* window) {
    return {control->mapTo(window, QPoint(0, 0)), control->size()};
}

// `next` comes after `previous` on the screen: to its right, or below it.
bool Follows(const QRect& previous, const QRect& next) {
    constexpr int slack = 3;  // frames of neighbours may touch
    return next.left() >= previous.right() - slack || next.top() >= previous.bottom() - slack;
}

QString Describe(const QWidget* control, const QWidget* window) {
    const QRect r = Place(control, window);
    QString name = control->objectName();
    if (auto* b = qobject_cast<const QAbstractButton*>(control)) name += " \"" + b->text() + "\"";
    return QString("%1 at (%2,%3 %4x%5)")
        .arg(name.isEmpty() ? control->metaObject()->className() : name)
        .arg(r.x())
        .arg(r.y())
        .arg(r.width())
        .arg(r.height());
}

// The controls Tab stops at, by Qt's own rule: shown, enabled, taking the
// focus by Tab, not handing it on to another; of a set of radio buttons the
// one picked (the arrow keys and the accelerators reach the others).
QList<QWidget*> TabStops(QWidget* window) {
    QList<QWidget*> stops;
    for (QWidget* w : window->findChildren<QWidget*>()) {
        if (w->window() != window || !w->isVisibleTo(window) || !w->isEnabled() ||
            !(w->focusPolicy() & Qt::TabFocus) || w->focusProxy())
            continue;
        if (auto* radio = qobject_cast<QRadioButton*>(w); radio && !radio->isChecked()) {
            bool picked = false;
            for (QRadioButton* sibling :
                 radio->parentWidget()->findChildren<QRadioButton*>(Qt::FindDirectChildrenOnly))
                picked = picked || sibling->isChecked();
            if (picked) continue;
        }
        stops << w;
    }
    return stops;
}

QGroupBox* GroupOf(const QWidget* control) {
    for (QWidget* p = control->parentWidget(); p; p = p->parentWidget())
        if (auto* group = qobject_cast<QGroupBox*>(p)) return group;
    return nullptr;
}

// Tab pressed as a person presses it, until the focus comes round again:
// every control is visited, and the round goes through the window once,
// each step to the right of or below the control before, but for the one
// step from the last control back to the first; a group's controls together.
void CheckTabOrder(QWidget* window) {
    const QString name = window->objectName();
    Activate(window);
    const QList<QWidget*> stops = TabStops(window);
    ASSERT_FALSE(stops.isEmpty()) << name.toStdString();
    QWidget* start = stops.first();
    start->setFocus(Qt::MouseFocusReason);
    ASSERT_TRUE(PumpUntil([start] { return QApplication::focusWidget() == start; }, 3000))
        << name.toStdString() << ": " << Describe(start, window).toStdString();
    QList<QWidget*> round{start};
    for (int presses = 0; presses <= stops.size(); ++presses) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget* now = QApplication::focusWidget();
        if (!now || now == start) break;
        round << now;
    }
    QStringList route;
    for (QWidget* w : round) route << Describe(w, window);
    const std::string trace = name.toStdString() + ":\n  " + route.join("\n  ").toStdString();
    EXPECT_EQ(QApplication::focusWidget(), start) << "Tab does not come round; " << trace;
    for (QWidget* w : stops)
        EXPECT_TRUE(round.contains(w))
            << "Tab never reaches " << Describe(w, window).toStdString() << "; " << trace;

    // the steps that go back: only the one to the first control
    QList<qsizetype> back;
    for (qsizetype i = 0; i < round.size(); ++i)
        if (round.size() > 1 &&
            !Follows(Place(round[i], window), Place(round[(i + 1) % round.size()], window)))
            back << i;
    QStringList backSteps;
    for (qsizetype i : back)
        backSteps << round[i]->objectName() + " -> " + round[(i + 1) % round.size()]->objectName();
    if (round.size() > 1) {
        EXPECT_EQ(back.size(), 1) << "Tab goes back (up or left): "
                                  << backSteps.join(", ").toStdString() << "; " << trace;
    }
    if (back.size() != 1) return;
    QList<QWidget*> order = round.mid(back.first() + 1) + round.mid(0, back.first() + 1);
    QList<QGroupBox*> left;
    for (qsizetype i = 1; i < order.size(); ++i) {
        QGroupBox* before = GroupOf(order[i - 1]);
        QGroupBox* now = GroupOf(order[i]);
        if (before != now && before) left << before;
        EXPECT_FALSE(now && left.contains(now))
            << "Tab comes back into " << now->title().toStdString() << "; " << trace;
    }
}

// Every captioned button of the window carries one underlined letter, no
// letter twice; a pair of arrow buttons without a caption takes the focus as
// a pair, for its arrow keys.
void CheckAccelerators(QWidget* window) {
    QMap<QKeySequence, QString> taken;
    for (QAbstractButton* b : window->findChildren<QAbstractButton*>()) {
        if (!b->isVisibleTo(window)) continue;
        if (b->text().isEmpty()) {
            const bool byFocus = b->focusPolicy() & Qt::TabFocus;
            const bool byPair =
                b->parentWidget() && (b->parentWidget()->focusPolicy() & Qt::TabFocus);
            EXPECT_TRUE(byFocus || byPair)
                << window->objectName().toStdString() << ": the button "
                << b->objectName().toStdString() << " cannot be reached from the keyboard";
            continue;
        }
        const QKeySequence key = QKeySequence::mnemonic(b->text());
        EXPECT_FALSE(key.isEmpty()) << window->objectName().toStdString() << ": \""
                                    << b->text().toStdString() << "\" has no accelerator";
        if (key.isEmpty()) continue;
        EXPECT_FALSE(taken.contains(key))
            << window->objectName().toStdString() << ": \"" << b->text().toStdString()
            << "\" and \"" << taken.value(key).toStdString() << "\" share "
            << key.toString().toStdString();
        taken.insert(key, b->text());
    }
}

// Alt and a letter (or a digit) pressed in the window, and what a person
// then sees.
struct Press {
    Qt::Key key;
    const char* what;
    std::function<bool()> seen;  // null: what `shows` reads changes
    std::function<QString()> shows = nullptr;
    // a press that opens a modal window: what is done inside it
    std::function<void()> inside = nullptr;
    Qt::KeyboardModifiers modifiers = Qt::AltModifier;
    const char* focus = nullptr;  // the control clicked first
};

// Runs `then` once `ready` holds, from the event loop (also a modal window's).
void When(std::function<bool()> ready, std::function<void()> then) {
    auto* timer = new QTimer;
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, [timer, ready, then] {
        if (!ready()) return;
        timer->stop();
        timer->deleteLater();
        then();
    });
    timer->start();
}

void PressAlt(QWidget* window, const Press& press) {
    Activate(window);
    if (press.focus) {
        QWidget* control = window->findChild<QWidget*>(press.focus);
        ASSERT_TRUE(control) << press.focus;
        control->setFocus(Qt::MouseFocusReason);
    }
    QWidget* target = QApplication::focusWidget();
    if (!target || target->window() != window) target = window;
    if (press.inside) press.inside();
    const QString before = press.shows ? press.shows() : QString();
    QTest::keyClick(target, press.key, press.modifiers);
    const std::function<bool()> seen =
        press.seen ? press.seen : [&] { return press.shows() != before; };
    EXPECT_TRUE(PumpUntil(seen, 15000))
        << window->objectName().toStdString() << ": "
        << QKeySequence(press.key | press.modifiers).toString().toStdString() << " " << press.what;
}

// A window as the table has it: how a person opens it, then its presses in
// order (the last one usually closes it).
struct WindowCase {
    const char* name;
    std::function<void()> open;
    QList<Press> presses;
    bool tabOrder = true;
};

void CheckWindow(const WindowCase& c) {
    SCOPED_TRACE(c.name);
    if (c.open) c.open();
    QWidget* window = nullptr;
    ASSERT_TRUE(PumpUntil([&] { return (window = ShownWindow(c.name)) != nullptr; }, 15000))
        << c.name << " did not open";
    CheckAccelerators(window);
    if (c.tabOrder) CheckTabOrder(window);
    for (const Press& press : c.presses) PressAlt(window, press);
}

// A modal window: its checks run inside its own loop, started by `open`,
// which returns when the window has gone.
void CheckModal(const WindowCase& c, const std::function<void()>& open) {
    const QString name = c.name;
    When([name] { return ShownWindow(name) != nullptr; },
         [c] {
             CheckWindow(c);
             if (QWidget* left = ShownWindow(c.name)) {
                 ADD_FAILURE() << c.name << " is still open";
                 if (auto* dialog = qobject_cast<QDialog*>(left)) dialog->reject();
             }
         });
    open();
}

// Opens a menu of the main window with Alt and its letter, then picks an item
// with its letter, as a person does.
std::function<void()> FromMenu(Qt::Key menuKey, const char* menuName, Qt::Key itemKey) {
    return [=] {
        QWidget* main = ShownWindow("FormMAIN");
        ASSERT_TRUE(main);
        Activate(main);
        QTest::keyClick(main, menuKey, Qt::AltModifier);
        QMenu* menu = nullptr;
        ASSERT_TRUE(PumpUntil(
            [&] {
                menu = main->findChild<QMenu*>(menuName);
                return menu && menu->isVisible();
            },
            5000))
            << menuName << " did not open";
        QTest::keyClick(menu, itemKey);
    };
}

void RunChecks() {
    ASSERT_TRUE(PumpUntil([] { return ShownWindow("FormMAIN") && ShownWindow("FormCHART"); }, 30000));

    // the main window's menus: one letter per menu title, one per item of a menu
    {
        auto* bar = ShownWindow("FormMAIN")->findChild<QMenuBar*>();
        ASSERT_TRUE(bar);
        QSet<QKeySequence> titles;
        for (QAction* menu : bar->actions()) {
            const QKeySequence key = QKeySequence::mnemonic(menu->text());
            EXPECT_FALSE(key.isEmpty() || titles.contains(key)) << menu->text().toStdString();
            titles << key;
            QSet<QKeySequence> items;
            for (QAction* item : menu->menu()->actions()) {
                if (item->isSeparator()) continue;
                const QKeySequence itemKey = QKeySequence::mnemonic(item->text());
                EXPECT_FALSE(itemKey.isEmpty() || items.contains(itemKey))
                    << item->text().toStdString();
                items << itemKey;
            }
        }
    }

    const QList<WindowCase> windows = {
        {"FormCHART",
         nullptr,
         {{Qt::Key_1, "turns scaler 1's tick", nullptr,
           [] { return QString::number(Checked("FormCHART", "CheckEnabled_0")); }},
          {Qt::Key_1, "turns it back", nullptr,
           [] { return QString::number(Checked("FormCHART", "CheckEnabled_0")); }},
          {Qt::Key_S, "starts the chart: the status window shows",
           [] { return ShownWindow("FormSTATUSAUTO") != nullptr; }}}},
        {"FormSTATUSAUTO",
         nullptr,
         {{Qt::Key_P, "pauses", [] { return Caption("FormSTATUSAUTO", "Command2") == "Continue"; }},
          {Qt::Key_O, "continues",
           [] { return Caption("FormSTATUSAUTO", "Command2") == "Pause"; }}}},
        {"FormCHART",
         nullptr,
         {{Qt::Key_T, "stops the chart: the status window goes",
           [] { return ShownWindow("FormSTATUSAUTO") == nullptr; }},
          {Qt::Key_C, "closes the chart", [] { return ShownWindow("FormCHART") == nullptr; }}},
         false},
        {"FormRATEMETER",
         FromMenu(Qt::Key_W, "menuWindow", Qt::Key_R),
         {{Qt::Key_2, "turns scaler 2's tick", nullptr,
           [] { return QString::number(Checked("FormRATEMETER", "CheckRateMeter_1")); }}}},
        {"FormMOVE",
         FromMenu(Qt::Key_W, "menuWindow", Qt::Key_M),
         {{Qt::Key_R, "ticks the spectrometer backlash",
           [] { return Checked("FormMOVE", "CheckSpectrometerBacklash"); }},
          {Qt::Key_F, "moves the Faraday cup: the caption turns", nullptr,
           [] { return Caption("FormMOVE", "CommandBeamOnOff"); }},
          {Qt::Key_F, "moves it back", nullptr,
           [] { return Caption("FormMOVE", "CommandBeamOnOff"); }},
          {Qt::Key_Up, "(the arrow key on the step's arrows) makes the step larger", nullptr,
           [] { return Control<QLineEdit>("FormMOVE", "TextIncrement")->text(); }, nullptr,
           Qt::NoModifier, "SpinIncrement"},
          {Qt::Key_Down, "(the arrow key) makes it smaller again", nullptr,
           [] { return Control<QLineEdit>("FormMOVE", "TextIncrement")->text(); }, nullptr,
           Qt::NoModifier, "SpinIncrement"},
          {Qt::Key_S, "opens the stage map", [] { return ShownWindow("FormSTAGEMAP") != nullptr; }}}},
        {"FormSTAGEMAP",
         nullptr,
         {{Qt::Key_F, "moves the Faraday cup: the caption turns", nullptr,
           [] { return Caption("FormSTAGEMAP", "CommandBeamOnOff"); }}}},
        {"FormMOVE",
         nullptr,
         {{Qt::Key_P, "opens the position window",
           [] { return ShownWindow("FormPOSITION") != nullptr; }}},
         false},
        {"FormPOSITION",
         nullptr,
         {{Qt::Key_E, "opens the sample editor, whose Alt+C closes it",
           [] { return ShownWindow("FormPOSEDIT") == nullptr; }, nullptr,
           [] {
               CheckModal(
                   {"FormPOSEDIT",
                    nullptr,
                    {{Qt::Key_C, "cancels", [] { return ShownWindow("FormPOSEDIT") == nullptr; }}}},
                   [] {});
           }},
          {Qt::Key_W, "shows the wavescans",
           [] { return Checked("FormPOSITION", "OptionWavescan"); }},
          {Qt::Key_U, "shows the unknowns",
           [] { return Checked("FormPOSITION", "OptionUnknown"); }},
          {Qt::Key_S, "shows the standards",
           [] { return Checked("FormPOSITION", "OptionStandard"); }},
          {Qt::Key_C, "closes the position window",
           [] { return ShownWindow("FormPOSITION") == nullptr; }}}},
        {"FormMOVE",
         nullptr,
         {{Qt::Key_C, "closes the move window", [] { return ShownWindow("FormMOVE") == nullptr; }}},
         false},
    };
    for (const WindowCase& c : windows) {
        CheckWindow(c);
        if (::testing::Test::HasFatalFailure()) return;
    }
    if (QWidget* w = ShownWindow("FormRATEMETER")) w->close();
    if (QWidget* w = ShownWindow("FormSTAGEMAP")) w->close();

    // the modal dialogs the program shows: the password window, a message box
    // and the About box
    for (const auto& [key, typed] :
         {std::pair{Qt::Key_O, std::optional<QString>("pw")}, {Qt::Key_C, std::nullopt}}) {
        std::optional<QString> answer = QString("<not asked>");
        CheckModal(
            {"FormMSGBOXPASSWORD",
             [] {
                 if (auto* entry = Control<QLineEdit>("FormMSGBOXPASSWORD", "TextPassword"))
                     entry->setText("pw");
             },
             {{key, "answers", [] { return ShownWindow("FormMSGBOXPASSWORD") == nullptr; }}}},
            [&answer] { answer = DialogService::instance().passwordDialog(FormMSGBOXPASSWORD()); });
        EXPECT_EQ(answer, typed);
    }
    for (const auto& [key, expected] : {std::pair{Qt::Key_Y, int(MsgBox::Yes)},
                                        {Qt::Key_N, int(MsgBox::No)},
                                        {Qt::Key_C, int(MsgBox::Cancel)}}) {
        int answer = 0;
        When([] { return qobject_cast<QMessageBox*>(QApplication::activeModalWidget()); },
             [key = key] {
                 QApplication::activeModalWidget()->setObjectName("MessageBox");
                 CheckWindow({"MessageBox", nullptr, {{key, "answers", [] {
                                                           return ShownWindow("MessageBox") == nullptr;
                                                       }}}});
             });
        answer = IOMsgBox("Keyboard?", MsgBox::YesNoCancel + MsgBox::Question, "Keyboard");
        EXPECT_EQ(answer, expected);
    }
    CheckModal({"FormABOUT",
                nullptr,
                {{Qt::Key_O, "closes it", [] { return ShownWindow("FormABOUT") == nullptr; }}}},
               FromMenu(Qt::Key_H, "menuHelp", Qt::Key_A));
}

}  // namespace

TEST(Keyboard, EveryWindowByTabAndByItsAccelerators) {
    QTemporaryDir home;
    const QString folder = home.filePath("vellograph");
    ASSERT_TRUE(CopyDemoFolder(folder));
    EXPECT_EQ(RunProgramInProcess(folder, RunChecks), 0);
}
