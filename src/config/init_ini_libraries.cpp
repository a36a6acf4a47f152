// [Libraries]: which library serves each closed vendor library's calls. A
// section of this program only (the sibling program never reads it): each key
// is "simulated" or the path of a shared library with the C interface of
// docs/vendor-libraries.md. The values are only read here; whether the
// configured interface needs a key, and loading the library, happen when the
// interface is about to open (interfaces/libraries/vendor_libraries.h).

#include "config/init_ini_rows.h"
#include "config/settings.h"

using namespace ini;

namespace {

Section MakeLibrariesSection() {
    ConfigSettings& s = Settings;
    return {"Libraries",
            {
                Text("CounterTimer", &s.CounterTimer, ""),
                Text("PHA", &s.PHA, ""),
                Text("MotionController", &s.MotionController, ""),
                Text("SX50", &s.SX50, ""),
                Text("Elionix", &s.Elionix, ""),
                Text("EdaxStage", &s.EdaxStage, ""),
            }};
}

}  // namespace

const Section& LibrariesSection() {
    static const Section section = MakeLibrariesSection();
    return section;
}
