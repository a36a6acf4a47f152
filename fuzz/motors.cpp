// MOTORS.DAT: its reader and every check of its values, on top of the demo
// folder's other tables (the readers depend on the tables read before).

#include "config/reference_tables.h"
#include "fuzz_support.h"
#include "table_harness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzFreshProgram();
    FuzzReadTable("InitMotors", InitMotors, "MOTORS.DAT", data, size);
    return 0;
}
