// The peak offsets of the crystal calibration files.

#include "motion/crystal_calibration.h"

#include <QTemporaryDir>

#include "demo_tables.h"
#include "shell/dialogs.h"

namespace {

// One record: first spectrometer number, crystal, n points, second number, A, B, C.
QByteArray Record(int first, const QString& crystal, int points, int second, float a, float b = 0,
                  float c = 0) {
    // The header line holds the first spectrometer number, the quoted crystal name and the point
    // count, ended by CR LF.
    QByteArray text = QString("%1, \"%2\", %3\r\n").arg(first).arg(crystal).arg(points).toLatin1();
    // Every point line is the same; only how many there are matters to the reader.
    for (int p = 0; p < points; ++p) text += "\"Fe\" \"ka\" 134.61 134.70 1\r\n";
    // The last line gives the second spectrometer number and the coefficients A, B and C.
    return text + QString("%1 %2 %3 %4\r\n").arg(second).arg(a).arg(b).arg(c).toLatin1();
}

class CrystalCalibrationTest : public DemoTablesTest {
  protected:
    void SetUp() override {
        DemoTablesTest::SetUp();
        ASSERT_TRUE(folder.isValid());
        // There is one file for each family: family 0 is TARNIVEX-K.CAL, 1 is L and 2 is M.
        for (int family = 0; family < 3; ++family)
            Settings.CrystalCalibrationFiles[family] =
                folder.filePath(QString("TARNIVEX-%1.CAL").arg("KLM"[family]));
        Settings.UseMultiplePeakCalibrationOffset = true;
    }

    // One record per tunable spectrometer and crystal position of the demo,
    // each with the configured crystal and A = 10 j + i.
    static QByteArray MatchingRecords() {
        QByteArray text;
        for (int j = 1; j <= 5; ++j)
            for (int i = 1; i <= 2; ++i)
                text +=
                    Record(j, Tables.ScalerCrystalNames[2 + j][i], i, j, 10 * j + i, 0.5f, 0.25f);
        return text;
    }

    static float A(int j, int i, int family) {
        // The coefficients are indexed by spectrometer j, crystal position i and family.
        return Tables.PeakOffsetCoefficients.A[j][i][family];
    }

    QTemporaryDir folder;
};

TEST_F(CrystalCalibrationTest, RecordsMatchingTheConfiguredCrystalsAreStored) {
    WriteFile(Settings.CrystalCalibrationFiles[1], MatchingRecords());
    InitCoefficients(1);
    // Loading matching records sets no error flag and shows no message.
    EXPECT_FALSE(Shell.ErrorFlag);
    EXPECT_TRUE(Dialogs().shownMessages.isEmpty());
    for (int j = 1; j <= 5; ++j) {
        for (int i = 1; i <= 2; ++i) {
            EXPECT_FLOAT_EQ(A(j, i, 1), 10.0f * j + i);
            EXPECT_FLOAT_EQ(Tables.PeakOffsetCoefficients.B[j][i][1], 0.5f);
            EXPECT_FLOAT_EQ(Tables.PeakOffsetCoefficients.C[j][i][1], 0.25f);
            EXPECT_FLOAT_EQ(A(j, i, 0), 0.0f);  // other families untouched
            EXPECT_FLOAT_EQ(A(j, i, 2), 0.0f);
        }
    }
}

TEST_F(CrystalCalibrationTest, ARecordForAnotherCrystalOrSpectrometerLeavesZeros) {
    // spectrometer 2 carries LIF, PET; spectrometer 3 PET, LIF
    QByteArray text;
    for (int j = 1; j <= 5; ++j) {
        for (int i = 1; i <= 2; ++i) {
            // Apart from the changes below, every record matches its spectrometer and position,
            // with A = 10 j + i and a point count of 0.
            QString crystal = Tables.ScalerCrystalNames[2 + j][i];
            int second = j;
            if (j == 2 && i == 1) crystal = "PET";  // the crystal of the other position
            if (j == 2 && i == 2) crystal = " pet ";
            // Spectrometer 3, position 1 is given 4 as its second number, so that record does not
            // match and A(3, 1) stays 0.
            if (j == 3 && i == 1) second = 4;
            // Spectrometer 4 is given 9 as its first number but keeps 4 as its second, and is
            // still stored as 41.
            text += Record(j == 4 ? 9 : j, crystal, 0, second, 10 * j + i);
        }
    }
    WriteFile(Settings.CrystalCalibrationFiles[0], text);
    InitCoefficients(0);
    EXPECT_FALSE(Shell.ErrorFlag);
    EXPECT_TRUE(Dialogs().shownMessages.isEmpty());
    EXPECT_FLOAT_EQ(A(2, 1, 0), 0.0f);
    EXPECT_FLOAT_EQ(A(2, 2, 0), 22.0f);  // the name matches ignoring case and blanks
    EXPECT_FLOAT_EQ(A(3, 1, 0), 0.0f);
    EXPECT_FLOAT_EQ(A(3, 2, 0), 32.0f);
    EXPECT_FLOAT_EQ(A(4, 1, 0), 41.0f);  // the second spectrometer number is the one compared
    EXPECT_FLOAT_EQ(A(5, 2, 0), 52.0f);
}

TEST_F(CrystalCalibrationTest, NothingIsLoadedWithoutTheOptionOrTheFile) {
    WriteFile(Settings.CrystalCalibrationFiles[2], MatchingRecords());
    InitCoefficients(2);
    ASSERT_FLOAT_EQ(A(1, 1, 2), 11.0f);

    // Turning the option off makes the same call leave the family's coefficients at zero rather
    // than keeping the last values.
    Settings.UseMultiplePeakCalibrationOffset = false;
    InitCoefficients(2);
    EXPECT_FALSE(Shell.ErrorFlag);
    EXPECT_FLOAT_EQ(A(1, 1, 2), 0.0f);

    Settings.UseMultiplePeakCalibrationOffset = true;
    InitCoefficients(2);
    ASSERT_FLOAT_EQ(A(1, 1, 2), 11.0f);
    // A missing file leaves zeros, sets no error flag and shows no message.
    QFile::remove(Settings.CrystalCalibrationFiles[2]);
    InitCoefficients(2);
    EXPECT_FALSE(Shell.ErrorFlag);
    EXPECT_FLOAT_EQ(A(1, 1, 2), 0.0f);
    EXPECT_TRUE(Dialogs().shownMessages.isEmpty());
}

TEST_F(CrystalCalibrationTest, DamagedFilesAreReportedByTheRecordReader) {
    const QByteArray good = MatchingRecords();
    const struct {
        QByteArray bytes;
        QString failure;
    } cases[] = {
        {good.left(good.lastIndexOf("\r\n", good.size() / 2) + 2), "Input past end of file"},
        {Record(1, "TAP", 0, 1, 1.0f) + "2 \"LDE1\" two", "Type mismatch"},
        {Record(1, "TAP", 0, 1, 1.0f) + "2 \"LDE1\" 99999 2 1 0 0", "Overflow"},
        {Record(1, "TAP", 0, 1, 1.0f) + "2 \"LDE1\" -3 2 1 0 0",
         "Invalid number of calibration points"},
        {Record(1, "TAP", 0, 1, 1.0f) + "2 \"LDE1", "Unclosed quote"},
        {QByteArray("\x01\xff\x80\"\x1a 1 \"TAP\"", 11), "Type mismatch"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.failure.toStdString());
        Dialogs().shownMessages.clear();
        WriteFile(Settings.CrystalCalibrationFiles[0], c.bytes);
        InitCoefficients(0);
        EXPECT_TRUE(Shell.ErrorFlag);
        // Each damaged file gives exactly one critical message, whose text starts with the
        // reader's failure, and sets the error flag.
        const ShownMessage& shown = OnlyMessage();
        EXPECT_EQ(shown.title, "WaveCalibrateReadWrite2");
        EXPECT_EQ(shown.buttons, MsgBox::Critical);
        EXPECT_TRUE(shown.text.startsWith(c.failure)) << qPrintable(shown.text);
    }
}

}  // namespace
