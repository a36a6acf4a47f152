#pragma once
// The login password of the rlogin instrument link. When the configuration
// file leaves it blank it is asked for once, at interface start, and kept in
// memory only: nothing writes it to a file or to the log.

#include <QString>

#include "shell/dialogs.h"

struct PasswordState {
    QString EnteredPassword;  // the text last accepted in the window, trimmed
};

inline PasswordState Password;

// The password window FormMSGBOXPASSWORD as the dialogs service shows it.
PasswordDialogRequest FormMSGBOXPASSWORD();

// Asks for the password; unless the window was cancelled (ErrorFlag set, no
// message) the text becomes the entered password.
void PasswordLoad(QString& text);

// Keeps the password field's content, without its surrounding blanks.
void PasswordSave(const QString& textPassword);
