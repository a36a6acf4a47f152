// Line energies from the 188-byte records of XLINE.DAT.

#include "motion/xray_lines.h"

#include <QTemporaryDir>
#include <cmath>
#include <cstring>
#include <limits>

#include "demo_tables.h"
#include "shell/dialogs.h"
#include "shell/failure.h"

namespace {

void PutFloat(QByteArray& bytes, qsizetype at, float value) {
    std::uint32_t bits;
    std::memcpy(&bits, &value, 4);
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>((bits >> (8 * i)) & 0xFF);
}

// A line file of `records` records filled with 0xEE, the six energies of
// element z (record z + 2) set to z * 100 + line (1..6) eV.
QByteArray MarkedLineFile(int records) {
    // Every byte starts as 0xEE, so a record or field that the loop below does not mark cannot be
    // mistaken for a marked energy.
    QByteArray bytes(records * 188, '\xEE');
    // Element z is written at offset (z + 1) * 188. The bound z + 2 <= records keeps that whole
    // record inside the buffer: with 96 records, z runs from 1 to 94 and the last record ends
    // exactly at 96 * 188.
    for (int z = 1; z + 2 <= records; ++z) {
        for (int line = 0; line < 6; ++line)
            PutFloat(bytes, qsizetype(z + 1) * 188 + 4 * line, float(z * 100 + line + 1));
    }
    return bytes;
}

// Each test writes its files into this temporary folder, which QTemporaryDir removes when the
// fixture is destroyed.
class XrayLinesTest : public DemoTablesTest {
  protected:
    QTemporaryDir folder;
};

TEST_F(XrayLinesTest, RecordOfElementZIsRecordZPlusTwo) {
    // Two whole records come before element 1, so its energies start at byte 376.
    EXPECT_EQ(XrayLineRecordOffset(1), 2 * 188);
    EXPECT_EQ(XrayLineRecordOffset(26), 27 * 188);
    EXPECT_EQ(XrayLineRecordOffset(94), 95 * 188);

    // Ninety-six records are exactly enough for elements 1 to 94, so both ends of the range are
    // read back.
    const QString path = WriteFile(folder.filePath("XLINE.DAT"), MarkedLineFile(96));
    for (int z : {1, 2, 26, 47, 93, 94}) {
        // The six energies are indexed 0 to 5. For z = 26 they should read 2601 to 2606.
        const auto energies = XrayReadLineEnergies(path, z);
        for (int line = 0; line < 6; ++line)
            EXPECT_FLOAT_EQ(energies[line], float(z * 100 + line + 1)) << z << " " << line;
    }
}

TEST_F(XrayLinesTest, AFileEndingBeforeTheRecordIsAFailureNotGarbage) {
    // element 26 needs its record's first 24 bytes: 27 * 188 + 24 bytes
    const QString path =
        WriteFile(folder.filePath("XLINE.DAT"), MarkedLineFile(96).left(27 * 188 + 23));
    // The file stops one byte short of element 26's six floats. The reader must throw rather than
    // return a partly filled result.
    EXPECT_THROW(XrayReadLineEnergies(path, 26), RuntimeFailure);
    // Element 25's record ends at 26 * 188 + 24, which lies inside the cut file, so its sixth
    // energy, 25 * 100 + 6, still reads.
    EXPECT_FLOAT_EQ(XrayReadLineEnergies(path, 25)[5], 2506.0f);

    Settings.XLineFile = path;
    // These sentinels show that a failed lookup leaves both outputs as they were.
    float keV = -1.0f, lambda = -2.0f;
    QString line = "ka";
    // Through XrayGetKevLambda, the short read is not thrown to the caller. It becomes the error
    // flag plus one Critical message, naming record 28, which is 26 + 2 counted from one.
    XrayGetKevLambda("Fe", line, keV, lambda);
    EXPECT_TRUE(Shell.ErrorFlag);
    const ShownMessage& shown = OnlyMessage();
    EXPECT_EQ(shown.title, "XrayGetKevLambda");
    EXPECT_EQ(shown.buttons, MsgBox::Critical);
    EXPECT_TRUE(shown.text.startsWith("Input past end of file (record 28 of " + path))
        << qPrintable(shown.text);
    EXPECT_FLOAT_EQ(keV, -1.0f);
    EXPECT_FLOAT_EQ(lambda, -2.0f);

    // Clearing the shown messages lets OnlyMessage see just the next report.
    Dialogs().shownMessages.clear();
    Settings.XLineFile = folder.filePath("NOXLINE.DAT");
    XrayGetKevLambda("Fe", line, keV, lambda);
    EXPECT_TRUE(Shell.ErrorFlag);
    EXPECT_EQ(OnlyMessage().text, "File not found (" + Settings.XLineFile + ")");
}

// The demo line file holds xraylib's energies; they agree with the tabulated
// line energies within a few eV.
TEST_F(XrayLinesTest, DemoLineEnergiesAreTheElementsLines) {
    const struct {
        const char* element;
        const char* line;
        float keV;  // tabulated (Bearden) energy
    } cases[] = {
        {"Fe", "ka", 6.4038f}, {"Cu", "kb", 8.9053f}, {"Fe", "la", 0.7050f}, {"Fe", "lb", 0.7185f},
        {"Mo", "la", 2.2932f}, {"Mo", "lb", 2.3948f}, {"W", "ma", 1.7754f},  {"W", "mb", 1.8349f},
        {"U", "ma", 3.1708f},  {"Si", "ka", 1.7398f}, {"O", "ka", 0.5249f},  {"Pu", "mb", 3.534f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.element) + " " + c.line);
        QString line = c.line;
        float keV = 0.0f, lambda = 0.0f;
        XrayGetKevLambda(c.element, line, keV, lambda);
        ASSERT_FALSE(Shell.ErrorFlag);
        // The tolerance of 0.003 keV allows the few-eV spread between the demo file and the
        // tabulated energies.
        EXPECT_NEAR(keV, c.keV, 0.003f);
        // λ = hc / E with hc = 12398.54 eV·Å
        EXPECT_NEAR(lambda * keV * 1000.0f, 12398.54f, 0.01f);
        // A line that was given is left as it was, in lower case.
        EXPECT_EQ(line, c.line);
    }
}

// A blank or empty line, and an element symbol with spaces or in any case, still resolve. The
// chosen default line is written back into `line`.
TEST_F(XrayLinesTest, AnEmptyLineTakesTheElementsDefaultLine) {
    const struct {
        const char* element;
        const char* givenLine;
        const char* line;
    } cases[] = {{"Fe", "", "ka"}, {" fe ", "  ", "ka"}, {"Mo", "", "la"}, {"Pb", "", "ma"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.element);
        QString line = c.givenLine;
        float keV = 0.0f, lambda = 0.0f;
        XrayGetKevLambda(c.element, line, keV, lambda);
        EXPECT_FALSE(Shell.ErrorFlag);
        EXPECT_EQ(line, c.line);
        EXPECT_GT(keV, 0.0f);
    }
    // Upper case and padding in the line itself are also accepted, and still give Fe's Kα energy
    // within 3 eV.
    QString line = " KA ";
    float keV = 0.0f, lambda = 0.0f;
    XrayGetKevLambda("FE", line, keV, lambda);
    EXPECT_FALSE(Shell.ErrorFlag);
    EXPECT_NEAR(keV, 6.4038f, 0.003f);
}

TEST_F(XrayLinesTest, UnknownElementsLinesAndMissingLinesAreReported) {
    const struct {
        const char* element;
        const char* line;
        QString message;
    } cases[] = {
        {"Xx", "ka", "Invalid element symbol"},
        {"", "ka", "Invalid element symbol"},
        {"Fe", "kc", "Invalid xray symbol"},
        {"Si", "ma", "No x-ray data found in " + Settings.XLineFile + " for Si ma"},
        {"H", "", "No x-ray data found in " + Settings.XLineFile + " for H ka"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message.toStdString());
        Dialogs().shownMessages.clear();
        QString line = c.line;
        // The outputs keep these sentinels whenever the lookup is refused.
        float keV = 7.0f, lambda = 8.0f;
        XrayGetKevLambda(c.element, line, keV, lambda);
        EXPECT_TRUE(Shell.ErrorFlag);
        const ShownMessage& shown = OnlyMessage();
        EXPECT_EQ(shown.text, c.message);
        EXPECT_EQ(shown.title, "XrayGetKevLambda");
        // Bad input is reported with Exclamation, while a file that cannot be read gets Critical.
        EXPECT_EQ(shown.buttons, MsgBox::Exclamation);
        EXPECT_FLOAT_EQ(keV, 7.0f);
        EXPECT_FLOAT_EQ(lambda, 8.0f);
    }
}

TEST_F(XrayLinesTest, ADamagedRecordIsNoLineData) {
    QByteArray bytes = MarkedLineFile(96);
    // Fe's record, at offset 27 * 188, gets a NaN, an infinity and a negative energy in its first
    // three fields.
    PutFloat(bytes, 27 * 188, std::numeric_limits<float>::quiet_NaN());
    PutFloat(bytes, 27 * 188 + 4, std::numeric_limits<float>::infinity());
    PutFloat(bytes, 27 * 188 + 8, -5.0f);
    Settings.XLineFile = WriteFile(folder.filePath("XLINE.DAT"), bytes);
    // Each of these lines must come back as "no x-ray data", with keV untouched, instead of
    // passing a meaningless energy on.
    for (const char* symbol : {"ka", "kb", "la"}) {
        Dialogs().shownMessages.clear();
        QString line = symbol;
        float keV = 1.0f, lambda = 1.0f;
        XrayGetKevLambda("Fe", line, keV, lambda);
        EXPECT_TRUE(Shell.ErrorFlag) << symbol;
        EXPECT_TRUE(OnlyMessage().text.startsWith("No x-ray data found in ")) << symbol;
        EXPECT_FLOAT_EQ(keV, 1.0f);
    }
}

}  // namespace
