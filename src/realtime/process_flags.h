#pragma once
// PROCESS.DAT: twelve integer flags shared with the sibling acquisition
// program. Flag 1 is the beam state (1 cup in or beam blanked, 2 beam on the
// sample), flag 2 whether an acquisition or move runs; flags 3 to 12 belong to
// the sibling program and are kept as they are.
//
// The file is replaced whole (written beside it, then renamed into place), so
// the other program never reads half of it. A file that cannot be read is
// deleted after its message and made again with zeros at the next access.

#include <QString>
#include <array>
#include <cstdint>

inline constexpr int NumberOfProcessFlags = 12;
using ProcessFlags = std::array<int16_t, NumberOfProcessFlags + 1>;  // 1-based

// The file's full path.
QString ProcessFlagsPath();

// True when flag `flag` holds `value`; false also when the file cannot be read.
bool RealtimeProcessFlagsGet(int16_t flag, int16_t value);
void RealtimeProcessFlagsSet(int16_t flag, int16_t value);

// The process timer's reading, several times a second: as
// RealtimeProcessFlagsGet, except that a file that cannot be read is reported
// on its first failure only; later ticks try again silently, and the log says
// when it can be read again. `ok` is false while it cannot be read.
bool RealtimeProcessFlagsPoll(int16_t flag, int16_t value, bool* ok = nullptr);
// Forgets an earlier failure (a new program folder, a test).
void ResetProcessFlagsPoll();
