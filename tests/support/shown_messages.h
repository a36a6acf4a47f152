#pragma once
// The messages the dialogs service has shown so far, as a person reads each
// box: "title: text", oldest first.

#include <QStringList>

#include "shell/dialogs.h"
#include "test_support.h"

inline QStringList ShownMessageLines() {
    QStringList lines;
    for (const ShownMessage& m : Dialogs().shownMessages) lines << m.title + ": " + m.text;
    return lines;
}
