/*
 * Builds the SESAME automation's command lines and reads numbers out of its reply lines, with no
 * port, window or timing of its own. Numbers go out through the fixed-point formatter and the
 * right-aligner. Replies come back through LeadingReplyNumber, which each reply parser feeds with
 * a slice of the line: from a 1-based column, the last 8 characters, or the whole line. A read
 * first asks SesameReplyLength how many buffered bytes make one line, then hands exactly those
 * bytes to SesameReadReplyLine, which marks the line too long or empty.
 */
#include "interfaces/sesame/sesame_protocol.h"

#include <cmath>
#include <exception>
#include <limits>
#include <string>

#include "interfaces/links/link_exchange.h"
#include "shell/number_format.h"

namespace {

// The reply's leading number (blanks before it skipped), as a 32-bit real;
// none when the text does not begin with a number or the number does not fit.
std::optional<float> LeadingReplyNumber(const QString& text) {
    qsizetype at = 0;
    while (at < text.size() && (text.at(at) == ' ' || text.at(at) == '\t')) ++at;
    const std::string bytes = text.mid(at).toLatin1().toStdString();
    // A length of 0 means no number starts the text, as with "BUSY" or an empty slice.
    const std::size_t length = NumberPrefixLength(bytes);
    if (length == 0) return std::nullopt;
    double value = 0;
    try {
        value = NumberFromText(std::string_view(bytes).substr(0, length));
    } catch (const std::exception&) {
        return std::nullopt;  // beyond any real
    }
    // A value that parsed but lies outside the 32-bit range would turn into infinity in the cast,
    // so 1e39 (above about 3.4e38) gives none here.
    if (!std::isfinite(value) || std::fabs(value) > std::numeric_limits<float>::max())
        return std::nullopt;
    return static_cast<float>(value);
}

// A number in a reply from a 1-based character position on.
std::optional<float> NumberFrom(const QString& reply, int character) {
    // Character 12 becomes mid(11), so the first 11 characters are skipped; a reply shorter than
    // that leaves an empty text and so none.
    return LeadingReplyNumber(reply.mid(character - 1));
}

}  // namespace

// --- number formats ---

QString SesameCountTimeText(float seconds) { return FormatFixed(seconds, 2); }

QString SesamePositionText(float position) { return FormatFixed(position, 4); }

QString SesamePhaLevelText(float volts) { return RightAligned(FormatFixed(volts, 2), 6); }

QString SesameGainText(float gain) { return RightAligned(FormatFixed(gain, 2), 9); }

QString SesameBiasText(float volts) {
    // "####0": whole volts, at least the one digit
    QString text = FormatFixed(volts, 0);
    // These two steps turn a text ending in a point, an empty text or a lone minus sign into a
    // whole number of at least one digit, so 0.4 comes out as "0".
    if (text.endsWith('.')) text.chop(1);
    if (text.isEmpty() || text == "-") text = "0";
    return RightAligned(text, 6);
}

// --- the line exchange ---

QByteArray SesameCommandBytes(const QString& text) { return text.trimmed().toLatin1() + '\r'; }

qsizetype SesameReplyLength(const QByteArray& buffer) {
    // The bound is 32 characters, so with no carriage return in reach a read takes 33 characters
    // and SesameReadReplyLine then reports them as too long.
    return BoundedLineLength(buffer, '\r', SesameMaxReplyLength);
}

SesameReplyLine SesameReadReplyLine(const QByteArray& taken) {
    SesameReplyLine line;
    const std::optional<QByteArray> content = BoundedLineContent(taken, '\r');
    // No carriage return within the bound: the raw bytes are kept as the text so the failure
    // message can show what came.
    if (!content) {
        line.check = SesameLineCheck::TooLong;
        line.text = QString::fromLatin1(taken);
        return line;
    }
    QByteArray text = *content;
    // a controller that ends its lines with CR LF leaves the LF in front of
    // the next line
    text.replace("\n", "");
    line.text = QString::fromLatin1(text);
    // Checked after the line feeds are removed, so a line holding only a line feed counts as
    // empty.
    if (line.text.isEmpty()) line.check = SesameLineCheck::Empty;
    return line;
}

// --- commands ---

QString SesameFaradayCommand(int16_t mode) { return mode == 1 ? "IN" : "OUT"; }

QString SesameCountTimeCommand(int16_t spectrometer, float seconds) {
    // Addressed by spectrometer number, while the start and the inquiries put the motor's label in
    // front.
    return QString::number(spectrometer) + "PRTIME " + SesameCountTimeText(seconds);
}

QString SesameCountStartCommand(const QString& label) { return label.trimmed() + "PREXEC"; }

QString SesameStatusCommand(int channel) { return "STATUS " + QString::number(channel); }

QString SesameCountTimeInquiry(const QString& label) { return label.trimmed() + "INQ PRTIME"; }

QString SesameCountsInquiry(const QString& label) { return label.trimmed() + "INQ PRCNT"; }

QString SesameSpectrometerMoveCommand(const QString& label, float position) {
    return label.trimmed() + "SP " + SesamePositionText(position);
}

QString SesameStageMoveCommand(const QString& label, float position) {
    return label.trimmed() + " " + SesamePositionText(position);
}

QString SesameSpectrometerPositionInquiry(const QString& label) {
    return label.trimmed() + "INQ SP";
}

// The label follows "INQ " here, where the spectrometer inquiry puts it in front.
QString SesameStagePositionInquiry(const QString& label) { return "INQ " + label.trimmed(); }

QString SesameSelectSpectrometerCommand(int16_t spectrometer) {
    return "DEFSP " + QString::number(spectrometer);
}

QString SesameCrystalCommand(const QString& crystal) { return "XTAL " + crystal.trimmed(); }

QString SesameCrystalInquiry(int16_t spectrometer) {
    return QString::number(spectrometer) + "INQ XTAL";
}

// Axis 1 (X) gives channel 6, Y 7, Z 8.
int SesameStageStatusChannel(int axis) { return axis + 5; }

// --- replies ---

std::optional<SesameStatus> SesameParseStatus(const QString& reply) {
    const std::optional<float> value = LeadingReplyNumber(reply);
    if (!value) return std::nullopt;
    // A leading -3 gives Error, 2 gives Busy, and 0 or "0.0" gives Done.
    if (*value < 0) return SesameStatus::Error;
    if (*value > 0) return SesameStatus::Busy;
    return SesameStatus::Done;
}

std::optional<float> SesameParseCountTime(const QString& reply) { return NumberFrom(reply, 12); }

std::optional<float> SesameParseCounts(const QString& reply) {
    // A reply shorter than 8 characters is taken whole; "1 PRCNT    12345" gives "   12345", and
    // after the skipped blanks 12345.
    return LeadingReplyNumber(reply.right(8));
}

std::optional<float> SesameParseSpectrometerPosition(const QString& reply) {
    return LeadingReplyNumber(reply);
}

std::optional<float> SesameParseStagePosition(const QString& reply) {
    return NumberFrom(reply, 14);
}

// A reply shorter than 6 characters is returned whole.
QString SesameCrystalName(const QString& reply) { return reply.left(6); }

// --- pulse height analyser ---

bool SesameGainIsValid(float gain) {
    // The comparison is exact, so 0.75 passes but 0.7500001 does not.
    for (float valid : SesameValidGains)
        if (gain == valid) return true;
    return false;
}

QStringList SesamePhaCommands(const SesamePhaRequest& r) {
    QStringList lines;
    // The selection line always comes first, even when no flag adds another line.
    lines << SesameSelectSpectrometerCommand(r.spectrometer);
    if (r.hardwarePresent) {
        // Only the baseline line carries the label; a second WINDOW line can follow when the
        // integral/differential flag is set too.
        lines << r.label.trimmed() + "BASELI" + SesamePhaLevelText(r.baseline);
        lines << "WINDOW" + SesamePhaLevelText(r.window);
    }
    if (r.gainBiasPresent) {
        lines << "GAIN" + SesameGainText(r.gain);
        lines << "BIAS" + SesameBiasText(r.bias);
    }
    if (r.integralDifferentialPresent) {
        // the integral mode opens the window up to the analyser's top
        lines << "WINDOW" + SesamePhaLevelText(r.mode != 0 ? r.window : r.maxVoltage - r.baseline);
    }
    return lines;
}
