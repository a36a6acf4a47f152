/*
 * Holds the per-type facts as compile-time tables indexed by interface type number and answers
 * lookups on them. kTypes gives each type's label, driver prefix, count-time limits and
 * position-read flags. kWraps, built by MakeWrapTable, says which driver calls run with
 * HardwareBusy set. Numbers out of range get kUnknownType or false.
 */
#include "realtime/interface_types.h"

#include <array>

#include "config/settings.h"

namespace {

// Row n is type n, and each row's fields follow InterfaceTypeInfo's order: label, prefix, minimum
// and maximum count time, then the four flags.
constexpr std::array<InterfaceTypeInfo, NumberOfInterfaceTypes> kTypes = {{
    {"Demonstration (Internal)", "Demo", 0.01f, 1000000.0f, false, false, false, false},
    {"Zylmark (DLL)", "Zyl", 0.01f, 1000000.0f, false, false, false, true},
    {"Jeol 8900 (Socket)", "Jeol", 0.01f, 1000000.0f, true, true, false, false},
    {"SESAME (Serial)", "SESAME", 0.01f, 4294.0f, true, true, false, false},
    {"TRACOR (Serial)", "TRACOR", 0.1f, 1000000.0f, true, true, false, false},
    {"SX100 (Ethernet)", "SX100", 0.01f, 1000000.0f, true, true, false, false},
    {"Zyl SX-50/51", "SX50", 0.01f, 1000000.0f, true, true, true, false},
    {"Jeol 8900 (Rlogin)", "JeolRlogin", 0.01f, 100000.0f, true, true, true, false},
    {"Elionix (ELIWDS DLL)", "Elionix", 0.1f, 600.0f, true, true, false, false},
}};

constexpr InterfaceTypeInfo kUnknownType = {"Unknown", "",    0.01f, 1000000.0f,
                                            false,     false, false, false};

constexpr int kOperations = static_cast<int>(DriverOperation::Count);
using WrapTable = std::array<std::array<bool, NumberOfInterfaceTypes>, kOperations>;

// Calls to types 0 and 1 return without yielding; every call to types 2 to 8
// may yield. The exceptions are the calls known not to yield (or, for the
// operating mode, known to yield on the motion-controller boards).
constexpr WrapTable MakeWrapTable() {
    WrapTable table{};
    // Starts with every operation wrapped on types 2 to 8 and none on 0 and 1; the rules below
    // then narrow or widen single rows.
    for (auto& row : table)
        for (int type = 2; type < NumberOfInterfaceTypes; ++type) row[type] = true;
    auto only = [&table](DriverOperation op, std::initializer_list<int> types) {
        auto& row = table[static_cast<int>(op)];
        // Replaces the whole row, so InitInterface ends up unwrapped on every type, and
        // GetCrystalPosition on all types except 3, 6 and 7.
        row = {};
        for (int type : types) row[type] = true;
    };
    only(DriverOperation::InitInterface, {});
    only(DriverOperation::GetCrystalPosition, {3, 6, 7});
    only(DriverOperation::StringClear, {7});
    for (DriverOperation op : {DriverOperation::SetOperatingMode, DriverOperation::GetOperatingMode,
                               DriverOperation::GetVelocity}) {
        // Adds types 0 and 1 to rows that already hold 2 to 8, so these three operations are
        // wrapped on every type.
        table[static_cast<int>(op)][0] = true;
        table[static_cast<int>(op)][1] = true;
    }
    for (DriverOperation op : {DriverOperation::FreeAllMotors, DriverOperation::MoveRowland,
                               DriverOperation::UpdateConversion, DriverOperation::SetDetector})
        table[static_cast<int>(op)][8] = false;
    return table;
}

constexpr WrapTable kWraps = MakeWrapTable();

const char* const kSX50BoardLabels[] = {"Zyl SX-50/51 (Null DLL)", "Zyl SX-50/51 (PC11 DLL)",
                                        "Zyl SX-50/51 (DCI DLL)"};

}  // namespace

const InterfaceTypeInfo& InterfaceTypeInfoOf(int type) {
    if (type < 0 || type >= NumberOfInterfaceTypes) return kUnknownType;
    return kTypes[type];
}

QString InterfaceTypeLabel(int type) {
    const int board = Settings.SX50InterfaceBoardType;
    // Only type 6 depends on the board setting; a board number outside 0..2 falls back to the
    // type's own label.
    if (type == 6 && board >= 0 && board <= 2) return QString::fromLatin1(kSX50BoardLabels[board]);
    return QString::fromLatin1(InterfaceTypeInfoOf(type).label);
}

bool WrapsDriverCall(DriverOperation operation, int type) {
    const int op = static_cast<int>(operation);
    if (type < 0 || type >= NumberOfInterfaceTypes || op < 0 || op >= kOperations) return false;
    return kWraps[op][type];
}
