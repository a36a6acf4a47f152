#pragma once
// Every modal dialog of the program goes through this service, so that it
// works the same with a person at the screen, in a script with no one there
// (--non-interactive: messages go to standard error, questions take their
// default button, file dialogs cancel) and under test (answers are queued,
// every message shown is recorded).

#include <QList>
#include <QString>
#include <deque>
#include <functional>
#include <optional>

class QPrinter;
class QWidget;

enum class DialogMode { Interactive, NonInteractive, Scripted };

struct ShownMessage {
    QString text;
    int buttons = 0;
    QString title;
    int answer = 0;
};

// A file dialog as the program asks for it; `options` and the returned
// `resultOptions` use the old common-dialog flag values (1024 = extension
// differs from the default extension).
struct FileDialogRequest {
    bool save = false;
    QString title;
    QString filter;  // "Text (*.X)|*.X|All Files (*.*)|*.*|"
    QString initialDirectory;
    QString fileName;
    QString defaultExtension;
    int options = 0;
};

struct FileDialogResult {
    QString fileName;
    int resultOptions = 0;
};

struct FontChoice {
    QString name;
    int size = 10;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strikethru = false;
};

// A password window: a caption, a centred prompt, an entry that shows "*"
// for every character typed, and OK / Cancel. The window's objectName is
// `windowName`; `helpContextId` is kept on it as the property "helpContextId".
struct PasswordDialogRequest {
    QString windowName;
    QString caption;
    QString prompt;
    int helpContextId = 1;
    int widthTwips = 0;  // design size: the initial size, grown to fit the prompt
    int heightTwips = 0;
};

struct PrinterDialogRequest {
    int options = 0;  // 1 selection, 8 no page numbers, 64 set-up, 256 no print-to-file
    bool setupOnly = false;
};

class DialogService {
  public:
    static DialogService& instance();

    DialogMode mode = DialogMode::Interactive;
    QWidget* parentWindow = nullptr;

    int messageBox(const QString& text, int buttons, const QString& title);
    // nullopt when the user cancels
    std::optional<FileDialogResult> fileDialog(const FileDialogRequest& request);
    std::optional<FontChoice> fontDialog(const FontChoice& preset);
    // false when cancelled; the printer is set up as the user chose
    bool printerDialog(QPrinter& printer, const PrinterDialogRequest& request);
    // a masked single-line entry; nullopt on cancel
    std::optional<QString> passwordDialog(const PasswordDialogRequest& request);

    // --- scripted mode: queued answers and the record of what was shown (only
    // scripted mode records: a long interactive run would keep every message) ---
    std::deque<int> messageAnswers;                  // empty: the default button
    std::deque<std::optional<QString>> fileAnswers;  // nullopt: cancel
    std::deque<std::optional<FontChoice>> fontAnswers;
    std::deque<bool> printerAnswers;
    std::deque<std::optional<QString>> passwordAnswers;
    QList<ShownMessage> shownMessages;
    // Asked as each message is shown, before it is answered (a test looks at
    // what had happened by then).
    std::function<void(const ShownMessage&)> onMessageShown;
    QList<FileDialogRequest> shownFileDialogs;
    QList<PrinterDialogRequest> shownPrinterDialogs;
    QList<PasswordDialogRequest> shownPasswordDialogs;

    // Resets to scripted mode with empty queues and record (for tests).
    void resetScripted();

    // Nobody will answer any more (the program ends on a signal): from now on
    // messages go to standard error and questions take their default button,
    // and the message boxes open now take their default answer.
    void stopAsking();

    // The answer a message box gives when nobody chooses: its default button.
    static int defaultAnswer(int buttons);
};

// Shows a message box; returns the answer (1 OK, 2 Cancel, 6 Yes, 7 No).
int IOMsgBox(const QString& text, int buttons, const QString& title);
