/*
 * Asks for the instrument password until a typed text is kept or the window is cancelled.
 * PasswordLoad builds the window with FormMSGBOXPASSWORD, passes each entry to PasswordSave, and
 * leaves the loop once ErrorFlag stays clear. A cancel sets ErrorFlag and leaves `text` unchanged.
 */
#include "config/password.h"

#include "config/help_context.h"
#include "shell/clock.h"
#include "shell/failure.h"

namespace {

// Blanks only: a tab typed into the field stays part of the password.
QString WithoutSurroundingBlanks(const QString& text) {
    // Only spaces are dropped: "  ab c  " becomes "ab c", and an all-blank text becomes empty.
    qsizetype first = 0;
    qsizetype last = text.size();
    while (first < last && text[first] == ' ') ++first;
    while (last > first && text[last - 1] == ' ') --last;
    return text.mid(first, last - first);
}

}  // namespace

PasswordDialogRequest FormMSGBOXPASSWORD() {
    PasswordDialogRequest form;
    form.windowName = "FormMSGBOXPASSWORD";
    form.caption = "Password Required";
    form.prompt =
        "A password is required to make the TCP/IP instrument connection. Please enter it in the "
        "field below. Note that this password will not be saved. However, if you prefer to not "
        "enter the passwrod each time, it may be specified in the TARNIVEX.INI file. See the "
        "[hardware] section for more  information.";
    form.widthTwips = 4680;
    form.heightTwips = 1890;
    form.helpContextId = IOGetHelpContextID("FormMSGBOXPASSWORD");
    return form;
}

void PasswordLoad(QString& text) {
    RunProcedure("PasswordLoad", [&] {
        // the start-up runs with the hourglass; the window needs the normal pointer
        SetDefaultPointer();
        const PasswordDialogRequest form = FormMSGBOXPASSWORD();
        bool accepted = false;
        for (;;) {
            const std::optional<QString> typed = DialogService::instance().passwordDialog(form);
            if (!typed) break;
            PasswordSave(*typed);
            // The loop repeats only when saving raised ErrorFlag.
            if (!Shell.ErrorFlag) {
                accepted = true;
                break;
            }
            // a failed save leaves the window open
        }
        // The hourglass comes back on both the accept and the cancel path, since start-up goes on
        // afterwards.
        SetHourglassPointer();
        // Set after the loop, so a cancel shows up as a failure to the caller.
        Shell.ErrorFlag = !accepted;
        if (accepted) text = Password.EnteredPassword;
    });
}

void PasswordSave(const QString& textPassword) {
    RunProcedure("PasswordSave",
                 [&] { Password.EnteredPassword = WithoutSurroundingBlanks(textPassword); });
}
