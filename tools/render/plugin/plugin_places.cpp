/*
 * Finds the plug-in on Linux by building a list of full paths and taking the first that exists as
 * the right kind of entry. The format's name picks one row of a table, pluginPlaces turns that row
 * into folders and adds the row's file name to them, and defaultPlugin checks the results on disk
 * in order. Nothing is cached: a call reads the environment and /proc anew.
 */
#include "plugin/plugin_places.h"

#include <cstdlib>
#include <filesystem>
#include <string_view>

namespace fs = std::filesystem;

namespace {

// A format's places, as its hosts on Linux look: the variable that lists more
// folders (":"-separated), the user's folder under $HOME, then the system's;
// and its folder in an installed prefix, beside the prefix's bin.
struct Places {
    const char* format;
    const char* fileName;
    bool bundle;               // a directory (VST3, LV2), else a file (CLAP on Linux)
    const char* pathVariable;  // null: none
    const char* userFolder;
    std::vector<const char*> systemFolders;
    const char* prefixFolder;
};

// The first row is also what placesOf falls back on, so moving another row to the top changes what
// an unknown format name finds.
const Places formats[] = {
    {"vst3", "quillmere.vst3", true, nullptr, ".vst3", {"/usr/local/lib/vst3", "/usr/lib/vst3"}, "lib/vst3"},
    {"clap", "quillmere.clap", false, "CLAP_PATH", ".clap", {"/usr/lib/clap"}, "lib/clap"},
    {"lv2", "quillmere.lv2", true, "LV2_PATH", ".lv2", {"/usr/local/lib/lv2", "/usr/lib/lv2"}, "lib/lv2"},
};

const Places& placesOf(const std::string& format)
{
    for (const Places& places : formats) {
        if (format == places.format)
            return places;
    }
    return formats[0];
}

// The non-empty entries of a ":"-separated list.
std::vector<std::string> entriesOf(const char* list)
{
    std::vector<std::string> entries;
    // A variable that is not set counts as an empty list, since a string_view must not be made
    // from null.
    std::string_view rest = list != nullptr ? list : "";
    while (!rest.empty()) {
        const size_t colon = rest.find(':');
        // Without a colon, substr takes all that is left. "/a::/b:" gives "/a", then an empty
        // entry that is skipped, then "/b", and the loop ends on the empty rest.
        const std::string_view entry = rest.substr(0, colon);
        if (!entry.empty())
            entries.emplace_back(entry);
        rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
    }
    return entries;
}

}  // namespace

std::vector<std::string> pluginPlaces(const std::string& format)
{
    const Places& places = placesOf(format);
    std::vector<fs::path> folders;
    std::error_code error;
    const fs::path self = fs::read_symlink("/proc/self/exe", error);
    // When the link cannot be read, the two places beside the program are left out and the others
    // still stand. For /opt/q/bin/tool they are /opt/q and /opt/q/lib/vst3.
    if (!error) {
        const fs::path above = self.parent_path().parent_path();
        folders.push_back(above);
        folders.push_back(above / places.prefixFolder);
    }
    if (places.pathVariable != nullptr) {
        for (const std::string& entry : entriesOf(std::getenv(places.pathVariable)))
            folders.emplace_back(entry);
    }
    // An empty HOME is passed over, since it would make a relative path that is looked up in the
    // current directory.
    if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0')
        folders.push_back(fs::path(home) / places.userFolder);
    for (const char* folder : places.systemFolders)
        folders.emplace_back(folder);
    std::vector<std::string> candidates;
    for (const fs::path& folder : folders)
        candidates.push_back((folder / places.fileName).string());
    return candidates;
}

std::string defaultPlugin(const std::string& format)
{
    const bool bundle = placesOf(format).bundle;
    for (const std::string& place : pluginPlaces(format)) {
        // With an error code the checks answer false instead of throwing, so a folder that may not
        // be searched does not stop the walk.
        std::error_code error;
        if (bundle ? fs::is_directory(place, error) : fs::is_regular_file(place, error))
            return place;
    }
    return {};
}

std::string pluginFileName(const std::string& format)
{
    return placesOf(format).fileName;
}
