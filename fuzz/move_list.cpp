// The text of --move LIST: read, then resolved against the demo instrument's
// motors, travels and tables. Nothing moves; a refusal is one message.

#include <QString>
#include <vector>

#include "fuzz_support.h"
#include "motion/move_command.h"
#include "motion/move_list.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzFreshProgram();
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data),
                                           static_cast<qsizetype>(size));
    const MoveList list = ParseMoveList(text);
    // a list is either items or a reason
    if (list.error.isEmpty() && list.items.empty()) __builtin_trap();
    std::vector<MoveCommandTarget> targets;
    ResolveMoveList(list, targets);
    FuzzAtMostOneMessage("ResolveMoveList");
    return 0;
}
