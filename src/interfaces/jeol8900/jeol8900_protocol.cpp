/*
 * Turns structured commands into console lines and reply lines back into JeolCommand records.
 * RloginLineLength cuts incoming bytes into lines, and the host prompt is stripped from each.
 * JeolParseReply then tokenizes the rest with Tokens and decides by its prefix whether the line is
 * an echo, a reply or other output. For a reply, JeolFilingKey names the mailbox key, using the
 * keyword table to tell per-spectrometer keywords from unit-0 ones. The listings only format
 * fields for the debug log.
 */
#include "interfaces/jeol8900/jeol8900_protocol.h"

#include <exception>

#include "shell/number_format.h"

namespace {

// Order matters: JeolPerUnitKeyword treats the indices below kPerUnitKeywords as the
// per-spectrometer keywords, so a new spc_ keyword must go among the first entries and the count
// must follow. All entries are lower case, matching the lower-cased tokens the parser produces.
const char* const kKeywords[] = {"spc_posit", "spc_cryst", "spc_displ", "spc_pha",  "spc_xrcnt",
                                 "spc_xrtim", "spc_cryname", "stg_posit", "stg_displ", "stg_bmcur",
                                 "eos_pcd",   "eos_acc",   "eos_pd",    "eos_mg"};
constexpr int kPerUnitKeywords = 7;  // the first seven

// Exact, case-sensitive linear search; -1 for a word not in the table, which callers read as
// unknown.
int KeywordIndex(const QString& keyword) {
    for (int i = 0; i < static_cast<int>(std::size(kKeywords)); ++i)
        if (keyword == QLatin1String(kKeywords[i])) return i;
    return -1;
}

// Only the space counts as blank, so a tab after the prompt marker makes RloginLineLength refuse
// the prompt tail.
bool IsBlank(char c) { return c == ' '; }

// The token reader of the reply lines: a token ends at the next blank; it is
// lower-cased and loses one leading and one trailing double quote. It walks
// the text once, so a reply that announces many values costs no more than
// its length.
class Tokens {
  public:
    // Holds a reference to the text, so the text must outlive the reader; JeolParseReply keeps it
    // in a local.
    explicit Tokens(const QString& text) : text_(text) {}
    // false when no token is left ("Empty string")
    bool next(QString& word) {
        while (at_ < text_.size() && text_.at(at_) == QLatin1Char(' ')) ++at_;
        if (at_ >= text_.size()) return false;
        qsizetype end = text_.indexOf(QLatin1Char(' '), at_);
        if (end < 0) end = text_.size();
        word = text_.mid(at_, end - at_).trimmed().toLower();
        at_ = end;
        if (word.startsWith(QLatin1Char('"'))) word.remove(0, 1);
        if (word.endsWith(QLatin1Char('"'))) word.chop(1);
        return true;
    }

  private:
    const QString& text_;
    qsizetype at_ = 0;
};

}  // namespace

JeolCommand JeolRequest(const QString& keyword, int16_t option, int16_t unit,
                        const QStringList& data) {
    JeolCommand command;
    command.Command = keyword;
    command.SetReadOption = option;
    command.UnitNumber = unit;
    command.NumberOfData = static_cast<int16_t>(data.size());
    command.Data = data;
    return command;
}

QString JeolDataText(float value) { return NumberText(value).trimmed(); }
QString JeolDataText(int value) { return NumberText(value).trimmed(); }

QString JeolCommandLine(const JeolCommand& command) {
    QString line = "xm_command " + command.Command.trimmed() + " " +
                   QString::number(command.SetReadOption);
    // Unit 0 and negative units are left out, so stg_posit, option 2, unit 0, no data gives
    // "xm_command stg_posit 2".
    if (command.UnitNumber > 0) line += " " + QString::number(command.UnitNumber);
    // Writes the smaller of NumberOfData and the list's length, so a count larger than the list
    // never reads past it.
    for (int i = 0; i < command.NumberOfData && i < command.Data.size(); ++i)
        line += " " + command.Data.at(i).trimmed();
    return line;
}

qsizetype RloginLineLength(const QByteArray& buffer, bool promptTail) {
    const qsizetype end = buffer.indexOf(RloginLineTerminator);
    // The +2 takes the carriage return and line feed with the line: "ab\r\nc" gives 4.
    if (end >= 0) return end + 2;
    if (!promptTail) return -1;
    // The last marker in the buffer is used, and only spaces may follow it: "HOST]%> " (8 bytes,
    // marker at 4) gives 8, while "HOST]%> x" gives -1.
    const qsizetype marker = buffer.lastIndexOf(JeolPromptMarker);
    if (marker < 0) return -1;
    for (qsizetype i = marker + 3; i < buffer.size(); ++i)
        if (!IsBlank(buffer.at(i))) return -1;
    return buffer.size();
}

QString RloginLineText(const QByteArray& line) {
    QByteArray text = line;
    // Only a terminator at the very end is cut; a prompt-tail line has none and is only trimmed.
    if (text.endsWith(RloginLineTerminator)) text.chop(2);
    return QString::fromLatin1(text).trimmed();
}

QString RloginGetData(QByteArray& buffer, bool promptTail) {
    const qsizetype length = RloginLineLength(buffer, promptTail);
    if (length < 0) return {};
    const QString line = RloginLineText(buffer.left(length));
    buffer.remove(0, length);
    return line;
}

StrippedPrompt JeolRloginStripPrompt(const QString& line) {
    const qsizetype at = line.indexOf(QLatin1String(JeolPromptMarker));
    // With no marker the prompt is empty, which callers test to tell a prompt line from any other.
    if (at < 0) return {QString(), line.trimmed()};
    // 3 is the marker's length.
    const qsizetype end = at + 3;
    return {line.left(end).trimmed(), line.mid(end).trimmed()};
}

bool JeolKnownReplyKeyword(const QString& keyword) { return KeywordIndex(keyword) >= 0; }

bool JeolPerUnitKeyword(const QString& keyword) {
    const int i = KeywordIndex(keyword);
    return i >= 0 && i < kPerUnitKeywords;
}

JeolReplyParse JeolParseReply(const QString& rest, int16_t unit) {
    JeolReplyParse parse;
    const QString text = rest.trimmed();
    // Blank text, and text that is neither an echo nor starts with a reply prefix, stays Ignored;
    // the prefix test is case-sensitive and runs before tokens are lower-cased.
    if (text.isEmpty()) return parse;
    if (text.startsWith(QLatin1String("xm_"))) {
        parse.kind = JeolReplyParse::Echo;
        return parse;
    }
    if (!text.startsWith(QLatin1String("spc_")) && !text.startsWith(QLatin1String("stg_")) &&
        !text.startsWith(QLatin1String("eos_")))
        return parse;

    // Starts as Failed so every early return below carries a failure; only a complete read reaches
    // Reply.
    parse.kind = JeolReplyParse::Failed;
    JeolCommand& r = parse.reply;
    r.IncomingString = text;
    Tokens tokens(text);
    QString word;
    try {
        // The comma expression sets the failure text and then returns the record.
        if (!tokens.next(r.Command)) return parse.failure = "Empty string", parse;
        if (!tokens.next(r.SetOrReadString)) return parse.failure = "Empty string", parse;
        // Tokens are lower-cased, so the case-blind compare is what matches "SET"; any other word,
        // "READ" included, gives the read option.
        r.SetReadOption = r.SetOrReadString.compare(QLatin1String("SET"), Qt::CaseInsensitive) == 0
                              ? JeolOptionSet
                              : JeolOptionRead;
        if (!tokens.next(word)) return parse.failure = "Empty string", parse;
        // The third token decides the shape: a negative value is an error code, zero or more is a
        // count of data values.
        const int16_t number = RoundToInt16(LeadingNumber(word));
        if (number < 0) {
            // Example "spc_posit SET -2 3": ErrorCode -2, UnitNumber 3, no data.
            r.ErrorCode = number;
            if (!tokens.next(word)) return parse.failure = "Empty string", parse;
            r.UnitNumber = RoundToInt16(LeadingNumber(word));
            r.NumberOfData = 0;
        } else {
            // Example "spc_posit READ 2 3 85.1234" on connection 3: ErrorCode 0, UnitNumber 3 from
            // the connection, Data "3" and "85.1234"; a count of 0 is a complete reply with no
            // data.
            r.ErrorCode = 0;
            r.UnitNumber = unit;
            r.NumberOfData = number;
            for (int i = 0; i < number; ++i) {
                if (!tokens.next(word)) return parse.failure = "Empty string", parse;
                r.Data << word;
            }
        }
    } catch (const std::exception& e) {
        // An exception from the number conversions ends the read with its message as the failure;
        // the kind stays Failed.
        parse.failure = QString::fromStdString(e.what());
        return parse;
    }
    parse.kind = JeolReplyParse::Reply;
    return parse;
}

QString JeolReplyKey(const QString& keyword, int unit, int16_t option) {
    // The unit argument is ignored for keywords that are not per unit.
    return keyword + ' ' + QString::number(JeolPerUnitKeyword(keyword) ? unit : 0) + ' ' +
           QString::number(option);
}

JeolFiling JeolFilingKey(const JeolCommand& reply, QString& key) {
    if (!JeolKnownReplyKeyword(reply.Command)) return JeolFiling::UnknownKeyword;
    int unit = reply.UnitNumber;
    // Only a per-unit reply with no error and at least one value takes its unit from Data[0]; an
    // error reply keeps the unit it named.
    if (JeolPerUnitKeyword(reply.Command) && reply.ErrorCode >= 0 && reply.NumberOfData > 0) {
        try {
            // Data[0] "3" rounds to 3 and files "spc_posit 3 2". A first value beyond ±1e6, or one
            // that cannot be read, becomes -1, so the range test rejects it instead of the cast to
            // int overflowing.
            const double value = RoundHalfToEven(LeadingNumber(reply.Data.value(0)));
            unit = value >= -1e6 && value <= 1e6 ? static_cast<int>(value) : -1;
        } catch (const std::exception&) {
            unit = -1;
        }
    }
    // Per-unit keywords need a unit in 0..JeolUnitCount-1; unit-0 keywords are never
    // range-checked.
    if (JeolPerUnitKeyword(reply.Command) && (unit < 0 || unit >= JeolUnitCount))
        return JeolFiling::UnitOutOfRange;
    key = JeolReplyKey(reply.Command, unit, reply.SetReadOption);
    return JeolFiling::Ok;
}

QStringList JeolRloginCommandListing(int direction, const JeolCommand& command) {
    // The leading empty line separates listings in the log.
    QStringList lines{QString()};
    // Any direction other than 1 is listed as incoming.
    if (direction == 1) {
        lines << "JEOL Rlogin (Outgoing) Command " + command.Command + " is being sent"
              << "     Command String: " + command.OutgoingString;
    } else {
        lines << "JEOL Rlogin (Incoming) Command " + command.Command + " was received"
              << "     Command String: " + command.IncomingString;
    }
    lines << "     Set/Read Option: " + QString::number(command.SetReadOption)
          << "     SetOrReadString: " + command.SetOrReadString
          << "     Error Code: " + QString::number(command.ErrorCode)
          << "     Unit Number: " + QString::number(command.UnitNumber);
    return lines;
}

QStringList JeolRloginDataListing(const JeolCommand& command) {
    QStringList lines;
    // A zero or negative count gives no lines at all, and at most Data.size() values are listed.
    if (command.NumberOfData <= 0) return lines;
    lines << "     Number of Data: " + QString::number(command.NumberOfData);
    for (int i = 0; i < command.NumberOfData && i < command.Data.size(); ++i)
        lines << "     Data: " + command.Data.at(i);
    return lines;
}
