/*
 * Turns a Fragment into the text of a PipeWire filter-chain configuration, purely in memory:
 * nothing here reads or writes a file. fragmentText picks a channel layout from the side, then
 * appends the explanatory heading, the module's arguments, the graph of notches and the two stream
 * sections in the order the file needs them. Nodes, links and the graph's ends refer to one
 * another by text alone, so they all take their names from nodeOf and portOf. The slug made from
 * the user's name feeds both the node name and the file name, which ties an installed file to the
 * device it makes.
 */
#include "commands/pipewire_fragment.h"

#include <cstdint>
#include <cstdio>

#include "lv2/bundle_data.h"
#include "messages/number_text.h"

namespace {

// The symbols PipeWire's filter-chain names the plug-in's ports by, as the
// bundle's Turtle states them.
const char* audioPortSymbol(Lv2PortKind kind)
{
    for (const Lv2PortDescription& port : lv2Ports) {
        if (port.kind == kind)
            return port.symbol;
    }
    // Callers join the result to a std::string, which must not be given null, so lv2Ports has to
    // hold an audio input and an audio output. Where a kind occurs more than once, the first port
    // listed is the one used.
    return nullptr;
}

// Searches by id, so the order of the parameter rows doesn't matter here. As with the ports,
// graphOf appends the result unchecked: Cutoff and Q must both have a row.
const char* controlSymbol(uint32_t parameter)
{
    for (const ParameterData& row : parameterInData) {
        if (row.id == parameter)
            return row.symbol;
    }
    return nullptr;
}

struct Channel {
    const char* position;  // PipeWire's name of the channel
    const char* suffix;    // of its nodes' names ("" for the one channel of a mono chain)
};
// The order of a layout's rows is the order of audio.position and of the graph's inputs and
// outputs, so all three pair up channel by channel.
constexpr Channel mono[] = {{"MONO", ""}};
constexpr Channel stereo[] = {{"FL", "_fl"}, {"FR", "_fr"}};

// A view of one of the constant arrays above; it owns nothing, and copies stay valid for the whole
// run.
struct Layout {
    const Channel* channels;
    size_t count;
};

Layout layoutOf(FragmentSide side)
{
    if (side == FragmentSide::microphone)
        return {mono, std::size(mono)};
    return {stereo, std::size(stereo)};
}

// Counts from 1 for the reader: notch 0 is "notch1" in a mono chain, and "notch1_fl" and
// "notch1_fr" in a stereo one. The suffix keeps the names of the two chains apart within the one
// graph.
std::string nodeOf(size_t notch, const Channel& channel)
{
    return "notch" + std::to_string(notch + 1) + channel.suffix;
}

// Node and port go inside one pair of quotes, joined by a colon, which is how filter-chain links
// and the inputs and outputs lists refer to a port.
std::string portOf(size_t notch, const Channel& channel, Lv2PortKind kind)
{
    return quotedConfigString(nodeOf(notch, channel) + ":" + audioPortSymbol(kind));
}

// What the comment at the top says of the fragment: where it comes from, how
// it is loaded and removed, and why the notches lie where they do.
// (The name is the user's: it stays out of the comments, which it could end.)
std::string heading(const Fragment& f)
{
    const bool microphone = f.side == FragmentSide::microphone;
    // The marker has to be the very first bytes of the text: writtenByCommand compares the start
    // of a file with it, and a file that begins otherwise can be neither replaced nor removed by
    // the command.
    std::string text = std::string(fragmentMarker) + ", which replaces and removes only\n" +
                       "# a file that begins with this line (quillmere-render pipewire --uninstall).\n#\n";
    text += microphone ? "# A hum-free microphone: every application may record the default microphone\n"
                         "# (or the one target.object names below) through quillmere's notches on mains\n"
                         "# hum, from a source beside it.\n"
                       : "# A hum-free output: what applications play into it goes through quillmere's\n"
                         "# notches on mains hum, each channel on its own, to the default output (or the\n"
                         "# one target.object names below).\n";
    text += "# In ~/.config/pipewire/pipewire.conf.d/ it is loaded when PipeWire starts:\n"
            "#     systemctl --user restart pipewire\n#\n";
    text += "# The notches, in series, at " + std::to_string(f.rate) +
            " Hz (PipeWire resamples where its graph runs\n"
            "# at another rate), each Cutoff where quillmere-render --notch HZ places it:\n";
    for (size_t i = 0; i < f.notches.size(); ++i) {
        char line[160];
        // Lists each notch once under its mono name, even for stereo, since both channels have the
        // same settings. snprintf cuts an overlong line at the buffer's size instead of
        // overrunning it.
        std::snprintf(line, sizeof line, "#     %-8s %9s Hz   Cutoff %-10s  Q %s\n", nodeOf(i, mono[0]).c_str(),
                      numberText(f.notches[i].askedHz).c_str(), shortestText(f.notches[i].cutoff).c_str(),
                      shortestText(f.notches[i].q).c_str());
        text += line;
    }
    text += "# Mains frequency drifts (49.93 Hz is a real value), and a Q 10 notch 0.07 Hz\n"
            "# off the hum takes only about 31 dB of it: make the fragment from a recording\n"
            "# of the room (quillmere-render pipewire --hum auto FILE) for the exact\n"
            "# fundamental, or widen the notches with a lower --q.\n#\n";
    text += "# nofail: where the plug-in cannot be loaded (uninstalled, say), PipeWire\n"
            "# starts without this " + std::string(microphone ? "microphone" : "output") + " rather than not at all.\n";
    return text;
}

// Gives each channel a complete series of its own. Three notches in stereo make six nodes and four
// links (1 to 2 and 2 to 3, for each channel), with no link between the channels.
std::string graphOf(const Fragment& f, const Layout& layout)
{
    const std::string plugin = quotedConfigString(lv2PluginUri);
    std::string text = "            filter.graph = {\n                nodes = [\n";
    for (size_t c = 0; c < layout.count; ++c) {
        for (size_t i = 0; i < f.notches.size(); ++i) {
            text += "                    { type = lv2 name = " + nodeOf(i, layout.channels[c]) + " plugin = " + plugin +
                    "\n                      control = { " + controlSymbol(parameterIdCutoff) + " = " +
                    shortestText(f.notches[i].cutoff) + " " + controlSymbol(parameterIdQ) + " = " +
                    shortestText(f.notches[i].q) + " } }\n";
        }
    }
    text += "                ]\n";
    // A single notch has nothing to link, so the whole section is left out.
    if (f.notches.size() > 1) {
        text += "                links = [\n";
        for (size_t c = 0; c < layout.count; ++c) {
            // Written as i + 1 < size, not i < size - 1, because the size is unsigned and the
            // subtraction would wrap at zero.
            for (size_t i = 0; i + 1 < f.notches.size(); ++i)
                text += "                    { output = " + portOf(i, layout.channels[c], Lv2PortKind::audioOutput) +
                        " input = " + portOf(i + 1, layout.channels[c], Lv2PortKind::audioInput) + " }\n";
        }
        text += "                ]\n";
    }
    std::string inputs, outputs;
    // The sound enters a channel at its first notch and leaves at its last. The last index is
    // size() - 1, which is why a Fragment must hold at least one notch.
    for (size_t c = 0; c < layout.count; ++c) {
        inputs += " " + portOf(0, layout.channels[c], Lv2PortKind::audioInput);
        outputs += " " + portOf(f.notches.size() - 1, layout.channels[c], Lv2PortKind::audioOutput);
    }
    text += "                inputs  = [" + inputs + " ]\n                outputs = [" + outputs + " ]\n";
    return text + "            }\n";
}

// The stream that follows a device: passive, so that the device is opened only
// while something uses the hum-free one.
std::string followingProps(const char* props, const std::string& nodeName, const std::string& device)
{
    std::string text = "            " + std::string(props) + " = {\n                node.name    = " +
                       quotedConfigString(nodeName) + "\n                node.passive = true\n";
    // Without a target.object the session manager chooses, and so follows the default device; an
    // empty string is never written as a target.
    if (!device.empty())
        text += "                target.object = " + quotedConfigString(device) + "\n";
    return text + "            }\n";
}

// The node applications see, a device like any other.
std::string deviceProps(const char* props, const std::string& nodeName, const char* mediaClass)
{
    return "            " + std::string(props) + " = {\n                node.name   = " + quotedConfigString(nodeName) +
           "\n                media.class = " + mediaClass + "\n            }\n";
}

// The two sides swap roles. For a microphone the capture end follows a device and the playback end
// is what applications see; for an output it is the other way round. The following stream gets
// ".capture" or ".playback" after the node name, so that it never shares a name with the visible
// device.
std::string sidesOf(const Fragment& f)
{
    const std::string node = fragmentNodeName(f.name);
    if (f.side == FragmentSide::microphone)
        return "            # The microphone's side: a stream that the session manager links to\n"
               "            # the default source, or to target.object.\n" +
               followingProps("capture.props", node + ".capture", f.device) +
               "            # The applications' side: a source like any microphone.\n" +
               deviceProps("playback.props", node, "Audio/Source");
    return "            # The applications' side: an output like any other.\n" +
           deviceProps("capture.props", node, "Audio/Sink") +
           "            # The output's side: a stream that the session manager links to the\n"
           "            # default sink, or to target.object.\n" +
           followingProps("playback.props", node + ".playback", f.device);
}

}  // namespace

std::string fragmentText(const Fragment& f)
{
    const Layout layout = layoutOf(f.side);
    const std::string name = quotedConfigString(f.name);
    std::string positions;
    // Each position brings its own leading space: stereo gives "[ FL FR ]", and the count written
    // as audio.channels comes from the same layout.
    for (size_t c = 0; c < layout.count; ++c)
        positions += std::string(" ") + layout.channels[c].position;
    std::string text = heading(f);
    text += "context.modules = [\n    { name = libpipewire-module-filter-chain\n        flags = [ nofail ]\n"
            "        args = {\n";
    text += "            node.description = " + name + "\n            media.name       = " + name + "\n";
    text += "            audio.rate       = " + std::to_string(f.rate) + "\n            audio.channels   = " +
            std::to_string(layout.count) + "\n            audio.position   = [" + positions + " ]\n";
    text += graphOf(f, layout) + sidesOf(f);
    return text + "        }\n    }\n]\n";
}

// Reads the name byte by byte: "Desk  Mic!" becomes "desk-mic-" in the loop and "desk-mic" after
// the trim. Different names can share a slug, as "Desk Mic" and "desk-mic" do, and then share a
// file and a node name too.
std::string fragmentSlug(const std::string& name)
{
    std::string slug;
    for (char c : name) {
        // Bytes from 0x80 up belong to multi-byte UTF-8 characters and are kept whole; the cast
        // matters because plain char may be signed. A slash or a dot is not kept, so the slug
        // stays a single component of a path.
        const bool kept = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') ||
                          static_cast<unsigned char>(c) >= 0x80;
        if (kept)
            slug += c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
        else if (!slug.empty() && slug.back() != '-')
            slug += '-';
    }
    // The loop never adds two dashes in a row or one at the start, so a single one at the end is
    // all there can be to trim.
    if (!slug.empty() && slug.back() == '-')
        slug.pop_back();
    if (!slug.empty())
        return slug;
    // FNV-1a, 32 bits: the same name gives the same file every time.
    uint32_t hash = 2166136261u;
    // The cast stops a negative char from being sign-extended into the upper bits, which would
    // change the hash between platforms. Unsigned overflow wraps, as the algorithm needs.
    for (char c : name)
        hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
    char text[16];
    std::snprintf(text, sizeof text, "%08x", hash);
    return text;
}

std::string fragmentNodeName(const std::string& name)
{
    return "quillmere." + fragmentSlug(name);
}

// Installing and uninstalling both find the file through this name, so a fragment installed with
// --name is only found again under a name with the same slug.
std::string fragmentFileName(const std::string& name)
{
    return "quillmere-" + fragmentSlug(name) + ".conf";
}

// For example, a"b\c becomes "a\"b\\c". Working on bytes does no harm to UTF-8, whose multi-byte
// characters contain neither of the two escaped ones.
std::string quotedConfigString(std::string_view text)
{
    std::string quoted = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\')
            quoted += '\\';
        quoted += c;
    }
    return quoted + "\"";
}
