/*
 * Prints the tool's version line, then a line on the plug-in, opening it to learn what it is.
 */
#include "commands/version_command.h"

#include "plugin/open_plugin.h"
#include "plugin/plugin_places.h"

int printVersion(const PluginOptions& plugin, std::FILE* out)
{
    std::fprintf(out, "quillmere-render %s\n", QM_TOOL_VERSION);
    // Finding none by default is an answer, not a failure; a path given skips this search.
    if (plugin.plugin.empty() && defaultPlugin(plugin.format).empty()) {
        std::fprintf(out, "plug-in: no %s in the default places; give --plugin PATH\n",
                     pluginFileName(plugin.format).c_str());
        return 0;
    }
    const OpenPlugin opened(plugin.plugin, plugin.format);
    std::fprintf(out, "plug-in: %s\n", opened.aboutLine().c_str());
    return 0;
}
