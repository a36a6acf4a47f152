/*
 * Puts every modal dialog behind one shared service whose mode decides how each request is met.
 * Interactive mode builds and runs the Qt dialog, parented to parentWindow. Non-interactive mode
 * answers without showing anything. Scripted mode takes answers from the queues and appends each
 * request to the record lists. The button and icon bits of the message box flags are read in one
 * place for the default answer and again for the real box. stopAsking moves a running program to
 * non-interactive and answers the boxes already open.
 */
#include "shell/dialogs.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdio>

#include "shell/shell_state.h"

namespace {

// Turns the icon bits into the word written in brackets on standard error, as in "Title [warning]:
// text". Icon bits that match none of the four give "message".
const char* iconName(int buttons) {
    switch (buttons & 0x70) {
        case MsgBox::Critical:
            return "critical";
        case MsgBox::Question:
            return "question";
        case MsgBox::Exclamation:
            return "warning";
        case MsgBox::Information:
            return "information";
        default:
            return "message";
    }
}

void writeToStandardError(const QString& title, const QString& kind, const QString& text) {
    QString line = title + " [" + kind + "]: " + text;
    // CR LF pairs become single line feeds so each message prints as plain lines. The flush puts
    // the line out at once, before the program can end.
    line.replace("\r\n", "\n");
    std::fprintf(stderr, "%s\n", line.toLocal8Bit().constData());
    std::fflush(stderr);
}

// "Text (*.X)|*.X|All Files (*.*)|*.*|" -> "Text (*.X);;All Files (*.*)"
QString qtFilter(const QString& filter) {
    // Parts are taken in pairs of description and pattern. An odd last part has no pattern and is
    // dropped, so "Text|" gives an empty filter.
    const QStringList parts = filter.split('|', Qt::SkipEmptyParts);
    QStringList out;
    for (int i = 0; i + 1 < parts.size(); i += 2) out << parts[i] + " (" + parts[i + 1] + ")";
    return out.join(";;");
}

// Old common-dialog flag: 1024 when the chosen name's extension differs from the default.
int extensionFlag(const QString& fileName, const QString& defaultExtension) {
    // With default "OUT", "run.out" gives 0 because case is ignored, while "run.txt" or "run."
    // gives 1024. An empty default extension never sets the flag.
    if (defaultExtension.isEmpty()) return 0;
    return QFileInfo(fileName).suffix().compare(defaultExtension, Qt::CaseInsensitive) == 0 ? 0
                                                                                            : 1024;
}

// A name typed without an extension gets the dialog's default one, as the
// old common dialog gave it ("run" -> "run.OUT"); a name ending in "." asks for none.
QString withDefaultExtension(const QString& fileName, const QString& defaultExtension) {
    // "run" becomes "run.OUT" and "run.txt" stays as it is. "run." also stays as typed, so a name
    // with no extension can still be chosen.
    if (defaultExtension.isEmpty() || fileName.endsWith(u'.')) return fileName;
    if (!QFileInfo(fileName).suffix().isEmpty()) return fileName;
    return fileName + u'.' + defaultExtension;
}

// Takes the next queued scripted answer, or `fallback` when none is queued.
template <class T>
T takeNext(std::deque<T>& queue, T fallback) {
    // An empty queue gives the fallback, so a test queues answers only for the dialogs whose
    // answer matters to it.
    if (queue.empty()) return fallback;
    T answer = std::move(queue.front());
    queue.pop_front();
    return answer;
}

}  // namespace

DialogService& DialogService::instance() {
    // Built on the first call and kept for the rest of the run, so every dialog call shares one
    // mode, one set of queues and one parent window.
    static DialogService service;
    return service;
}

int DialogService::defaultAnswer(int buttons) {
    // Example: YesNo with DefaultButton2 gives No (7), and OK/Cancel with no default bits gives Ok
    // (1).
    const int set = buttons & 0x7;
    const int defaultButton = buttons & 0x300;
    switch (set) {
        case 1:  // OK/Cancel
            return defaultButton == MsgBox::DefaultButton2 ? MsgBox::Cancel : MsgBox::Ok;
        case MsgBox::YesNoCancel:
            // Within Yes/No/Cancel, default bits equal to 512 choose Cancel; this is checked
            // before DefaultButton2.
            if (defaultButton == 512) return MsgBox::Cancel;
            return defaultButton == MsgBox::DefaultButton2 ? MsgBox::No : MsgBox::Yes;
        case MsgBox::YesNo:
            return defaultButton == MsgBox::DefaultButton2 ? MsgBox::No : MsgBox::Yes;
        default:
            return MsgBox::Ok;
    }
}

void DialogService::resetScripted() {
    *this = DialogService{};
    mode = DialogMode::Scripted;
}

void DialogService::stopAsking() {
    // Scripted mode is left as it is, so a test keeps its queues and record.
    if (mode == DialogMode::Interactive) mode = DialogMode::NonInteractive;
    // the innermost first; an answered box leaves the modal stack at once
    constexpr int kMostNested = 32;
    // Each pass answers the dialog on top of the modal stack. The bound ends the loop even if an
    // answered dialog stays on the stack.
    for (int i = 0; i < kMostNested; ++i) {
        QWidget* open = QApplication::activeModalWidget();
        auto* dialog = qobject_cast<QDialog*>(open);
        // No modal widget, or one that is not a QDialog, ends the loop.
        if (!dialog) return;
        auto* box = qobject_cast<QMessageBox*>(dialog);
        // A message box is answered by clicking its default button, which for boxes built by
        // messageBox is the default answer. A box without a default button, and any other dialog,
        // is rejected as if cancelled.
        if (box && box->defaultButton())
            box->defaultButton()->click();
        else
            dialog->reject();
    }
}

int DialogService::messageBox(const QString& text, int buttons, const QString& title) {
    // The default answer is worked out first in every mode. Scripted mode falls back to it,
    // non-interactive mode returns it, and interactive mode marks its button as the box's default.
    int answer = defaultAnswer(buttons);
    if (mode == DialogMode::Scripted) {
        answer = takeNext(messageAnswers, answer);
        // The callback runs before this message is appended to shownMessages, so it sees only the
        // earlier ones, and it receives the answer already chosen.
        if (onMessageShown) onMessageShown(ShownMessage{text, buttons, title, answer});
    } else if (mode == DialogMode::NonInteractive) {
        writeToStandardError(title, iconName(buttons), text);
    } else {
        QMessageBox box(parentWindow);
        box.setWindowTitle(title);
        box.setText(text);
        // Only the icon bits count here. A value outside the four icons leaves the box without an
        // icon.
        switch (buttons & 0x70) {
            case MsgBox::Critical:
                box.setIcon(QMessageBox::Critical);
                break;
            case MsgBox::Question:
                box.setIcon(QMessageBox::Question);
                break;
            case MsgBox::Exclamation:
                box.setIcon(QMessageBox::Warning);
                break;
            case MsgBox::Information:
                box.setIcon(QMessageBox::Information);
                break;
            default:
                break;
        }
        // The low three bits pick the button set: 1 is OK/Cancel, and any set not handled gets a
        // lone OK button.
        const int set = buttons & 0x7;
        QMessageBox::StandardButtons standard = QMessageBox::Ok;
        if (set == 1) standard = QMessageBox::Ok | QMessageBox::Cancel;
        if (set == MsgBox::YesNoCancel)
            standard = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
        if (set == MsgBox::YesNo) standard = QMessageBox::Yes | QMessageBox::No;
        box.setStandardButtons(standard);
        // Alt and the underlined letter answers
        const std::pair<QMessageBox::StandardButton, const char*> captions[] = {
            {QMessageBox::Ok, "&OK"},
            {QMessageBox::Yes, "&Yes"},
            {QMessageBox::No, "&No"},
            {QMessageBox::Cancel, "&Cancel"}};
        // box.button returns null for a button that is not in the set, so only the buttons present
        // get the captions with underlined letters.
        for (const auto& [which, caption] : captions)
            if (QAbstractButton* button = box.button(which)) button->setText(caption);
        auto toQt = [](int a) {
            switch (a) {
                case MsgBox::Yes:
                    return QMessageBox::Yes;
                case MsgBox::No:
                    return QMessageBox::No;
                case MsgBox::Cancel:
                    return QMessageBox::Cancel;
                default:
                    return QMessageBox::Ok;
            }
        };
        box.setDefaultButton(toQt(answer));
        // Escape answers Cancel in the two sets that have a Cancel button; the Yes/No and OK-only
        // sets get no escape button here.
        if (set == MsgBox::YesNoCancel || set == 1) box.setEscapeButton(QMessageBox::Cancel);
        // exec returns the standard button that was clicked; anything other than Yes, No or Cancel
        // counts as OK.
        switch (box.exec()) {
            case QMessageBox::Yes:
                answer = MsgBox::Yes;
                break;
            case QMessageBox::No:
                answer = MsgBox::No;
                break;
            case QMessageBox::Cancel:
                answer = MsgBox::Cancel;
                break;
            default:
                answer = MsgBox::Ok;
                break;
        }
    }
    // The record keeps the final answer, whether it was queued or the default.
    if (mode == DialogMode::Scripted) shownMessages.append({text, buttons, title, answer});
    return answer;
}

std::optional<FileDialogResult> DialogService::fileDialog(const FileDialogRequest& request) {
    QString chosen;
    if (mode == DialogMode::Scripted) {
        // The request is recorded even when the queued answer cancels it.
        shownFileDialogs.append(request);
        const std::optional<QString> answer = takeNext(fileAnswers, std::optional<QString>());
        // An empty queue and a queued nullopt both cancel the dialog.
        if (!answer) return std::nullopt;
        chosen = *answer;
        // Example: initial directory "/data" and answer "run" give "/data/run". With default
        // extension "OUT" that becomes "/data/run.OUT", with flag 0.
        if (QFileInfo(chosen).isRelative())
            chosen = QDir(request.initialDirectory).filePath(chosen);
    } else if (mode == DialogMode::NonInteractive) {
        // No file can be chosen without a person, so the caller sees a cancel.
        return std::nullopt;
    } else {
        QFileDialog dialog(parentWindow, request.title, request.initialDirectory,
                           qtFilter(request.filter));
        dialog.setAcceptMode(request.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
        dialog.setFileMode(request.save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
        // the caller asks about overwriting itself (mode 1 deletes the file)
        dialog.setOption(QFileDialog::DontConfirmOverwrite, !(request.options & 2));
        dialog.setDefaultSuffix(request.defaultExtension);
        // A pattern such as "*.OUT" in fileName is not preselected as a name.
        if (!request.fileName.isEmpty() && !request.fileName.contains('*'))
            dialog.selectFile(request.fileName);
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return std::nullopt;
        chosen = dialog.selectedFiles().first();
    }
    // Scripted and interactive choices both pass through the same extension rule and flag.
    chosen = withDefaultExtension(chosen, request.defaultExtension);
    return FileDialogResult{chosen, extensionFlag(chosen, request.defaultExtension)};
}

std::optional<FontChoice> DialogService::fontDialog(const FontChoice& preset) {
    if (mode == DialogMode::Scripted) {
        // Font dialogs are not recorded, and an empty queue cancels.
        return takeNext(fontAnswers, std::optional<FontChoice>());
    }
    if (mode == DialogMode::NonInteractive) return std::nullopt;
    // The preset becomes the dialog's starting font, and the chosen font comes back in the same
    // six fields.
    QFont initial(preset.name, preset.size);
    initial.setBold(preset.bold);
    initial.setItalic(preset.italic);
    initial.setUnderline(preset.underline);
    initial.setStrikeOut(preset.strikethru);
    bool ok = false;
    const QFont font = QFontDialog::getFont(&ok, initial, parentWindow);
    if (!ok) return std::nullopt;
    return FontChoice{font.family(), font.pointSize(), font.bold(),
                      font.italic(), font.underline(), font.strikeOut()};
}

bool DialogService::printerDialog(QPrinter& printer, const PrinterDialogRequest& request) {
    if (mode == DialogMode::Scripted) {
        shownPrinterDialogs.append(request);
        // An empty queue answers as if OK had been pressed.
        return takeNext(printerAnswers, true);
    }
    // Without a person the printer stays as it is set up, and the caller goes on as if OK had been
    // pressed.
    if (mode == DialogMode::NonInteractive) return true;
    QPrintDialog dialog(&printer, parentWindow);
    // Page size is always offered. The request bits add the selection choice and can remove page
    // ranges and printing to a file.
    QAbstractPrintDialog::PrintDialogOptions options = QAbstractPrintDialog::PrintShowPageSize;
    if (request.options & 1) options |= QAbstractPrintDialog::PrintSelection;
    if (!(request.options & 8)) options |= QAbstractPrintDialog::PrintPageRange;
    if (!(request.options & 256)) options |= QAbstractPrintDialog::PrintToFile;
    dialog.setOptions(options);
    // When selection is offered it is also the preselected range.
    if (request.options & 1) dialog.setPrintRange(QAbstractPrintDialog::Selection);
    return dialog.exec() == QDialog::Accepted;
}

std::optional<QString> DialogService::passwordDialog(const PasswordDialogRequest& request) {
    if (mode == DialogMode::Scripted) {
        shownPasswordDialogs.append(request);
        return takeNext(passwordAnswers, std::optional<QString>());
    }
    if (mode == DialogMode::NonInteractive) {
        // the typed text is never written anywhere; only that nobody could type it
        writeToStandardError(request.caption, "password",
                             "nobody can enter a password with --non-interactive: cancelled");
        // The caller sees this exactly as a cancel.
        return std::nullopt;
    }

    QDialog dialog(parentWindow);
    // The window, label, entry and buttons all get object names, so each can be found by name with
    // findChild.
    dialog.setObjectName(request.windowName);
    dialog.setWindowTitle(request.caption);
    // The customize hint with only the title and close hints leaves a title bar with just a close
    // button.
    dialog.setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    dialog.setProperty("helpContextId", request.helpContextId);

    auto* label = new QLabel(request.prompt, &dialog);
    label->setObjectName("Label1");
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    auto* entry = new QLineEdit(&dialog);
    entry->setObjectName("TextPassword");
    entry->setEchoMode(QLineEdit::Password);
    entry->setStyleSheet("lineedit-password-character: 42");  // "*"
    auto* ok = new QPushButton("&OK", &dialog);
    ok->setObjectName("Command1");
    // Enter in the entry presses OK, since OK is the default button.
    ok->setDefault(true);
    auto* cancel = new QPushButton("&Cancel", &dialog);
    cancel->setObjectName("Command2");
    QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
    QObject::connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    buttons->addStretch();
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(label);
    layout->addWidget(entry);
    layout->addLayout(buttons);

    // the design size in twips (1440 a logical inch), grown where the prompt needs more
    const double pixelsPerTwip = dialog.logicalDpiX() / 1440.0;
    // The design size is a minimum. The width grows to the layout's minimum width, and the height
    // grows to what the wrapped prompt needs at that width.
    const int width = std::max(static_cast<int>(request.widthTwips * pixelsPerTwip),
                               layout->totalMinimumSize().width());
    const int height = std::max(static_cast<int>(request.heightTwips * pixelsPerTwip),
                                layout->totalHeightForWidth(width));
    dialog.setFixedSize(width, height);
    // The dialog is centred on the available area of the parent's screen, or of the primary screen
    // when there is no parent. With no screen at all, the window manager places it.
    const QScreen* screen =
        parentWindow ? parentWindow->screen() : QGuiApplication::primaryScreen();
    if (screen) {
        QRect frame(QPoint(0, 0), dialog.size());
        frame.moveCenter(screen->availableGeometry().center());
        dialog.move(frame.topLeft());
    }
    // Typing goes straight into the entry without a click.
    entry->setFocus();

    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    // The text is read while the dialog still exists. The label, entry and buttons are its
    // children and go with it when the function returns.
    return entry->text();
}

int IOMsgBox(const QString& text, int buttons, const QString& title) {
    return DialogService::instance().messageBox(text, buttons, title);
}
