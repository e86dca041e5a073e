/*
 * Sorts the options that shape the stages into values common to every stage and the stages
 * themselves. The stages come from --stage, from one comma list or fundamental turned into a chain
 * of notches, or, for --hum auto, are left to each file. The conflict checks come before any chain
 * is built, so the code after them deals with a single source.
 */
#include "commands/given_stages.h"

#include "measure/hum_finder.h"
#include "messages/failure.h"
#include "plugin/settings_text.h"

namespace {

// The option that makes the chain: a --notch of several frequencies, or --hum.
std::string chainOption(const std::vector<SettingOption>& lists, const PluginOptions& options)
{
    // Hum comes first, so when a list is given too, the failure names --hum and then lists[0] as
    // its rival.
    if (!options.hum.empty())
        return "--hum " + options.hum;
    return lists.empty() ? std::string() : lists.front().given();
}

}  // namespace

GivenStages givenStages(const OpenPlugin& plugin, const PluginOptions& options)
{
    GivenStages given;
    std::vector<SettingOption> lists;
    // The comma decides: --notch 50 stays among the values, --notch 50,100 is set aside as a
    // chain.
    for (const SettingOption& option : options.set)
        (option.option == "--notch" && option.text.find(',') != std::string::npos ? lists : given.values).push_back(option);
    const std::string chain = chainOption(lists, options);
    if (options.harmonicsGiven && options.hum.empty())
        throw Failure("--harmonics " + std::to_string(options.harmonics), "goes with --hum HZ (or --hum auto)");
    if (chain.empty()) {
        given.stages = stagesOf(plugin, options.stage);
        return given;
    }
    if (lists.size() + (options.hum.empty() ? 0 : 1) > 1)
        throw Failure(chain, "makes the stages, and so does " + (options.hum.empty() ? lists[1] : lists[0]).given() +
                                 "; give one list of notches");
    if (!options.stage.empty())
        throw Failure(chain, "makes the stages, one a notch; give the other values with --set, or each stage with "
                             "--stage notch=HZ");
    if (options.hum == "auto") {
        // humHarmonicsLooked counts the fundamental too, while findHum counts only harmonics above
        // it, hence one less. The single empty stage stands in until a file's hum is known.
        given.findHum = options.harmonicsGiven ? options.harmonics : humHarmonicsLooked - 1;
        given.stages.emplace_back();
        return given;
    }
    if (options.hum.empty()) {
        given.stages = notchChain(plugin.probe(), notchFrequencies(lists[0].text, chain), chain);
        return given;
    }
    const std::string hum = chain + (options.harmonicsGiven ? " --harmonics " + std::to_string(options.harmonics) : "");
    const std::vector<double> fundamental = notchFrequencies(options.hum, hum);
    if (fundamental.size() != 1)
        throw Failure(hum, "takes one frequency, the fundamental's (or auto)");
    given.stages = notchChain(plugin.probe(), humFrequencies(fundamental[0], options.harmonics), hum);
    return given;
}
