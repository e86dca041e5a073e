/*
 * Turns option text into assignments and automation, and assignments back into a label. Text is
 * split at commas, then at "=" or ":", names are looked up among the plug-in's parameters, and
 * plain numbers go through the plug-in's own conversion, whose result also serves as the range
 * check. Notches take another path: they keep only the frequency asked for and stay unplaced.
 * Errors are thrown as a Failure whose subject is the option as written, which is why the helpers
 * pass subject along.
 */
#include "plugin/settings_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "messages/failure.h"
#include "messages/number_text.h"

namespace {

bool sameLetters(std::string_view a, std::string_view b)
{
    // Folds ASCII letters only and ignores the locale; other bytes, such as those of UTF-8
    // letters, must match exactly.
    auto lower = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c; };
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) {
               return lower(static_cast<unsigned char>(x)) == lower(static_cast<unsigned char>(y));
           });
}

std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    return text;
}

// A parameter by title (any case) or by ID (decimal, or hex after 0x).
const EffectParameter* parameterNamed(const std::vector<EffectParameter>& parameters, std::string_view name)
{
    // Titles are tried before IDs, so a parameter whose title is a number is found by that title
    // even when another has this number as its ID.
    for (const EffectParameter& p : parameters) {
        if (sameLetters(p.title, name))
            return &p;
    }
    // from_chars takes no "0x" itself, so the prefix is cut off: "0x1F" is read as "1F" in base
    // 16, which is 31. A bare "0x" stays decimal and is refused below, as reading stops at the x.
    const bool hex = name.size() > 2 && name[0] == '0' && (name[1] == 'x' || name[1] == 'X');
    const std::string_view digits = hex ? name.substr(2) : name;
    uint32_t id = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), id, hex ? 16 : 10);
    // The whole text must be the number: "12ab" stops early, and a value beyond 32 bits reports an
    // error. Both count as an unknown name.
    if (error != std::errc() || end != digits.data() + digits.size() || digits.empty())
        return nullptr;
    for (const EffectParameter& p : parameters) {
        if (p.id == id)
            return &p;
    }
    return nullptr;
}

std::string rangeOf(const EffectParameter& p)
{
    return numberText(p.lowest) + " to " + numberText(p.highest) + (p.unit.empty() ? "" : " " + p.unit);
}

std::string namesOf(const std::vector<EffectParameter>& parameters)
{
    std::string names;
    for (const EffectParameter& p : parameters)
        names += (names.empty() ? "" : ", ") + p.title;
    return names.empty() ? "none" : names;
}

double numberIn(std::string_view text, const std::string& subject, const char* what)
{
    double value = 0.0;
    text = trimmed(text);
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars also reads "inf" and "nan", so the result must be finite as well as use up the
    // whole text. Empty text fails with an error.
    if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value))
        throw Failure(subject, "'" + std::string(text) + "' is not " + what);
    return value;
}

const EffectParameter& parameterIn(const std::vector<EffectParameter>& parameters, std::string_view name,
                                   const std::string& subject)
{
    const EffectParameter* p = parameterNamed(parameters, trimmed(name));
    if (p == nullptr)
        throw Failure(subject, "the plug-in has no parameter '" + std::string(trimmed(name)) +
                                   "' (it has " + namesOf(parameters) + ")");
    return *p;
}

// The plug-in's normalised value for a plain one; outside 0 to 1 is outside the
// parameter's range.
double normalizedFor(EffectInstance& plugin, const EffectParameter& p, double plain, const std::string& subject)
{
    const double normalized = plugin.normalizedOf(p.id, plain);
    // Written as a negation so that NaN, which fails both comparisons, is refused too.
    if (!(normalized >= 0.0 && normalized <= 1.0))
        throw Failure(subject, numberText(plain) + " is out of range for " + p.title + " (" + rangeOf(p) + ")");
    return normalized;
}

// The pieces of text between separators.
std::vector<std::string_view> split(std::string_view text, char separator)
{
    std::vector<std::string_view> pieces;
    // There is one piece more than there are separators, and empty ones are kept: "a=1," gives
    // "a=1" and "", and empty text gives one empty piece. The callers' parsing then refuses the
    // empty piece instead of passing over it.
    for (size_t at = 0;;) {
        const size_t end = text.find(separator, at);
        pieces.push_back(text.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at));
        if (end == std::string_view::npos)
            return pieces;
        at = end + 1;
    }
}

// "Name=rest" into its two sides.
std::pair<std::string_view, std::string_view> nameAndValue(std::string_view text, const std::string& subject)
{
    // The first "=" divides the text; a later one stays in the value, where numberIn refuses it.
    const size_t equals = text.find('=');
    if (equals == std::string_view::npos)
        throw Failure(subject, "expected NAME=VALUE");
    return {text.substr(0, equals), text.substr(equals + 1)};
}

constexpr std::string_view notchName = "notch";

// The one parameter in Hz, which a notch is placed with.
const EffectParameter& frequencyParameter(const std::vector<EffectParameter>& parameters, const std::string& subject)
{
    // No guess is made between several: the count must be exactly one, and the message lists the
    // candidates so that the user can set one by name.
    std::vector<const EffectParameter*> inHertz;
    for (const EffectParameter& p : parameters) {
        if (isHertz(p.unit))
            inHertz.push_back(&p);
    }
    if (inHertz.empty())
        throw Failure(subject, "the plug-in has no parameter in Hz to place a notch with (it has " +
                                   namesOf(parameters) + ")");
    if (inHertz.size() > 1) {
        std::string names;
        for (const EffectParameter* p : inHertz)
            names += (names.empty() ? "" : ", ") + p->title;
        throw Failure(subject, "the plug-in has several parameters in Hz (" + names + "); set the one you mean");
    }
    return *inHertz.front();
}

// "notch=50": the frequency parameter, its value to be placed at each rate.
Assignment notchAssignment(const std::vector<EffectParameter>& parameters, double hz, const std::string& subject)
{
    const EffectParameter& p = frequencyParameter(parameters, subject);
    if (!(hz > 0.0))
        throw Failure(subject, "a notch lies above 0 Hz");
    // The two zeros are placeholders for plain and normalized, and placed keeps its default of
    // false. Code that reads the values must check for this first.
    return {p.id, p.title, p.unit, 0.0, 0.0, subject, hz};
}

// The result is marked as placed at once, since a plain value does not wait for a sample rate.
Assignment valueAssignment(EffectInstance& plugin, std::string_view name, std::string_view value,
                           const std::string& subject)
{
    const EffectParameter& p = parameterIn(plugin.parameters(), name, subject);
    const double plain = numberIn(value, subject, "a number");
    return {p.id, p.title, p.unit, plain, normalizedFor(plugin, p, plain, subject), subject, std::nullopt, true};
}

}  // namespace

std::vector<Assignment> parseAssignments(EffectInstance& plugin, const SettingOption& option)
{
    const std::string subject = option.given();
    const std::vector<EffectParameter>& parameters = plugin.parameters();
    if (option.option == "--notch")
        return {notchAssignment(parameters, numberIn(option.text, subject, "a frequency in Hz"), subject)};
    std::vector<Assignment> assignments;
    for (std::string_view piece : split(option.text, ',')) {
        const auto [name, value] = nameAndValue(piece, subject);
        // A parameter titled "notch" takes precedence over the special word, so such a plug-in's
        // parameter can still be set by name.
        const bool notch = sameLetters(trimmed(name), notchName) && parameterNamed(parameters, notchName) == nullptr;
        Assignment a = notch ? notchAssignment(parameters, numberIn(value, subject, "a frequency in Hz"), subject)
                             : valueAssignment(plugin, name, value, subject);
        // Compared by ID, not by the name written, so a title and its ID count as the same
        // parameter. So do "notch=50" and a value for the frequency parameter in one text.
        for (const Assignment& before : assignments) {
            if (before.id == a.id)
                throw Failure(subject, a.title + " is given twice");
        }
        assignments.push_back(std::move(a));
    }
    return assignments;
}

std::vector<double> notchFrequencies(std::string_view list, const std::string& subject)
{
    std::vector<double> frequencies;
    for (std::string_view piece : split(list, ','))
        frequencies.push_back(numberIn(piece, subject, "a frequency in Hz"));
    return frequencies;
}

std::vector<double> humFrequencies(double fundamental, int harmonics)
{
    std::vector<double> frequencies;
    // The fundamental is k = 1, hence one more than the harmonics: 50 Hz with 3 harmonics gives
    // 50, 100, 150 and 200.
    for (int k = 1; k <= harmonics + 1; ++k)
        frequencies.push_back(fundamental * k);
    return frequencies;
}

std::vector<std::vector<Assignment>> notchChain(EffectInstance& plugin, const std::vector<double>& frequencies,
                                                const std::string& given)
{
    std::vector<std::vector<Assignment>> chain;
    for (double hz : frequencies)
        chain.push_back({notchAssignment(plugin.parameters(), hz, given)});
    return chain;
}

// Call it once the stages hold the common values as well. A Q laid under them later would not be
// seen here, and notchQ would win over it in overlaid.
void narrowNotches(EffectInstance& plugin, std::vector<std::vector<Assignment>>& stages,
                   const std::vector<Automation>& automation)
{
    const EffectParameter* q = parameterNamed(plugin.parameters(), "Q");
    if (q == nullptr)
        return;
    for (const Automation& a : automation) {
        if (a.id == q->id)
            return;
    }
    const double normalized = plugin.normalizedOf(q->id, notchQ);
    // The user did not ask for this value, so a plug-in that cannot take it keeps its own Q and no
    // Failure is thrown.
    if (!(normalized >= 0.0 && normalized <= 1.0))
        return;
    for (std::vector<Assignment>& stage : stages) {
        // The added Q carries the notch's own option text, so a message about it names something
        // the user wrote.
        const auto notch = std::find_if(stage.begin(), stage.end(), [](const Assignment& a) { return a.notchHz.has_value(); });
        if (notch != stage.end() && !names(stage, q->id))
            stage.push_back({q->id, q->title, q->unit, notchQ, normalized, notch->given, std::nullopt, true});
    }
}

Automation parseAutomation(EffectInstance& plugin, const std::string& option, std::string_view text)
{
    const std::string subject = option + " " + std::string(text);
    const auto [name, list] = nameAndValue(text, subject);
    const std::vector<EffectParameter>& parameters = plugin.parameters();
    // The special word is caught before the lookup, which would only say that the parameter is
    // unknown. Without exactly one parameter in Hz, frequencyParameter throws its own message
    // instead.
    if (sameLetters(trimmed(name), notchName) && parameterNamed(parameters, notchName) == nullptr)
        throw Failure(subject, "a notch is placed once, not automated; automate " +
                                   frequencyParameter(parameters, subject).title + " instead");
    const EffectParameter& p = parameterIn(parameters, name, subject);
    Automation automation{p.id, p.title, p.unit, subject, {}};
    for (std::string_view point : split(list, ',')) {
        const size_t colon = point.find(':');
        if (colon == std::string_view::npos)
            throw Failure(subject, "expected points SECONDS:VALUE, such as 0:200,5:2000");
        const double seconds = numberIn(point.substr(0, colon), subject, "a time in seconds");
        // Equal times are allowed and make a jump: 0:200,5:200,5:2000 holds 200 until 5 s and is
        // 2000 from there. automationValueAt relies on this order for its binary search.
        if (seconds < 0.0 || (!automation.points.empty() && seconds < automation.points.back().seconds))
            throw Failure(subject, "the times must start at 0 or later and must not go back");
        const double plain = numberIn(point.substr(colon + 1), subject, "a number");
        automation.points.push_back({seconds, plain, normalizedFor(plugin, p, plain, subject)});
    }
    return automation;
}

bool isHertz(const std::string& unit)
{
    return sameLetters(unit, "Hz");
}

// A notch is shown by the frequency asked for, whether or not it is placed, because its plain
// value may hold nothing yet.
std::string describe(const std::vector<Assignment>& assignments, int digits)
{
    std::string text;
    for (const Assignment& a : assignments) {
        const std::string units = a.unit.empty() ? "" : " " + a.unit;
        text += (text.empty() ? "" : ", ") +
                (a.notchHz ? std::string(notchName) + "=" + numberText(*a.notchHz, digits) + " Hz"
                           : a.title + "=" + numberText(a.plain, digits) + units);
    }
    return text;
}
