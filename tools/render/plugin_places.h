// Where the plug-in is found without --plugin: the places a user's and the
// system's hosts look, after the one this program was installed beside.
#pragma once

#include <string>
#include <vector>

// The candidate bundles, in the order they are tried: quillmere.vst3 in the
// directory above this program's own (as the build tree and `scripts/install.sh
// DIR` lay them out), then in ~/.vst3, /usr/local/lib/vst3 and /usr/lib/vst3.
std::vector<std::string> pluginPlaces();
// The first of them that is a directory, or empty when none is.
std::string defaultPlugin();
