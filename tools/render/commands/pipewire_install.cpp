/*
 * Puts a fragment's text into the user's PipeWire folder and removes it again. Both operations
 * work out the path from the environment and the fragment's name, look whether something is there,
 * and let refuseOthers stop them before they touch a file without the marker. Installing then
 * makes the folder, writes the file and checks whether the LV2 bundle can be found, which leads at
 * most to a note. No state is kept between runs: the file's name and its first bytes are all that
 * an uninstall goes by.
 */
#include "commands/pipewire_install.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

#include "files/output_file.h"
#include "messages/failure.h"
#include "plugin/plugin_places.h"

namespace fs = std::filesystem;

namespace {

// An environment variable that names an absolute path; empty otherwise (the
// XDG base directories take only an absolute path and ignore a relative one).
std::string absoluteFrom(const char* variable)
{
    const char* value = std::getenv(variable);
    return value != nullptr && value[0] == '/' ? value : "";
}

std::string fragmentPath(const std::string& name)
{
    return (fs::path(fragmentFolder()) / fragmentFileName(name)).string();
}

// Looks at the entry itself without following a link, so a dangling symlink counts as there and
// goes through refuseOthers. An error in looking reads as not there.
bool isThere(const std::string& path)
{
    std::error_code error;
    return fs::exists(fs::symlink_status(path, error));
}

// Call it only once isThere has said yes: writtenByCommand is also false for a missing or
// unreadable file, which would be refused with the same message.
void refuseOthers(const std::string& path)
{
    if (!writtenByCommand(path))
        throw Failure(path, "was not written by quillmere-render pipewire (its first line is not \"" +
                                std::string(fragmentMarker) + "\"), and is left as it is; move it away, or give "
                                "--name another name");
}

// Where PipeWire's LV2 host, lilv, looks for bundles: the folders of LV2_PATH
// when it is set (in PipeWire's environment, which is mostly the user's), else
// the user's and the system's (Debian's lilv: ~/.lv2, the architecture's
// /usr/lib/<triplet>/lv2, /usr/lib/lv2, /usr/local/lib/lv2).
std::vector<std::string> lv2Folders()
{
    if (const char* path = std::getenv("LV2_PATH"); path != nullptr && *path != '\0') {
        std::vector<std::string> folders;
        // "/a:/b" gives "/a" and "/b". Without a colon substr takes all that is left, and the
        // empty view then ends the loop; a colon at the very end adds no empty folder.
        for (std::string_view rest = path; !rest.empty();) {
            const size_t colon = rest.find(':');
            folders.emplace_back(rest.substr(0, colon));
            rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
        }
        return folders;
    }
    std::vector<std::string> folders;
    if (const std::string home = absoluteFrom("HOME"); !home.empty())
        folders.push_back(home + "/.lv2");
#if defined(__x86_64__)
    folders.emplace_back("/usr/lib/x86_64-linux-gnu/lv2");
#elif defined(__aarch64__)
    folders.emplace_back("/usr/lib/aarch64-linux-gnu/lv2");
#endif
    folders.emplace_back("/usr/lib/lv2");
    folders.emplace_back("/usr/local/lib/lv2");
    return folders;
}

// Returns silently at the first folder that holds the bundle; the list it gathers on the way
// serves only the message. The error_code form of is_directory makes an unreadable folder count as
// one without the bundle, so no exception comes from that check after the fragment is already
// written.
void noteUnseenPlugin(const std::string& name)
{
    const std::string bundle = pluginFileName("lv2");
    std::string list;
    for (const std::string& folder : lv2Folders()) {
        std::error_code error;
        if (fs::is_directory(fs::path(folder) / bundle, error))
            return;
        list += (list.empty() ? "" : ", ") + folder;
    }
    std::fprintf(stderr,
                 "quillmere-render: note: PipeWire looks for LV2 plug-ins in %s, and none of them holds %s: it "
                 "starts without the %s until one does (scripts/install.sh puts it in ~/.lv2, the quillmere "
                 "package in /usr/lib/lv2)\n",
                 list.c_str(), bundle.c_str(), name.c_str());
}

}  // namespace

// A relative XDG_CONFIG_HOME counts as unset and falls back to HOME: with HOME=/home/u the result
// is /home/u/.config/pipewire/pipewire.conf.d.
std::string fragmentFolder()
{
    std::string config = absoluteFrom("XDG_CONFIG_HOME");
    if (config.empty()) {
        const std::string home = absoluteFrom("HOME");
        if (home.empty())
            throw Failure("neither XDG_CONFIG_HOME nor HOME names an absolute folder for PipeWire's configuration");
        config = home + "/.config";
    }
    return config + "/pipewire/pipewire.conf.d";
}

bool writtenByCommand(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::string head(fragmentMarker.size(), '\0');
    // The read fails on a file shorter than the marker, which therefore counts as someone else's.
    // Only the marker's length is compared, since the heading continues on the same line after it.
    return file.read(head.data(), static_cast<std::streamsize>(head.size())) && head == fragmentMarker;
}

int installFragment(const Fragment& fragment, const std::string& text)
{
    const std::string folder = fragmentFolder();
    const std::string path = fragmentPath(fragment.name);
    // Has to be asked before the write, after which the file is there in either case; the message
    // below still needs to tell "replaced" from "wrote".
    const bool replacing = isThere(path);
    if (replacing)
        refuseOthers(path);
    std::error_code error;
    // create_directories also returns false when the folder already exists, so only a path that is
    // still not a folder afterwards is a failure.
    if (!fs::create_directories(folder, error) && !fs::is_directory(folder))
        throw Failure(folder, "cannot make the folder: " + error.message());
    writeWholeFile(path, std::vector<unsigned char>(text.begin(), text.end()));
    std::printf("quillmere-render: %s %s\n\"%s\" appears once PipeWire has restarted:\n"
                "    systemctl --user restart pipewire\n",
                replacing ? "replaced" : "wrote", path.c_str(), fragment.name.c_str());
    noteUnseenPlugin(fragment.name);
    return 0;
}

int uninstallFragment(const std::string& name)
{
    const std::string path = fragmentPath(name);
    // Nothing to remove is a success, so uninstalling twice gives status 0 both times.
    if (!isThere(path)) {
        std::printf("quillmere-render: %s is not there: nothing to remove\n", path.c_str());
        return 0;
    }
    refuseOthers(path);
    if (unlink(path.c_str()) != 0)
        throw Failure(path, "cannot be removed: " + systemReason(errno));
    std::printf("quillmere-render: removed %s\n\"%s\" goes once PipeWire has restarted:\n"
                "    systemctl --user restart pipewire\n",
                path.c_str(), name.c_str());
    return 0;
}
