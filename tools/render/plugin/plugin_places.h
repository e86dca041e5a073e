// Where the plug-in is found without --plugin: the places a user's and the
// system's hosts of its format look, after the one this program was installed
// beside.
#pragma once

#include <string>
#include <vector>

// The plug-in standards whose places are known, by the names --plugin-format
// takes.
inline constexpr const char* placedFormats[] = {"vst3", "clap", "lv2"};

// The candidates of a format (one of placedFormats), in the order they are
// tried, beside this program's own directory first: in the directory above it
// (as the build tree lays them out) and in that directory's lib/vst3, lib/clap
// or lib/lv2 (as cmake --install and `scripts/install.sh DIR` lay out a
// prefix): quillmere.vst3 there, then in ~/.vst3, /usr/local/lib/vst3 and
// /usr/lib/vst3; quillmere.clap there, then in each folder CLAP_PATH lists, in
// ~/.clap and in /usr/lib/clap; quillmere.lv2 there, then in each folder
// LV2_PATH lists, in ~/.lv2, /usr/local/lib/lv2 and /usr/lib/lv2.
std::vector<std::string> pluginPlaces(const std::string& format);
// The first of them that is there, or empty when none is.
std::string defaultPlugin(const std::string& format);
// What is looked for: quillmere.vst3, quillmere.clap or quillmere.lv2.
std::string pluginFileName(const std::string& format);
