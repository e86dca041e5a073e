// A PipeWire configuration fragment, for ~/.config/pipewire/pipewire.conf.d/,
// that loads PipeWire's filter-chain module with a chain of quillmere notches
// in series (the LV2 plug-in, which the filter-chain hosts): a hum-free
// microphone, an Audio/Source beside the microphone it follows, or a hum-free
// output, an Audio/Sink that plays into an output.
//
// Whatever the fragment names of the plug-in, its URI and its ports' symbols,
// comes from the data the LV2 bundle's Turtle is written from (the product's
// facts, lv2/bundle_data.h's ports and the parameter rows), so the two cannot
// name the plug-in apart. What comes from the user (the name, the device) is
// written only inside quoted strings, escaped, so that no text of theirs
// becomes configuration (the command refuses control characters in it).
#pragma once

#include <string>
#include <string_view>
#include <vector>

// Its first line, by which the command knows a file it wrote, and replaces or
// removes only such a file.
inline constexpr std::string_view fragmentMarker = "# Written by quillmere-render pipewire";

enum class FragmentSide {
    microphone,  // an Audio/Source fed by a source (a microphone)
    output,      // an Audio/Sink that plays into a sink (an output)
};

struct FragmentNotch {
    double askedHz;  // where the notch is to lie
    double cutoff;   // the Cutoff placed for it at the fragment's rate, in the shortest text that gives it
    float q;
};

struct Fragment {
    FragmentSide side = FragmentSide::microphone;
    std::string name;    // what applications show ("Hum-free microphone")
    std::string device;  // the node.name of the source or sink followed; empty: the default one
    int rate = 48000;    // the rate the chain runs at, which the Cutoffs are placed for
    std::vector<FragmentNotch> notches;  // in series, at least one
};

// The fragment's text. A hum-free microphone is mono (a microphone's channel,
// or its channels mixed down); a hum-free output is stereo, each channel
// through a chain of its own.
std::string fragmentText(const Fragment& fragment);

// What PipeWire and the file system call a fragment of that name: the name's
// ASCII letters (in lower case) and digits and its other UTF-8 characters as
// they are, every other run of characters one "-" ("Hum-free microphone":
// "hum-free-microphone"), or, for a name with none of them, a hash of its
// bytes.
std::string fragmentSlug(const std::string& name);
// The node applications see: "quillmere." and the slug.
std::string fragmentNodeName(const std::string& name);
// The file in pipewire.conf.d: "quillmere-" and the slug, ".conf".
std::string fragmentFileName(const std::string& name);

// text as a quoted string of PipeWire's configuration: each quotation mark and
// backslash escaped. (A control character would pass as it is.)
std::string quotedConfigString(std::string_view text);
