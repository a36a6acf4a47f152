/*
 * Computes a tunable spectrometer's on-peak position from Bragg's law with refraction, and
 * corrects a position by a quadratic peak offset kept per spectrometer, crystal and line family.
 * Both run inside RunProcedure. The first checks its inputs and the lookup tables before
 * computing, reports any problem through ReportFailure and returns 0. The second returns the
 * position unchanged whenever the offsets are off, an index is out of range or all three
 * coefficients are zero.
 */
#include "motion/xray_positions.h"

#include <algorithm>
#include <cmath>

#include "config/misc_lookup.h"
#include "config/settings.h"
#include "config/tables.h"
#include "shell/failure.h"
#include "shell/number_format.h"

namespace {

// The crystal whose 2d the spectrometers' unit factors are expressed against.
constexpr int kReferenceCrystal = 3;

int TunableSpectrometersInUse() {
    // Clamping keeps a negative or oversized configured count from admitting spectrometer numbers
    // past MaxTunableSpecs.
    return std::clamp<int>(Settings.NumberOfTunableSpecs, 0, MaxTunableSpecs);
}

}  // namespace

float XrayCalculatePositions(int16_t mode, int16_t spectrometer, int16_t order, float twoD, float k,
                             float lambda) {
    constexpr const char* kName = "XrayCalculatePositions";
    return RunProcedure(kName, [&]() -> float {
        const auto fail = [&](const QString& text) {
            ReportFailure(kName, text);
            return 0.0f;
        };
        // The zero checks come before the range check, so a missing value gets its own message
        // rather than "Invalid spectrometer number".
        if (spectrometer == 0) return fail("No spectrometer number specified");
        if (lambda == 0.0f)
            return fail(mode > 0 ? "OnPos position is zero" : "Lambda position is zero");
        if (order == 0) return fail("Crystal order is zero");
        if (twoD == 0.0f) return fail("Crystal 2d is zero");
        if (spectrometer < 1 || spectrometer > TunableSpectrometersInUse())
            return fail("Invalid spectrometer number " + QString::number(spectrometer));
        // Only mode 0 is computed; any other mode fails once the zero checks have passed.
        if (mode != 0) return fail("Invalid position calculation mode " + QString::number(mode));

        const double unitFactor = Tables.MotorUnitFactors[spectrometer];
        const double referenceTwoD = Tables.Crystal2d[kReferenceCrystal];
        if (unitFactor == 0.0)
            return fail("No motor unit factor for spectrometer" + NumberText(int(spectrometer)) +
                        " in " + Settings.MotorsFile);
        if (referenceTwoD == 0.0)
            return fail("No crystal on line" + NumberText(kReferenceCrystal) + " of " +
                        Settings.CrystalsFile + " to scale spectrometer positions by");

        // n λ = 2d (1 − k / n²) sin θ
        const double n = order;
        // Example: n = 1, λ = 2.5 Å, 2d = 10 Å and k = 0 give sin θ = 0.25; with D3 = 8.75 and S =
        // 0.00005 the position is 0.25 × 8.75 / 0.00005 = 43750.
        const double sinTheta = n * lambda / (double(twoD) * (1.0 - double(k) / (n * n)));
        const double position = sinTheta * referenceTwoD / unitFactor;
        // A k equal to n² makes the divisor zero and the result infinite or NaN, which is reported
        // here instead of returned.
        if (!std::isfinite(position))
            return fail("Crystal refraction constant" + NumberText(k) + " is invalid for order" +
                        NumberText(int(order)));
        return static_cast<float>(position);
    });
}

float XrayCalculateActualPosition(int16_t family, int16_t spectrometer, const QString& crystal,
                                  float position) {
    return RunProcedure("XrayCalculateActualPosition", [&]() -> float {
        if (!Settings.UseMultiplePeakCalibrationOffset) return position;
        if (spectrometer < 1 || spectrometer > TunableSpectrometersInUse()) return position;
        if (family < 0 || family >= NumberOfLineFamilies) return position;
        const int16_t index = MiscGetCrystalIndex(
            static_cast<int16_t>(Settings.NumberOfFixedSpecs + spectrometer), crystal);
        // The crystal is looked up under the spectrometer's overall number, with the fixed
        // spectrometers counted first; the index must lie in 1..MaxCrystalsPerScaler to address
        // the coefficient tables.
        if (index < 1 || index > MaxCrystalsPerScaler) return position;

        const PeakOffsetCoefficientTable& offsets = Tables.PeakOffsetCoefficients;
        const float a = offsets.A[spectrometer][index][family];
        const float b = offsets.B[spectrometer][index][family];
        const float c = offsets.C[spectrometer][index][family];
        // All-zero coefficients mean there is no calibration for this combination.
        if (a == 0.0f && b == 0.0f && c == 0.0f) return position;
        // Example: a = 10, b = 0.001, c = 0 and p = 40000 give an offset of 50, so 39950 is
        // returned.
        const float offset = a + b * position + c * position * position;
        return position - offset;
    });
}
