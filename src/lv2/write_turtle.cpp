// Writes the LV2 bundle's Turtle: manifest.ttl, which tells hosts the plug-in's
// URI and where its binary and description are, and quillmere.ttl, the
// description itself. Nothing in them is written by hand: the ports come from
// lv2Ports (bundle_data.h), each control port's symbol, name, unit, range,
// default and mapping from its parameter's row (params/parameters.h), and the
// plug-in's name, maintainer and homepage from the product's facts
// (quillmere/product.h), which every format states. Debian's serd library
// writes the Turtle, with its escaping.
//
// The build runs this program on the build machine, whatever system the module
// is built for, so it is compiled with the build machine's own compiler.
//
//   write_turtle DIR    writes DIR/manifest.ttl and DIR/quillmere.ttl
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <lv2/core/lv2.h>
#include <lv2/port-props/port-props.h>
#include <lv2/units/units.h>
#include <serd/serd.h>

#include "lv2/bundle_data.h"

#if !defined(QM_VERSION_MINOR) || !defined(QM_VERSION_PATCH)
#error "QM_VERSION_MINOR and QM_VERSION_PATCH must give the project's version (the build defines them)"
#endif

namespace {

constexpr const char* descriptionName = "quillmere.ttl";
// The project the plug-in belongs to, as the packages name it.
constexpr const char* projectName = "quillmere";

constexpr const char* rdfType = "http://www.w3.org/1999/02/22-rdf-syntax-ns#type";
constexpr const char* rdfsSeeAlso = "http://www.w3.org/2000/01/rdf-schema#seeAlso";
constexpr const char* xsdInteger = "http://www.w3.org/2001/XMLSchema#integer";
constexpr const char* xsdDecimal = "http://www.w3.org/2001/XMLSchema#decimal";
#define QM_DOAP "http://usefulinc.com/ns/doap#"
#define QM_FOAF "http://xmlns.com/foaf/0.1/"
constexpr const char* doapProject = QM_DOAP "Project";
constexpr const char* doapName = QM_DOAP "name";
constexpr const char* doapHomepage = QM_DOAP "homepage";
constexpr const char* doapMaintainer = QM_DOAP "maintainer";
constexpr const char* foafOrganization = QM_FOAF "Organization";
constexpr const char* foafName = QM_FOAF "name";
constexpr const char* foafHomepage = QM_FOAF "homepage";
constexpr const char* foafMbox = QM_FOAF "mbox";

struct Prefix {
    const char* name;
    const char* uri;
};
// The prefixes each file abbreviates its URIs with.
constexpr Prefix manifestPrefixes[] = {
    {"lv2", LV2_CORE_PREFIX},
    {"rdfs", "http://www.w3.org/2000/01/rdf-schema#"},
};
constexpr Prefix descriptionPrefixes[] = {
    {"doap", QM_DOAP},
    {"foaf", QM_FOAF},
    {"lv2", LV2_CORE_PREFIX},
    {"pprop", LV2_PORT_PROPS_PREFIX},
    {"units", LV2_UNITS_PREFIX},
};

// The units a parameter's unit text may name, as LV2 writes them; a parameter
// whose unit is not here fails the build rather than go without.
struct Unit {
    std::string_view text;
    const char* uri;
};
constexpr Unit units[] = {{"Hz", LV2_UNITS__hz}};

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

// One Turtle file through serd: statements about named and anonymous nodes.
class TurtleFile {
public:
    TurtleFile(std::FILE* file, std::span<const Prefix> prefixes)
        : env(serd_env_new(nullptr)),
          writer(serd_writer_new(SERD_TURTLE, static_cast<SerdStyle>(SERD_STYLE_ABBREVIATED | SERD_STYLE_CURIED),
                                 env, nullptr, serd_file_sink, file))
    {
        for (const Prefix& prefix : prefixes) {
            const SerdNode name = text(SERD_LITERAL, prefix.name);
            const SerdNode uri = text(SERD_URI, prefix.uri);
            check(serd_writer_set_prefix(writer, &name, &uri));
        }
    }
    TurtleFile(const TurtleFile&) = delete;
    TurtleFile& operator=(const TurtleFile&) = delete;
    ~TurtleFile()
    {
        serd_writer_free(writer);
        serd_env_free(env);
    }

    // subject predicate <object>, or subject predicate "literal"^^datatype.
    void uri(const std::string& subject, const char* predicate, const std::string& object)
    {
        statement(subject, predicate, text(SERD_URI, object), nullptr);
    }
    void literal(const std::string& subject, const char* predicate, const std::string& object,
                 const char* datatype = nullptr)
    {
        statement(subject, predicate, text(SERD_LITERAL, object), datatype);
    }

    // subject predicate [ ... ]: the statements up to closeAnonymous are about
    // the anonymous node, whose subject string is returned.
    std::string openAnonymous(const std::string& subject, const char* predicate)
    {
        std::string label = "b" + std::to_string(++anonymousNodes);
        statement(subject, predicate, text(SERD_BLANK, label), nullptr, SERD_ANON_O_BEGIN);
        anonymous.push_back(label);
        return "_:" + label;
    }
    void closeAnonymous()
    {
        const SerdNode node = text(SERD_BLANK, anonymous.back());
        check(serd_writer_end_anon(writer, &node));
        anonymous.pop_back();
    }

    bool finish()
    {
        check(serd_writer_finish(writer));
        return ok;
    }

private:
    static SerdNode text(SerdType type, const std::string& value)
    {
        return serd_node_from_string(type, reinterpret_cast<const uint8_t*>(value.c_str()));
    }
    static SerdNode text(SerdType type, const char* value)
    {
        return serd_node_from_string(type, reinterpret_cast<const uint8_t*>(value));
    }
    void check(SerdStatus status) { ok = ok && status == SERD_SUCCESS; }

    void statement(const std::string& subject, const char* predicate, const SerdNode& object,
                   const char* datatype, SerdStatementFlags flags = 0)
    {
        const bool blank = subject.starts_with("_:");
        const std::string name = blank ? subject.substr(2) : subject;
        const SerdNode s = text(blank ? SERD_BLANK : SERD_URI, name);
        const SerdNode p = text(SERD_URI, predicate);
        const SerdNode type = text(SERD_URI, datatype != nullptr ? datatype : "");
        if (blank && !anonymous.empty() && name == anonymous.back())
            flags |= SERD_ANON_CONT;
        check(serd_writer_write_statement(writer, flags, nullptr, &s, &p, &object,
                                          datatype != nullptr ? &type : nullptr, nullptr));
    }

    SerdEnv* env;
    SerdWriter* writer;
    std::vector<std::string> anonymous;  // the open anonymous nodes, innermost last
    int anonymousNodes = 0;
    bool ok = true;
};

std::string failure;  // why the description cannot be written

bool fail(const std::string& why)
{
    failure = why;
    return false;
}

bool writeManifest(TurtleFile& turtle)
{
    turtle.uri(lv2PluginUri, rdfType, LV2_CORE__Plugin);
    turtle.uri(lv2PluginUri, LV2_CORE__binary, lv2BinaryName);
    turtle.uri(lv2PluginUri, rdfsSeeAlso, descriptionName);
    return true;
}

void writeAbout(TurtleFile& turtle)
{
    turtle.uri(lv2PluginUri, rdfType, LV2_CORE__Plugin);
    turtle.uri(lv2PluginUri, rdfType, LV2_CORE__FilterPlugin);
    turtle.literal(lv2PluginUri, doapName, QM_PRODUCT_NAME);
    const std::string project = turtle.openAnonymous(lv2PluginUri, LV2_CORE__project);
    turtle.uri(project, rdfType, doapProject);
    turtle.literal(project, doapName, projectName);
    turtle.uri(project, doapHomepage, QM_VENDOR_URL);
    const std::string maintainer = turtle.openAnonymous(project, doapMaintainer);
    turtle.uri(maintainer, rdfType, foafOrganization);
    turtle.literal(maintainer, foafName, QM_VENDOR);
    turtle.uri(maintainer, foafHomepage, QM_VENDOR_URL);
    turtle.uri(maintainer, foafMbox, "mailto:" QM_VENDOR_EMAIL);
    turtle.closeAnonymous();
    turtle.closeAnonymous();
    turtle.literal(lv2PluginUri, LV2_CORE__minorVersion, std::to_string(QM_VERSION_MINOR), xsdInteger);
    turtle.literal(lv2PluginUri, LV2_CORE__microVersion, std::to_string(QM_VERSION_PATCH), xsdInteger);
    turtle.uri(lv2PluginUri, LV2_CORE__optionalFeature, LV2_CORE__hardRTCapable);
}

// A control port: named, bounded and mapped as its parameter's row says, with
// the plain values the port holds.
bool writeControl(TurtleFile& turtle, const std::string& port, const ParameterData& row)
{
    turtle.literal(port, LV2_CORE__name, row.title);
    turtle.literal(port, LV2_CORE__default, decimalOf(row.defaultValue), xsdDecimal);
    turtle.literal(port, LV2_CORE__minimum, decimalOf(row.min), xsdDecimal);
    turtle.literal(port, LV2_CORE__maximum, decimalOf(row.max), xsdDecimal);
    if (row.unit[0] != 0) {
        const Unit* unit = nullptr;
        for (const Unit& candidate : units) {
            if (candidate.text == row.unit)
                unit = &candidate;
        }
        if (unit == nullptr)
            return fail(std::string("port ") + row.symbol + ": no LV2 unit for the parameter's unit");
        turtle.uri(port, LV2_UNITS__unit, unit->uri);
    }
    if (row.flags & paramFlagMapLog)
        turtle.uri(port, LV2_CORE__portProperty, LV2_PORT_PROPS__logarithmic);
    return true;
}

bool writePort(TurtleFile& turtle, std::size_t index, const Lv2PortDescription& description)
{
    const bool audio = description.kind != Lv2PortKind::controlInput;
    const bool input = description.kind != Lv2PortKind::audioOutput;
    const std::size_t row = audio ? 0 : paramRowOfId(description.parameter);
    if (row >= parameterCount)
        return fail("port " + std::to_string(index) + " names no parameter");
    const std::string port = turtle.openAnonymous(lv2PluginUri, LV2_CORE__port);
    turtle.uri(port, rdfType, audio ? LV2_CORE__AudioPort : LV2_CORE__ControlPort);
    turtle.uri(port, rdfType, input ? LV2_CORE__InputPort : LV2_CORE__OutputPort);
    turtle.literal(port, LV2_CORE__index, std::to_string(index), xsdInteger);
    turtle.literal(port, LV2_CORE__symbol, audio ? description.symbol : parameterInData[row].symbol);
    bool written = true;
    if (audio)
        turtle.literal(port, LV2_CORE__name, description.name);
    else
        written = writeControl(turtle, port, parameterInData[row]);
    turtle.closeAnonymous();
    return written;
}

bool writeDescription(TurtleFile& turtle)
{
    writeAbout(turtle);
    for (std::size_t index = 0; index < lv2PortCount; ++index) {
        if (!writePort(turtle, index, lv2Ports[index]))
            return false;
    }
    return true;
}

// Writes the whole file or nothing: a partial file is removed.
bool writeFile(const std::string& path, std::span<const Prefix> prefixes, bool (*content)(TurtleFile&))
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return fail(path + ": " + std::strerror(errno));
    bool written;
    {
        TurtleFile turtle(file, prefixes);
        written = content(turtle);
        written = turtle.finish() && written;
    }
    const bool closed = std::fclose(file) == 0;
    if (!written || !closed) {
        std::remove(path.c_str());
        if (failure.empty())
            failure = path + ": the file could not be written";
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
    const std::string dir = argv[1];
    const bool written =
        writeFile(dir + "/manifest.ttl", manifestPrefixes, writeManifest) &&
        writeFile(dir + "/" + descriptionName, descriptionPrefixes, writeDescription);
    if (!written) {
        std::fprintf(stderr, "write_turtle: %s\n", failure.c_str());
        return 1;
    }
    return 0;
}
