// The stages the command line asks for: those of --stage, or the chain of
// narrow notches that a list (--notch 50,100,150) or hum (--hum 50 --harmonics
// 2) makes, one stage a notch; and the options that give every stage values.
#pragma once

#include <optional>
#include <vector>

#include "commands/options.h"
#include "plugin/open_plugin.h"

struct GivenStages {
    std::vector<SettingOption> values;  // the --set options, and --notch of one frequency
    std::vector<std::vector<Assignment>> stages;  // each stage's own values; one stage of none when not given
    // --hum auto: each file's stages are the notches its hum asks for, up to
    // this many harmonics above the fundamental (all it finds without --harmonics).
    std::optional<int> findHum;
};

// Throws a Failure naming the option when a chain is asked for beside --stage
// or twice, or --harmonics without --hum.
GivenStages givenStages(const OpenPlugin& plugin, const PluginOptions& options);
