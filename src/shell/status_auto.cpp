#include "shell/status_auto.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "config/settings.h"
#include "shell/dialogs.h"
#include "shell/help.h"
#include "shell/misc_window.h"
#include "shell/shell_state.h"

namespace {

// Alt+P pauses, Alt+O continues, Alt+C cancels
const QString kPause = QStringLiteral("&Pause");
const QString kContinue = QStringLiteral("C&ontinue");

}  // namespace

FormSTATUSAUTO::FormSTATUSAUTO(QWidget* parent) : QDialog(parent) {
    setObjectName("FormSTATUSAUTO");
    setWindowTitle("Automation Status");
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    setModal(false);

    Label1 = new QLabel(this);
    Label1->setObjectName("Label1");
    Label1->setFrameStyle(QFrame::Box | QFrame::Plain);
    Label1->setMinimumSize(TwipsToPixels(7815), TwipsToPixels(495));
    Label1->setWordWrap(true);
    Command1 = new QPushButton("&Cancel", this);
    Command1->setObjectName("Command1");
    Command1->setAutoDefault(false);
    Command2 = new QPushButton(kPause, this);
    Command2->setObjectName("Command2");
    Command2->setAutoDefault(false);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Command2);
    buttons->addWidget(Command1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Label1);
    layout->addLayout(buttons);
    // Tab follows the buttons from left to right
    setTabOrder(Command2, Command1);
    resize(TwipsToPixels(8025), TwipsToPixels(1185));
    setFixedSize(sizeHint().expandedTo(QSize(TwipsToPixels(8025), TwipsToPixels(1185))));

    connect(Command1, &QPushButton::clicked, this, &FormSTATUSAUTO::Command1Click);
    connect(Command2, &QPushButton::clicked, this, &FormSTATUSAUTO::Command2Click);

    // on load
    MiscAlwaysOnTop(Settings.StatusAlwaysOnTop, this);
    MiscCenterForm(this);
    MiscLoadIcon(this);
    SetHelpContext(this);
    Label1->clear();
}

void FormSTATUSAUTO::FormActivate() {
    Shell.CancelRequested = false;
    Command2->setText(Shell.AutomationPaused ? kContinue : kPause);
}

bool FormSTATUSAUTO::event(QEvent* e) {
    if (e->type() == QEvent::WindowActivate) {
        // the activation that follows a show arrives later, when a Cancel may
        // already have been pressed: the show itself counted as that activation
        if (!shownNotYetActive_) FormActivate();
        shownNotYetActive_ = false;
    }
    return QDialog::event(e);
}

void FormSTATUSAUTO::showEvent(QShowEvent* e) {
    // showing counts as activation (also where the window system never activates it)
    FormActivate();
    shownNotYetActive_ = true;
    QDialog::showEvent(e);
    // the window takes the focus when it appears, so that Escape cancels at once
    raise();
    activateWindow();
}

void FormSTATUSAUTO::Command1Click() {
    Shell.HardwareBusy = false;
    Shell.AutomationPaused = false;
    Shell.CancelRequested = true;
}

void FormSTATUSAUTO::Command2Click() {
    if (Command2->text() == kPause) {
        Command2->setText(kContinue);
        Shell.AutomationPaused = true;
    } else {
        Command2->setText(kPause);
        Shell.AutomationPaused = false;
    }
}

// Escape presses Cancel: the action is asked to stop, the window stays.
void FormSTATUSAUTO::reject() { Command1Click(); }

bool FormSTATUSAUTO::QueryUnload() {
    if (!Shell.MoveInProgress && !Shell.ChartAcquisitionRunning) return true;
    const int answer =
        IOMsgBox("Are you sure you want to cancel the current automation action?",
                 MsgBox::Question + MsgBox::YesNo + MsgBox::DefaultButton2, "StatusAuto");
    if (answer == MsgBox::No) return false;
    Shell.CancelRequested = true;
    return true;
}

void FormSTATUSAUTO::closeEvent(QCloseEvent* e) {
    // only the user's close box asks; the program hides the window itself
    if (e->spontaneous() && !QueryUnload()) {
        e->ignore();
        return;
    }
    e->accept();
}

FormSTATUSAUTO& StatusAutoWindow() {
    static FormSTATUSAUTO* window = new FormSTATUSAUTO;
    return *window;
}

void StatusAutoShowSteps(const QString& phrases) {
    QStringList parts = phrases.split(QStringLiteral(", "));
    for (QString& part : parts) part.replace(u' ', QChar(0x00A0));  // a space that never breaks
    const QString shown = parts.join(QStringLiteral(", "));
    QLabel* label = StatusAutoWindow().Label1;
    if (label->text() != shown) label->setText(shown);
}
