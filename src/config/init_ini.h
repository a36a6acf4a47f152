#pragma once
// Reading the configuration file TARNIVEX.INI into the settings.
//
// InitINI runs once at start, after InitFiles has set IniFileName and
// ApplicationDirectory. It reads the sections [General], [Software],
// [Hardware], [Image], [Faraday], [Counting], [PHA], [Plot], [Standards] and
// [Serial] in this order, then this program's own [Libraries]; each key in a
// fixed order because some defaults and checks depend on keys read before. A value out of range is reported with a
// warning titled "InitINI" naming the file; then either the key's default is
// stored and reading goes on, or ErrorFlag is set and InitINI returns at once
// (the start-up then ends the program). A value too large for its setting
// stops the reading with the critical "Overflow" message.

#include <QString>
#include <cstdint>
#include <functional>
#include <span>

void InitINI();

// Split a comma-separated list into array elements 1, 2, ... (index 0 is not
// used); at most `maximumCount` pieces are stored and the rest of the text is
// ignored. Pieces are not trimmed; a real piece is its leading number. An
// empty text or a count below one is reported (titled with the routine's
// name) and sets ErrorFlag. Elements the text does not reach are left alone.
void InitParseStringToString(const QString& text, int maximumCount, std::span<QString> array);
void InitParseStringToReal(const QString& text, int maximumCount, std::span<float> array);

// The main window applies the log font to its log window as soon as the
// configuration names it (the settings are in Log). `applyName` is false when
// no screen font has exactly the configured name: the window then takes only
// the size and the weight. Unset, the font is only stored.
inline std::function<void(bool applyName)> InitApplyLogFontHook;
