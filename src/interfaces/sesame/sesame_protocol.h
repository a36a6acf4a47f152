#pragma once
// The SESAME automation's text commands and replies, as pure functions over
// lines: nothing here knows about the serial port, windows or time.
//
// Every command is one line of text ended by a carriage return; most get no
// answer, the inquiries get one reply line ended by a carriage return. Motors
// are addressed by their labels (MOTORS.DAT, trimmed), spectrometers and the
// status channels by number. Numbers are written in fixed formats without a
// leading zero below 1 ("1SP 85.1234", ".5000").

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <optional>

// The longest reply line the automation sends, its carriage return not counted.
inline constexpr int SesameMaxReplyLength = 32;

// --- number formats ---

// count time "###.00": 10 → "10.00", 0.5 → ".50"
QString SesameCountTimeText(float seconds);
// positions "####.0000": 85.1234 → "85.1234", 0.5 → ".5000"
QString SesamePositionText(float position);
// baseline, window and upper level "##.00" right-aligned in 6: 0.5 → "   .50"
QString SesamePhaLevelText(float volts);
// gain "#####.00" right-aligned in 9: 16 → "    16.00"
QString SesameGainText(float gain);
// bias "####0" right-aligned in 6: 1700 → "  1700", 0.4 → "     0"
QString SesameBiasText(float volts);

// --- the line exchange ---

// The bytes of a command line: the text trimmed, then a carriage return.
QByteArray SesameCommandBytes(const QString& text);

// How much of the front of `buffer` one reply read takes: through the first
// carriage return, or the first SesameMaxReplyLength + 1 characters when no
// carriage return comes within them (a line too long); -1 while neither.
qsizetype SesameReplyLength(const QByteArray& buffer);

enum class SesameLineCheck { Ok, TooLong, Empty };
struct SesameReplyLine {
    SesameLineCheck check = SesameLineCheck::Ok;
    QString text;  // without its carriage return (and without line feeds)
};
// The reply line of the bytes one read took (see SesameReplyLength).
SesameReplyLine SesameReadReplyLine(const QByteArray& taken);

// --- commands (L: the motor's label trimmed) ---

QString SesameFaradayCommand(int16_t mode);                           // "IN" / "OUT"
QString SesameCountTimeCommand(int16_t spectrometer, float seconds);  // "1PRTIME 10.00"
QString SesameCountStartCommand(const QString& label);                // "1PREXEC"
QString SesameStatusCommand(int channel);                             // "STATUS 1"
QString SesameCountTimeInquiry(const QString& label);                 // "1INQ PRTIME"
QString SesameCountsInquiry(const QString& label);                    // "1INQ PRCNT"
inline const QString SesameStopAllCommand = QStringLiteral("STOP ALL");
QString SesameSpectrometerMoveCommand(const QString& label, float position);  // "1SP 85.1234"
QString SesameStageMoveCommand(const QString& label, float position);         // "X 12.5000"
QString SesameSpectrometerPositionInquiry(const QString& label);              // "1INQ SP"
QString SesameStagePositionInquiry(const QString& label);                     // "INQ X"
QString SesameSelectSpectrometerCommand(int16_t spectrometer);                // "DEFSP 1"
QString SesameCrystalCommand(const QString& crystal);                         // "XTAL LIF"
QString SesameCrystalInquiry(int16_t spectrometer);                           // "1INQ XTAL"
// The status channel of stage axis `axis` (1 X, 2 Y, 3 Z): axis + 5.
int SesameStageStatusChannel(int axis);

// --- replies ---

// A status reply: below 0 an error number, above 0 busy, 0 done.
enum class SesameStatus { Done, Busy, Error };
// The status the reply's leading number says; none when the reply does not
// begin with a number (a garbled line is no status, least of all "done").
std::optional<SesameStatus> SesameParseStatus(const QString& reply);

// The counting time of the reply to "INQ PRTIME": the number from character
// 12 on.
std::optional<float> SesameParseCountTime(const QString& reply);
// The counts of the reply to "INQ PRCNT": the number in its last 8 characters.
std::optional<float> SesameParseCounts(const QString& reply);
// A spectrometer's position: the reply's number.
std::optional<float> SesameParseSpectrometerPosition(const QString& reply);
// A stage axis position: the number from character 14 on.
std::optional<float> SesameParseStagePosition(const QString& reply);
// The crystal in place: the first 6 characters of the reply.
QString SesameCrystalName(const QString& reply);

// --- pulse height analyser ---

// The gains the automation's amplifiers take.
inline constexpr std::array<float, 15> SesameValidGains = {0.0f,  0.75f, 1.0f,  1.5f,  2.0f,
                                                           3.0f,  4.0f,  6.0f,  8.0f,  12.0f,
                                                           16.0f, 24.0f, 32.0f, 48.0f, 64.0f};
// True when `gain` is exactly one of them (as a 32-bit real).
bool SesameGainIsValid(float gain);

// What SESAMESetPHAParameters sends for one spectrometer, the factors already
// applied by the caller.
struct SesamePhaRequest {
    int16_t spectrometer = 1;
    QString label;
    float baseline = 0;  // × BaselineFactors
    float window = 0;    // × WindowFactors
    float gain = 0;      // × GainFactors
    float bias = 0;      // × BiasFactors
    int16_t mode = 0;    // 0 integral, otherwise differential
    float maxVoltage = 10;
    bool hardwarePresent = false;
    bool gainBiasPresent = false;
    bool integralDifferentialPresent = false;
};
// The command lines, in order.
QStringList SesamePhaCommands(const SesamePhaRequest& request);
