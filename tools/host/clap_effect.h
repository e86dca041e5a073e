// The CLAP format behind the effect interface: a .clap file (a bundle on macOS)
// opened as clap_module.h opens it, its first plug-in with the feature
// "audio-effect" as the effect, and each instance a ClapInstance taken through
// the lifecycle in clap_instance.h.
//
// A CLAP value is the plug-in's own plain value within the range get_info
// gives; the effect interface's normalised value is the position within that
// range. The plain values a user reads (Hz for a cutoff) are the plug-in's
// texts: they and their unit come from value_to_text, and a plain value goes
// back through text_to_value. A value set becomes a parameter value event at
// its offset in the next block; a flush hands values over outside a block; the
// state is the plug-in's.
#pragma once

#include "host/effect.h"

std::unique_ptr<Effect> openClapEffect(const std::string& path, std::string& error);
