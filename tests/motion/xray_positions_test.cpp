// Spectrometer positions from Bragg's law with the refraction correction, in
// millimetres of a 140 mm Rowland circle for the demo installation.

#include "motion/xray_positions.h"

#include <cmath>

#include "demo_tables.h"
#include "config/misc_lookup.h"
#include "motion/xray_lines.h"
#include "shell/dialogs.h"

namespace {

float Lambda(const char* element, const char* xrayLine) {
    QString line = xrayLine;
    float keV = 0.0f, lambda = 0.0f;
    XrayGetKevLambda(element, line, keV, lambda);
    EXPECT_FALSE(Shell.ErrorFlag) << element << " " << xrayLine;
    return lambda;
}

using XrayPositionsTest = DemoTablesTest;

// L = 2R sin θ = 2R λ / 2d for k = 0. The tabulated wavelengths (Fe Kα1
// 1.93604 Å, Si Kα1 7.12542 Å) and the 2d values of the crystal table (LiF 200
// 4.0267 Å, TAP 25.757 Å) give 134.623 mm and 77.458 mm; line energy tables
// differ by well under 1 eV, and the unit factor is held to 7 digits, which
// moves L by under 0.02 mm.
TEST_F(XrayPositionsTest, BraggPositionsOnARowlandCircle) {
    const struct {
        const char* element;
        const char* crystal;
        float twoD;
        double position;
    } cases[] = {{"Fe", "LIF", 4.0267f, 134.623}, {"Si", "TAP", 25.757f, 77.458}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.element);
        float twoD = 0.0f, k = 0.0f;
        QString description, lineSymbol;
        MiscGetCrystalParameters(c.crystal, twoD, k, description, lineSymbol);
        EXPECT_FLOAT_EQ(twoD, c.twoD);
        for (int16_t spectrometer = 1; spectrometer <= 5; ++spectrometer) {
            const float position =
                XrayCalculatePositions(0, spectrometer, 1, twoD, 0.0f, Lambda(c.element, "ka"));
            EXPECT_FALSE(Shell.ErrorFlag);
            EXPECT_NEAR(position, c.position, 0.02);
        }
    }
}

// n λ = 2d (1 − k / n²) sin θ, and the demo's spectrometers take
// sin θ × 25.757 / 0.09198929 as their position (the 2d of TAP, the third
// crystal, over the unit factor). For λ = 23.62 Å on a 2d of 60 Å the
// positions below are worked out by hand from that formula.
TEST_F(XrayPositionsTest, RefractionAndHigherOrders) {
    const struct {
        int16_t order;
        float k;
        double position;
    } cases[] = {
        {1, 0.0f, 110.2267},   {1, 0.02f, 112.4762}, {1, 0.0019f, 110.4365},
        {2, 0.02f, 221.5611},  {3, 0.05f, 332.5274},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "order " << c.order << " k " << c.k);
        const float position = XrayCalculatePositions(0, 1, c.order, 60.0f, c.k, 23.62f);
        EXPECT_FALSE(Shell.ErrorFlag);
        EXPECT_NEAR(position, c.position, 0.002);
    }
}

TEST_F(XrayPositionsTest, MissingArgumentsGiveZeroAndAMessage) {
    const struct {
        int16_t mode, spectrometer, order;
        float twoD, lambda;
        QString message;
    } cases[] = {
        {0, 0, 1, 4.0267f, 1.9f, "No spectrometer number specified"},
        {0, 0, 0, 0.0f, 0.0f, "No spectrometer number specified"},
        {0, 1, 1, 4.0267f, 0.0f, "Lambda position is zero"},
        {1, 1, 1, 4.0267f, 0.0f, "OnPos position is zero"},
        {0, 1, 0, 4.0267f, 1.9f, "Crystal order is zero"},
        {0, 1, 0, 0.0f, 1.9f, "Crystal order is zero"},
        {0, 1, 1, 0.0f, 1.9f, "Crystal 2d is zero"},
        {0, 6, 1, 4.0267f, 1.9f, "Invalid spectrometer number 6"},
        {0, -1, 1, 4.0267f, 1.9f, "Invalid spectrometer number -1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message.toStdString());
        Dialogs().shownMessages.clear();
        const float position =
            XrayCalculatePositions(c.mode, c.spectrometer, c.order, c.twoD, 0.0f, c.lambda);
        EXPECT_EQ(position, 0.0f);
        EXPECT_TRUE(Shell.ErrorFlag);
        EXPECT_EQ(OnlyMessage().text, c.message);
        EXPECT_EQ(OnlyMessage().title, "XrayCalculatePositions");
        EXPECT_EQ(OnlyMessage().buttons, MsgBox::Exclamation);
    }

    // tables that cannot scale a position
    Tables.MotorUnitFactors[2] = 0.0f;
    Dialogs().shownMessages.clear();
    EXPECT_EQ(XrayCalculatePositions(0, 2, 1, 4.0267f, 0.0f, 1.9f), 0.0f);
    EXPECT_EQ(OnlyMessage().text,
              "No motor unit factor for spectrometer 2 in " + Settings.MotorsFile);
    Tables.Crystal2d[3] = 0.0f;
    Dialogs().shownMessages.clear();
    EXPECT_EQ(XrayCalculatePositions(0, 1, 1, 4.0267f, 0.0f, 1.9f), 0.0f);
    EXPECT_TRUE(OnlyMessage().text.startsWith("No crystal on line 3 of " + Settings.CrystalsFile));
}

// Every element's default line lies within the spectrometers' travel on its
// default crystal, and some spectrometer of the demo carries that crystal.
TEST_F(XrayPositionsTest, DemoDefaultLinesAreReachable) {
    int reachable = 0;
    for (int z = 1; z <= MaxElements; ++z) {
        SCOPED_TRACE(Tables.ElementSymbols[z].toStdString());
        QString line;
        float keV = 0.0f, lambda = 0.0f;
        XrayGetKevLambda(Tables.ElementSymbols[z], line, keV, lambda);
        if (Shell.ErrorFlag) {
            EXPECT_LE(z, 4);  // no K line data below boron
            Shell.ErrorFlag = false;
            continue;
        }
        const QString& crystal = Tables.DefaultCrystals[z];
        int16_t spectrometer = 0;
        for (int16_t s = 1; s <= Settings.NumberOfTunableSpecs && spectrometer == 0; ++s) {
            if (MiscGetCrystalIndex(Settings.NumberOfFixedSpecs + s, crystal) > 0) spectrometer = s;
        }
        ASSERT_GT(spectrometer, 0) << qPrintable(crystal);
        float twoD = 0.0f, k = 0.0f;
        QString description, lineSymbol;
        MiscGetCrystalParameters(crystal, twoD, k, description, lineSymbol);
        const float position = XrayCalculatePositions(0, spectrometer, 1, twoD, k, lambda);
        EXPECT_TRUE(MiscMotorInBounds(spectrometer, position)) << position;
        ++reachable;
    }
    // every element from boron (5) to plutonium (94)
    EXPECT_EQ(reachable, 90);
}

class ActualPositionTest : public DemoTablesTest {
  protected:
    void SetUp() override {
        DemoTablesTest::SetUp();
        Settings.UseMultiplePeakCalibrationOffset = true;
    }
    // spectrometer 2 carries LIF at position 1 and PET at position 2
    static void SetOffsets(int spectrometer, int crystal, int family, float a, float b, float c) {
        Tables.PeakOffsetCoefficients.A[spectrometer][crystal][family] = a;
        Tables.PeakOffsetCoefficients.B[spectrometer][crystal][family] = b;
        Tables.PeakOffsetCoefficients.C[spectrometer][crystal][family] = c;
    }
};

TEST_F(ActualPositionTest, TheCalibrationOffsetLowersThePosition) {
    SetOffsets(2, 1, 0, 10.0f, 0.0f, 0.0f);
    SetOffsets(2, 2, 1, 1.0f, 0.01f, 0.0001f);
    const struct {
        bool offsetsInUse;
        int16_t family, spectrometer;
        const char* crystal;
        float position, expected;
    } cases[] = {
        {true, 0, 2, "LIF", 134.6f, 124.6f}, {true, 0, 2, " lif ", 134.6f, 124.6f},
        {true, 1, 2, "PET", 100.0f, 97.0f},   // 100 − (1 + 1 + 1)
        {true, 0, 2, "PET", 100.0f, 100.0f},  // all three 0 for the K family
        {true, 1, 2, "LIF", 134.6f, 134.6f}, {true, 0, 3, "LIF", 134.6f, 134.6f},
        {true, 0, 2, "TAP", 134.6f, 134.6f},  // not on this spectrometer
        {true, 0, 0, "LIF", 134.6f, 134.6f}, {true, 0, 6, "LIF", 134.6f, 134.6f},
        {true, 3, 2, "LIF", 134.6f, 134.6f}, {false, 0, 2, "LIF", 134.6f, 134.6f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.crystal) + " family " + std::to_string(c.family) +
                     " spectrometer " + std::to_string(c.spectrometer));
        Settings.UseMultiplePeakCalibrationOffset = c.offsetsInUse;
        EXPECT_FLOAT_EQ(
            XrayCalculateActualPosition(c.family, c.spectrometer, c.crystal, c.position),
            c.expected);
    }
    EXPECT_TRUE(Dialogs().shownMessages.isEmpty());
}

}  // namespace
