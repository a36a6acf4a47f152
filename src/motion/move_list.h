#pragma once
// The text of `--move LIST`: comma-separated MOTOR=TARGET items. MOTOR is a
// motor number or a stage axis letter (X, Y, Z, W); TARGET is a position or
// Element:Line[:Crystal] (for example 2=Fe:Ka:LIF). Reading the text needs no
// tables; whether the motors, elements and crystals exist is decided when the
// list is resolved against the configuration (move_command.h).

#include <QChar>
#include <QString>
#include <vector>

struct MoveListItem {
    QString text;   // the item as written, for messages
    int motor = 0;  // the motor number, or 0 when an axis letter names it
    QString motorText;  // the motor number as written
    QChar axis;     // 'X', 'Y', 'Z' or 'W' (upper case), or null
    bool isPosition = false;
    double position = 0.0;
    QString element;  // with an Element:Line[:Crystal] target
    QString line;
    QString crystal;  // empty: the crystal in place
};

struct MoveList {
    std::vector<MoveListItem> items;
    QString error;  // non-empty: the text is refused, saying why
};

MoveList ParseMoveList(const QString& text);
