/*
 * Lists the paths where the VST3 bundle may lie, from beside the program through the user's home
 * to the system folders, and picks the first that is a directory.
 */
#include "plugin_places.h"

#include <cstdlib>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

constexpr const char* bundleName = "quillmere.vst3";
// The user's folder under $HOME, then the system's, as VST3 hosts on Linux look.
constexpr const char* userFolder = ".vst3";
constexpr const char* systemFolders[] = {"/usr/local/lib/vst3", "/usr/lib/vst3"};

}  // namespace

std::vector<std::string> pluginPlaces()
{
    std::vector<std::string> places;
    std::error_code error;
    const fs::path self = fs::read_symlink("/proc/self/exe", error);
    // Two steps up from the executable: /opt/q/bin/tool looks for the bundle in /opt/q. An
    // unreadable link only drops this place.
    if (!error)
        places.push_back((self.parent_path().parent_path() / bundleName).string());
    if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0')
        places.push_back((fs::path(home) / userFolder / bundleName).string());
    for (const char* folder : systemFolders)
        places.push_back((fs::path(folder) / bundleName).string());
    return places;
}

std::string defaultPlugin()
{
    for (const std::string& place : pluginPlaces()) {
        // Keeps is_directory from throwing; a place that cannot be examined counts as absent.
        std::error_code error;
        if (fs::is_directory(place, error))
            return place;
    }
    return {};
}
