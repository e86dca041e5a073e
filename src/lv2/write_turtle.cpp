// Writes the LV2 bundle's Turtle: manifest.ttl, which tells hosts the plug-in's
// URI and where its binary and description are, and quillmere.ttl, the
// description itself. The files are the templates below with their blanks
// filled: the plug-in's URI, name, maker and version from the product's facts
// (quillmere/product.h), which every format states, and one port block for
// each entry of lv2Ports (bundle_data.h), a control port's symbol, name, range,
// default, unit and mapping from its parameter's row (params/parameters.h).
// Nothing that describes the plug-in is written here by hand.
//
// The build runs this program on the build machine, whatever system the module
// is built for, so it is compiled with the build machine's own compiler.
//
//   write_turtle DIR    writes DIR/manifest.ttl and DIR/quillmere.ttl
#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "lv2/bundle_data.h"

#if !defined(QM_VERSION_MINOR) || !defined(QM_VERSION_PATCH)
#error "QM_VERSION_MINOR and QM_VERSION_PATCH must give the project's version (the build defines them)"
#endif

namespace {

constexpr const char* descriptionName = "quillmere.ttl";
// The project the plug-in belongs to, as the packages name it.
constexpr const char* projectName = "quillmere";

// The two files, each blank named in ${...}.
constexpr std::string_view manifestTemplate = R"(@prefix lv2: <http://lv2plug.in/ns/lv2core#> .
@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .

<${URI}>
	a lv2:Plugin ;
	lv2:binary <${BINARY}> ;
	rdfs:seeAlso <${DESCRIPTION}> .

)";

constexpr std::string_view descriptionTemplate = R"(@prefix doap: <http://usefulinc.com/ns/doap#> .
@prefix foaf: <http://xmlns.com/foaf/0.1/> .
@prefix lv2: <http://lv2plug.in/ns/lv2core#> .
@prefix pprop: <http://lv2plug.in/ns/ext/port-props#> .
@prefix units: <http://lv2plug.in/ns/extensions/units#> .

<${URI}>
	a lv2:Plugin ,
		lv2:FilterPlugin ;
	doap:name "${NAME}" ;
	lv2:project [
		a doap:Project ;
		doap:name "${PROJECT}" ;
		doap:homepage <${HOMEPAGE}> ;
		doap:maintainer [
			a foaf:Organization ;
			foaf:name "${VENDOR}" ;
			foaf:homepage <${HOMEPAGE}> ;
			foaf:mbox <mailto:${EMAIL}>
		]
	] ;
	lv2:minorVersion ${MINOR} ;
	lv2:microVersion ${MICRO} ;
	lv2:optionalFeature lv2:hardRTCapable ;
	lv2:port [
)";

// Each port's block, what stands between two blocks, and the end of the file
// after the last.
constexpr std::string_view audioPortTemplate = R"(		a lv2:AudioPort ,
			lv2:${DIRECTION} ;
		lv2:index ${INDEX} ;
		lv2:symbol "${SYMBOL}" ;
		lv2:name "${PORTNAME}")";

constexpr std::string_view controlPortTemplate = R"(		a lv2:ControlPort ,
			lv2:InputPort ;
		lv2:index ${INDEX} ;
		lv2:symbol "${SYMBOL}" ;
		lv2:name "${PORTNAME}" ;
		lv2:default ${DEFAULT} ;
		lv2:minimum ${MINIMUM} ;
		lv2:maximum ${MAXIMUM})";

constexpr std::string_view portSeparator = "\n\t] , [\n";
constexpr std::string_view descriptionEnd = "\n\t] .\n\n";

// The units a parameter's unit text may name, as LV2 writes them; a parameter
// whose unit is not here fails the build rather than go without.
struct Unit {
    std::string_view text;
    const char* name;
};
constexpr Unit units[] = {{"Hz", "units:hz"}};

using Blanks = std::vector<std::pair<std::string_view, std::string>>;

std::string failure;  // why the description cannot be written

bool fail(const std::string& why)
{
    failure = why;
    return false;
}

// Whether a value stands in its place as it is: in a string ("...") anything
// but a control character, a quote or a backslash, which would need an escape;
// in an IRI (<...>) or a number, none of those and no blank or bracket either.
bool standsAsItIs(const std::string& value, bool inString)
{
    for (const char c : value) {
        if (static_cast<unsigned char>(c) < 0x20 || c == '"' || c == '\\')
            return false;
        if (!inString && std::strchr(" <>{}|^`", c) != nullptr)
            return false;
    }
    return true;
}

// The template with each blank filled. A value that would need an escape, or a
// blank without a value, fails: a fact that changes can never write broken
// Turtle.
bool fill(std::string_view form, const Blanks& blanks, std::string& out)
{
    out.clear();
    for (std::size_t at = 0; at < form.size();) {
        const std::size_t open = form.find("${", at);
        if (open == std::string_view::npos) {
            out += form.substr(at);
            break;
        }
        const std::size_t close = form.find('}', open);
        if (close == std::string_view::npos)
            return fail("a template's blank has no end");
        const std::string_view blank = form.substr(open, close + 1 - open);
        const auto filled = std::find_if(blanks.begin(), blanks.end(), [&](const auto& b) { return b.first == blank; });
        if (filled == blanks.end())
            return fail("no value for the blank " + std::string(blank));
        const bool inString = open > 0 && form[open - 1] == '"';
        if (!standsAsItIs(filled->second, inString))
            return fail("the text " + filled->second + " for " + std::string(blank) + " would need an escape in Turtle");
        out += form.substr(at, open - at);
        out += filled->second;
        at = close + 1;
    }
    return true;
}

// A plain value as a decimal literal: the shortest digits that read back as the
// same double, with a point.
std::string decimalOf(double value)
{
    char digits[64];
    const auto result = std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed);
    std::string text(digits, result.ptr);
    if (text.find('.') == std::string::npos)
        text += ".0";
    return text;
}

// A control port: named, bounded and mapped as its parameter's row says, with
// the plain values the port holds; the unit and the mapping only where the row
// has them.
bool writeControl(std::size_t index, const ParameterData& row, std::string& block)
{
    if (!fill(controlPortTemplate,
              {{"${INDEX}", std::to_string(index)}, {"${SYMBOL}", row.symbol}, {"${PORTNAME}", row.title},
               {"${DEFAULT}", decimalOf(row.defaultValue)}, {"${MINIMUM}", decimalOf(row.min)},
               {"${MAXIMUM}", decimalOf(row.max)}},
              block))
        return false;
    if (row.unit[0] != 0) {
        const Unit* unit = nullptr;
        for (const Unit& candidate : units) {
            if (candidate.text == row.unit)
                unit = &candidate;
        }
        if (unit == nullptr)
            return fail(std::string("port ") + row.symbol + ": no LV2 unit for the parameter's unit");
        block += std::string(" ;\n\t\tunits:unit ") + unit->name;
    }
    if (row.flags & paramFlagMapLog)
        block += " ;\n\t\tlv2:portProperty pprop:logarithmic";
    return true;
}

bool writePort(std::size_t index, const Lv2PortDescription& port, std::string& block)
{
    if (port.kind == Lv2PortKind::controlInput) {
        const std::size_t row = paramRowOfId(port.parameter);
        if (row >= parameterCount)
            return fail("port " + std::to_string(index) + " names no parameter");
        return writeControl(index, parameterInData[row], block);
    }
    const char* direction = port.kind == Lv2PortKind::audioInput ? "InputPort" : "OutputPort";
    return fill(audioPortTemplate,
                {{"${DIRECTION}", direction}, {"${INDEX}", std::to_string(index)}, {"${SYMBOL}", port.symbol},
                 {"${PORTNAME}", port.name}},
                block);
}

bool manifest(std::string& text)
{
    return fill(manifestTemplate,
                {{"${URI}", lv2PluginUri}, {"${BINARY}", lv2BinaryName}, {"${DESCRIPTION}", descriptionName}}, text);
}

// The plug-in, then its ports in index order.
bool description(std::string& text)
{
    if (!fill(descriptionTemplate,
              {{"${URI}", lv2PluginUri}, {"${NAME}", QM_PRODUCT_NAME}, {"${PROJECT}", projectName},
               {"${HOMEPAGE}", QM_VENDOR_URL}, {"${VENDOR}", QM_VENDOR}, {"${EMAIL}", QM_VENDOR_EMAIL},
               {"${MINOR}", std::to_string(QM_VERSION_MINOR)}, {"${MICRO}", std::to_string(QM_VERSION_PATCH)}},
              text))
        return false;
    for (std::size_t index = 0; index < lv2PortCount; ++index) {
        std::string block;
        if (!writePort(index, lv2Ports[index], block))
            return false;
        text += index == 0 ? "" : portSeparator;
        text += block;
    }
    text += descriptionEnd;
    return true;
}

// Writes the whole file or nothing: a partial file is removed.
bool writeFile(const std::string& path, const std::string& text)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return fail(path + ": " + std::strerror(errno));
    const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    if (std::fclose(file) != 0 || !written) {
        std::remove(path.c_str());
        return fail(path + ": the file could not be written");
    }
    return true;
}

// Both files or neither: the texts are made before either is written, and the
// manifest goes again when the description cannot be written.
bool writeBundle(const std::string& dir)
{
    std::string manifestText, descriptionText;
    if (!manifest(manifestText) || !description(descriptionText))
        return false;
    const std::string manifestPath = dir + "/manifest.ttl";
    if (!writeFile(manifestPath, manifestText))
        return false;
    if (!writeFile(dir + "/" + descriptionName, descriptionText)) {
        std::remove(manifestPath.c_str());
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: write_turtle DIR\n");
        return 2;
    }
    if (!writeBundle(argv[1])) {
        std::fprintf(stderr, "write_turtle: %s\n", failure.c_str());
        return 1;
    }
    return 0;
}
