/*
 * Reads and writes the XML form of a property list. parseXml drives a QXmlStreamReader: it
 * requires one plist element, maps array and dict tags to TreeBuilder open and close events, and
 * turns every other element into a key or scalar through elementText and scalar. It refuses entity
 * references and external entity declarations. serializePropertyListXml checks the value first,
 * then writes tab-indented elements through appendValue's visitor. Dates go both ways through a
 * proleptic Gregorian day count from 0000-03-01, with 2001-01-01 at referenceDay, and reals
 * through to_chars and from_chars.
 */
#include <QByteArray>
#include <QXmlStreamReader>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <stdexcept>

#include "platform/property_list.h"
#include "platform/property_list_detail.h"

namespace quillop {

namespace detail = property_list_detail;

namespace {

constexpr std::int64_t microsecondsPerSecond = 1'000'000;
constexpr std::int64_t secondsPerDay = 86'400;
// Days from 0000-03-01 to 2001-01-01 in the proleptic Gregorian calendar.
constexpr std::int64_t referenceDay = 730'791;

// Rounds toward negative infinity, where plain division truncates. floorDivide(-1, 86400) is 0 - 1
// = -1, where -1 / 86400 is 0.
std::int64_t floorDivide(std::int64_t a, std::int64_t b) {
    return a / b - (a % b != 0 && (a < 0) != (b < 0));
}

// month runs from 1 to 12.
struct CivilDate {
    std::int64_t year;
    int month;
    int day;
};

// Days since 0000-03-01 to a date and back, in 400-year eras (after Howard Hinnant's
// algorithms), valid for any year a 64-bit count of microseconds reaches.
std::int64_t daysFromCivil(CivilDate date) {
    // January and February count as the end of the previous year, so a leap day falls last in its
    // year and March is day 0. For 2001-01-01: y = 2000, era = 5, yearOfEra = 0, dayOfYear = (153
    // * 10 + 2) / 5 = 306, giving 5 * 146097 + 306 = 730791, which is referenceDay.
    const std::int64_t y = date.year - (date.month <= 2);
    const std::int64_t era = floorDivide(y, 400);
    const std::int64_t yearOfEra = y - era * 400;
    const std::int64_t dayOfYear =
        (153 * (date.month + (date.month > 2 ? -3 : 9)) + 2) / 5 + date.day - 1;
    const std::int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146'097 + dayOfEra;
}

// Inverse of daysFromCivil. For 730791: era = 5, dayOfEra = 306, yearOfEra = 0, mp = 1532 / 153 =
// 10, day = 306 - 306 + 1 = 1, month = 10 - 9 = 1, year = 2000 + 1 = 2001.
CivilDate civilFromDays(std::int64_t days) {
    const std::int64_t era = floorDivide(days, 146'097);
    const std::int64_t dayOfEra = days - era * 146'097;
    const std::int64_t yearOfEra =
        (dayOfEra - dayOfEra / 1460 + dayOfEra / 36'524 - dayOfEra / 146'096) / 365;
    const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const std::int64_t mp = (5 * dayOfYear + 2) / 153;
    const int day = static_cast<int>(dayOfYear - (153 * mp + 2) / 5 + 1);
    const int month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    return {yearOfEra + era * 400 + (month <= 2), month, day};
}

bool isLeap(std::int64_t year) { return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0); }

// month must be 1 to 12, since it indexes the table.
int daysInMonth(std::int64_t year, int month) {
    static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && isLeap(year) ? 29 : days[month - 1];
}

// Left-pads with zeros to width. Callers pass values that are not negative, and 24 characters hold
// any 64-bit value.
void appendPadded(std::string& out, std::int64_t value, int width) {
    char digits[24];
    auto [end, error] = std::to_chars(digits, digits + sizeof digits, value);
    for (int pad = width - static_cast<int>(end - digits); pad > 0; --pad) out += '0';
    out.append(digits, end);
}

// ISO 8601 in UTC: "2001-01-01T00:00:00Z", with the microseconds when there are any, a year
// beyond 9999 in more digits and one before year 0 with a minus sign.
std::string formatDate(double seconds) {
    // Rounds to the nearest microsecond in long double, then splits with floorDivide so a time
    // before the reference date still has a positive fraction and second of day. For -0.5 s:
    // -500000 microseconds, wholeSeconds -1, fraction 500000, days -1, secondOfDay 86399, written
    // as 2000-12-31T23:59:59.5Z.
    const auto microseconds = static_cast<std::int64_t>(
        std::llround(static_cast<long double>(seconds) * microsecondsPerSecond));
    const std::int64_t wholeSeconds = floorDivide(microseconds, microsecondsPerSecond);
    const std::int64_t fraction = microseconds - wholeSeconds * microsecondsPerSecond;
    const std::int64_t days = floorDivide(wholeSeconds, secondsPerDay);
    const std::int64_t secondOfDay = wholeSeconds - days * secondsPerDay;
    const CivilDate date = civilFromDays(days + referenceDay);

    std::string out;
    // A year before 0 is written as a sign and then the padded magnitude, as in -0044.
    if (date.year < 0) out += '-';
    appendPadded(out, date.year < 0 ? -date.year : date.year, 4);
    out += '-';
    appendPadded(out, date.month, 2);
    out += '-';
    appendPadded(out, date.day, 2);
    out += 'T';
    appendPadded(out, secondOfDay / 3600, 2);
    out += ':';
    appendPadded(out, secondOfDay / 60 % 60, 2);
    out += ':';
    appendPadded(out, secondOfDay % 60, 2);
    if (fraction != 0) {
        out += '.';
        std::string digits;
        appendPadded(digits, fraction, 6);
        // Drops trailing zeros. fraction is not zero, so at least one digit remains.
        out += digits.substr(0, digits.find_last_not_of('0') + 1);
    }
    out += 'Z';
    return out;
}

// Parses the layout formatDate writes: an optional minus, four to seven year digits, two-digit
// month, day, hour, minute and second, an optional fraction, then Z and nothing after it.
class DateScanner {
  public:
    explicit DateScanner(std::string_view text) : text_(text) {}

    std::optional<double> scan() {
        const bool negative = accept('-');
        std::int64_t year = 0;
        int yearDigits = 0;
        // At most seven digits are taken. An eighth is left in place and fails the '-' check that
        // follows.
        while (at_ < text_.size() && isDigit(text_[at_]) && yearDigits < 7) {
            year = year * 10 + (text_[at_++] - '0');
            ++yearDigits;
        }
        if (yearDigits < 4) return std::nullopt;
        if (negative) year = -year;
        int month, day, hour, minute, second;
        if (!accept('-') || !number(2, month) || !accept('-') || !number(2, day) || !accept('T') ||
            !number(2, hour) || !accept(':') || !number(2, minute) || !accept(':') ||
            !number(2, second)) {
            return std::nullopt;
        }
        // The day is checked against the actual month length, so 2001-02-29 is refused.
        if (month < 1 || month > 12 || day < 1 || day > daysInMonth(year, month) || hour > 23 ||
            minute > 59 || second > 59) {
            return std::nullopt;
        }
        std::int64_t fraction = 0;
        // The first six digits are kept, and the seventh rounds half up while later digits are
        // ignored. ".1234565" gives 123457. A shorter fraction is scaled up, so ".5" gives 500000.
        if (accept('.')) {
            int digits = 0;
            for (; at_ < text_.size() && isDigit(text_[at_]); ++at_, ++digits) {
                if (digits < 6) fraction = fraction * 10 + (text_[at_] - '0');
                if (digits == 6 && text_[at_] >= '5') ++fraction;
            }
            if (digits == 0) return std::nullopt;
            for (; digits < 6; ++digits) fraction *= 10;
        }
        if (!accept('Z') || at_ != text_.size()) return std::nullopt;
        // Days are counted from 2001-01-01.
        const std::int64_t days = daysFromCivil({year, month, day}) - referenceDay;
        const std::int64_t seconds = days * secondsPerDay + hour * 3600 + minute * 60 + second;
        // Checked before counting microseconds, which could overflow for a year of seven digits.
        if (!detail::isWritableDate(static_cast<double>(seconds))) return std::nullopt;
        // Microseconds are summed as integers, then divided in long double so that the nearest
        // double is kept.
        const double value = static_cast<double>(
            static_cast<long double>(seconds * microsecondsPerSecond + fraction) /
            microsecondsPerSecond);
        // The fraction can carry a value just past the bound, so the check repeats.
        if (!detail::isWritableDate(value)) return std::nullopt;
        return value;
    }

  private:
    static bool isDigit(char c) { return c >= '0' && c <= '9'; }
    bool accept(char c) {
        if (at_ >= text_.size() || text_[at_] != c) return false;
        ++at_;
        return true;
    }
    // Requires exactly `digits` digits and advances past them.
    bool number(int digits, int& value) {
        value = 0;
        for (int i = 0; i < digits; ++i, ++at_) {
            if (at_ >= text_.size() || !isDigit(text_[at_])) return false;
            value = value * 10 + (text_[at_] - '0');
        }
        return true;
    }

    std::string_view text_;
    std::size_t at_ = 0;
};

// Strips the whitespace characters XML allows between tokens. Text that is all whitespace gives an
// empty view.
std::string_view trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

// Takes an optional sign, then decimal or 0x hexadecimal digits. The sign is removed by hand
// because from_chars takes none for an unsigned type, so "--1" fails. The magnitude is parsed
// unsigned so that -2^63 fits: "-9223372036854775808" equals limit and passes, while the same
// digits with no sign are refused. "-0x10" gives -16.
std::optional<std::int64_t> parseInteger(std::string_view text) {
    text = trimmed(text);
    const bool negative = !text.empty() && text.front() == '-';
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) text.remove_prefix(1);
    int base = 10;
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        text.remove_prefix(2);
        base = 16;
    }
    std::uint64_t magnitude = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), magnitude, base);
    if (error != std::errc() || end != text.data() + text.size() || text.empty()) {
        return std::nullopt;
    }
    constexpr std::uint64_t limit = std::uint64_t{1} << 63;
    if (negative ? magnitude > limit : magnitude >= limit) return std::nullopt;
    return negative ? static_cast<std::int64_t>(0 - magnitude)
                    : static_cast<std::int64_t>(magnitude);
}

// Case-insensitive nan and infinity spellings, including the ones appendReal writes, are matched
// before from_chars. A leading '+' is removed because from_chars does not accept it.
std::optional<double> parseReal(std::string_view text) {
    text = trimmed(text);
    std::string lower(text);
    for (char& c : lower) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    if (lower == "nan") return std::nan("");
    if (lower == "inf" || lower == "infinity" || lower == "+inf" || lower == "+infinity") {
        return HUGE_VAL;
    }
    if (lower == "-inf" || lower == "-infinity") return -HUGE_VAL;
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    double value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Out of range: from_chars leaves the value alone; the nearest double is what was meant.
    if (error == std::errc::result_out_of_range && end == text.data() + text.size()) {
        // strtod gives ±HUGE_VAL for a value too large, so "1e400" reads as infinity.
        return std::strtod(std::string(text).c_str(), nullptr);
    }
    if (error != std::errc() || end != text.data() + text.size() || text.empty()) {
        return std::nullopt;
    }
    return value;
}

// Whitespace is removed first because the abort mode refuses any character outside the base64
// alphabet. Any decoding error gives no value.
std::optional<PropertyData> parseData(std::string_view text) {
    QByteArray compact;
    compact.reserve(static_cast<qsizetype>(text.size()));
    for (char c : text) {
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n') compact += c;
    }
    auto decoded = QByteArray::fromBase64Encoding(compact, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) return std::nullopt;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(decoded.decoded.constData());
    return PropertyData{{bytes, bytes + decoded.decoded.size()}};
}

// String text is kept untrimmed because its whitespace is content. The other kinds are trimmed,
// true and false must be empty, and an unknown element name gives no value.
std::optional<PropertyValue> scalar(QStringView element, const std::string& text) {
    if (element == u"string") {
        if (!detail::isXmlText(text)) return std::nullopt;
        return PropertyValue(text);
    }
    if (element == u"integer") {
        if (auto value = parseInteger(text)) return PropertyValue(*value);
    } else if (element == u"real") {
        if (auto value = parseReal(text)) return PropertyValue(*value);
    } else if (element == u"date") {
        if (auto value = DateScanner(trimmed(text)).scan())
            return PropertyValue(PropertyDate{*value});
    } else if (element == u"data") {
        if (auto value = parseData(text)) return PropertyValue(std::move(*value));
    } else if (element == u"true" || element == u"false") {
        if (trimmed(text).empty()) return PropertyValue(element == u"true");
    }
    return std::nullopt;
}

// The reader never loads an external entity: its references would read as empty text, so that
// two keys could become one and a value could vanish at the next write.
bool declaresExternalEntity(const QXmlStreamReader& xml) {
    // A declaration with a system or public identifier names text kept outside the document.
    const auto declarations = xml.entityDeclarations();
    return std::any_of(declarations.begin(), declarations.end(), [](const auto& declaration) {
        return !declaration.systemId().isEmpty() || !declaration.publicId().isEmpty();
    });
}

// The text of the element just started, up to its end tag; no value for a nested element, a
// reference to an entity the reader could not resolve (it stands for text that is not there) or
// malformed XML.
std::optional<std::string> elementText(QXmlStreamReader& xml) {
    // Consumes the element's own end tag, so parseXml never sees it and calls no close() for a
    // leaf element. The UTF-16 text is converted back to UTF-8 by toStdString.
    QString text;
    for (;;) {
        switch (xml.readNext()) {
            case QXmlStreamReader::Characters:
                text += xml.text();
                break;
            case QXmlStreamReader::Comment:
            case QXmlStreamReader::ProcessingInstruction:
                break;
            case QXmlStreamReader::EndElement:
                return text.toStdString();
            default:
                return std::nullopt;
        }
    }
}

// Quotes are left alone because the writer emits no attributes.
void appendEscaped(std::string& out, std::string_view text) {
    for (char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            // A raw carriage return would read back as a line feed.
            case '\r':
                out += "&#13;";
                break;
            default:
                out += c;
        }
    }
}

// to_chars without a format gives the shortest text that reads back to the same double, so 0.1 is
// written as "0.1". The nan and infinity spellings are among those parseReal accepts.
void appendReal(std::string& out, double value) {
    if (std::isnan(value)) {
        out += "nan";
    } else if (std::isinf(value)) {
        out += value > 0 ? "+infinity" : "-infinity";
    } else {
        char digits[32];
        auto [end, error] = std::to_chars(digits, digits + sizeof digits, value);
        out.append(digits, end);
    }
}

// Declared ahead because the array and dictionary cases recurse.
void appendValue(std::string& out, const PropertyValue& value, int indent);

void appendIndent(std::string& out, int indent) {
    out.append(static_cast<std::size_t>(indent), '\t');
}

void appendElement(std::string& out, int indent, std::string_view name, std::string_view body) {
    appendIndent(out, indent);
    out += '<';
    out += name;
    out += '>';
    out += body;
    out += "</";
    out += name;
    out += ">\n";
}

// Recurses once per nesting level. serializePropertyListXml checks the value first, so the depth
// stays within maxPropertyListDepth. Empty containers are written as self-closing tags.
void appendValue(std::string& out, const PropertyValue& value, int indent) {
    struct Visitor {
        std::string& out;
        int indent;
        void operator()(bool v) const {
            appendIndent(out, indent);
            out += v ? "<true/>\n" : "<false/>\n";
        }
        void operator()(std::int64_t v) const {
            appendElement(out, indent, "integer", std::to_string(v));
        }
        void operator()(double v) const {
            std::string text;
            appendReal(text, v);
            appendElement(out, indent, "real", text);
        }
        void operator()(const std::string& v) const {
            std::string text;
            appendEscaped(text, v);
            appendElement(out, indent, "string", text);
        }
        void operator()(const PropertyDate& v) const {
            appendElement(out, indent, "date", formatDate(v.secondsSinceReferenceDate));
        }
        void operator()(const PropertyData& v) const {
            const QByteArray bytes(reinterpret_cast<const char*>(v.bytes.data()),
                                   static_cast<qsizetype>(v.bytes.size()));
            // The base64 text is written on one line.
            appendElement(out, indent, "data", bytes.toBase64().toStdString());
        }
        void operator()(const PropertyValue::Array& v) const {
            appendIndent(out, indent);
            if (v.empty()) {
                out += "<array/>\n";
                return;
            }
            out += "<array>\n";
            for (const auto& element : v) appendValue(out, element, indent + 1);
            appendIndent(out, indent);
            out += "</array>\n";
        }
        void operator()(const PropertyValue::Dictionary& v) const {
            appendIndent(out, indent);
            if (v.empty()) {
                out += "<dict/>\n";
                return;
            }
            out += "<dict>\n";
            for (const auto& [key, element] : v) {
                std::string text;
                appendEscaped(text, key);
                appendElement(out, indent + 1, "key", text);
                appendValue(out, element, indent + 1);
            }
            appendIndent(out, indent);
            out += "</dict>\n";
        }
    };
    std::visit(Visitor{out, indent}, value.storage);
}

}  // namespace

namespace property_list_detail {

// fromRawData does not copy, so the reader works on the caller's bytes, which outlive it here.
std::optional<PropertyValue> parseXml(std::string_view bytes) {
    QXmlStreamReader xml(
        QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size())));
    TreeBuilder builder;
    bool inPlist = false;
    bool plistSeen = false;
    while (!xml.atEnd()) {
        switch (xml.readNext()) {
            case QXmlStreamReader::StartElement: {
                const QStringView name = xml.name();
                // The first element must be plist. After plist closes, inPlist is false and any
                // further element, a second plist included, is refused.
                if (!plistSeen) {
                    if (name != u"plist") return std::nullopt;
                    plistSeen = inPlist = true;
                    break;
                }
                if (!inPlist) return std::nullopt;
                bool fits;
                if (name == u"array") {
                    fits = builder.open(PropertyValue(PropertyValue::Array{}));
                } else if (name == u"dict") {
                    fits = builder.open(PropertyValue(PropertyValue::Dictionary{}));
                } else {
                    // The name is copied before elementText advances the reader, because the view
                    // from name() does not outlive the current token.
                    const QString element = name.toString();
                    const auto text = elementText(xml);
                    if (!text) return std::nullopt;
                    if (element == u"key") {
                        // Key text must be XML text, just as string values must.
                        fits = detail::isXmlText(*text) && builder.key(*text);
                    } else {
                        auto value = scalar(element, *text);
                        fits = value && builder.value(std::move(*value));
                    }
                }
                if (!fits) return std::nullopt;
                break;
            }
            case QXmlStreamReader::EndElement:
                // The plist end tag has no TreeBuilder frame, so it only ends the body.
                if (xml.name() == u"plist") {
                    inPlist = false;
                } else if (!builder.close()) {
                    return std::nullopt;
                }
                break;
            case QXmlStreamReader::Characters:
                // Text between elements must be whitespace, and CDATA also arrives here.
                if (!xml.isWhitespace()) return std::nullopt;
                break;
            // An entity the reader could not resolve stands for text that is not in the file.
            case QXmlStreamReader::EntityReference:
                return std::nullopt;
            case QXmlStreamReader::DTD:
                if (declaresExternalEntity(xml)) return std::nullopt;
                break;
            default:  // the declaration, comments, processing instructions
                break;
        }
    }
    // hasError covers malformed or truncated XML. finish() then fails on unclosed containers or a
    // plist with no value.
    if (xml.hasError()) return std::nullopt;
    return builder.finish();
}

}  // namespace property_list_detail

std::string serializePropertyListXml(const PropertyValue& value) {
    // The check runs before any output, so that a value deeper than the limit is refused before
    // recursion starts.
    if (!isXmlPropertyListWritable(value)) {
        throw std::invalid_argument("value cannot be written as an XML property list");
    }
    std::string out =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
        "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
        "<plist version=\"1.0\">\n";
    appendValue(out, value, 0);
    out += "</plist>\n";
    return out;
}

}  // namespace quillop
