/*
 * Turns the text of a move list into items without consulting any table, refusing the whole text
 * at the first bad item with a message that quotes that item as written. Each comma-separated item
 * is split at its first '=', its motor side is read as a number or an axis letter, its target as a
 * number or as two or three colon-separated names, and it is checked against the items before it
 * for a repeated motor.
 */
#include "motion/move_list.h"

#include <QRegularExpression>
#include <QStringList>
#include <cmath>
#include <limits>

namespace {

// A whole text that is one number: sign, digits with an optional point, an
// optional exponent; nothing else around it but blanks.
bool ReadNumber(const QString& text, double& value) {
    // Accepts forms such as "12", "-3.", ".5" and "2e-3", and refuses "1,5", "inf" or a blank; the
    // finiteness test also refuses a value that overflows to infinity.
    static const QRegularExpression number(
        QStringLiteral("^[+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?$"));
    const QString trimmed = text.trimmed();
    if (!number.match(trimmed).hasMatch()) return false;
    bool ok = false;
    value = trimmed.toDouble(&ok);
    return ok && std::isfinite(value);
}

QString ItemError(const MoveListItem& item, const QString& why) {
    return "\"" + item.text + "\": " + why;
}

}  // namespace

MoveList ParseMoveList(const QString& text) {
    MoveList list;
    // A blank text gets its own message here; otherwise splitting would yield a single empty item
    // and report an empty item instead.
    if (text.trimmed().isEmpty()) {
        list.error = "the list of moves is empty";
        return list;
    }
    // A trailing or doubled comma, as in "1=5,", yields an empty item, which is refused below.
    for (const QString& raw : text.split(',')) {
        MoveListItem item;
        item.text = raw.trimmed();
        if (item.text.isEmpty()) {
            list.error = "an item of the list is empty";
            return list;
        }
        const qsizetype equals = item.text.indexOf('=');
        if (equals < 0) {
            list.error = ItemError(item, "MOTOR=TARGET expected");
            return list;
        }
        const QString motor = item.text.left(equals).trimmed();
        const QString target = item.text.mid(equals + 1).trimmed();

        static const QRegularExpression digits(QStringLiteral("^\\d+$"));
        if (digits.match(motor).hasMatch()) {
            // a number beyond any motor count is kept as it is written for
            // the message that names the instrument's motors
            bool fits = false;
            item.motor = motor.toInt(&fits);
            // The motor side is all digits, so the conversion fails only on overflow:
            // "99999999999" becomes the largest int, still passes the check below and is named by
            // motorText as written.
            if (!fits) item.motor = std::numeric_limits<int>::max();
            item.motorText = motor;
            if (item.motor < 1) {
                list.error = ItemError(item, "motor numbers start at 1");
                return list;
            }
        } else if (motor.size() == 1 && QStringLiteral("XYZW").contains(motor.toUpper())) {
            item.axis = motor.toUpper().at(0);
        } else {
            list.error = ItemError(item, "the motor is a number or one of X, Y, Z, W");
            return list;
        }

        if (ReadNumber(target, item.position)) {
            item.isPosition = true;
        } else {
            // Not a number, so an element target is expected: "Fe:Ka" and "Fe:Ka:LIF" are
            // accepted, while "Fe", "Fe:Ka:LIF:2" and "Fe::LIF" (an empty part) are refused.
            const QStringList parts = target.split(':');
            bool complete = parts.size() == 2 || parts.size() == 3;
            for (const QString& part : parts) complete = complete && !part.trimmed().isEmpty();
            if (!complete) {
                list.error = ItemError(item, "the target is a position or Element:Line[:Crystal]");
                return list;
            }
            item.element = parts[0].trimmed();
            item.line = parts[1].trimmed();
            if (parts.size() == 3) item.crystal = parts[2].trimmed();
        }

        for (const MoveListItem& earlier : list.items) {
            // Numbered motors are compared with numbered motors and letters with letters, so
            // "X=1,x=2" is refused as a repeat while "1=5,X=5" is not compared here.
            const bool same = item.axis.isNull()
                                  ? earlier.motor == item.motor && earlier.axis.isNull()
                                  : earlier.axis == item.axis;
            if (same) {
                list.error = ItemError(item, "the motor is named twice");
                return list;
            }
        }
        list.items.push_back(item);
    }
    return list;
}
