// A fragment put in place where PipeWire reads a user's configuration, and
// taken away again: $XDG_CONFIG_HOME/pipewire/pipewire.conf.d/ (or
// ~/.config/pipewire/pipewire.conf.d/), the file named after the fragment's
// name (pipewire_fragment.h). Only a file that the command wrote, which it
// knows by the marker on its first line, is ever replaced or removed.
#pragma once

#include <string>

#include "commands/pipewire_fragment.h"

// The folder, from the environment. Throws a Failure when neither
// XDG_CONFIG_HOME nor HOME names an absolute one.
std::string fragmentFolder();

// Writes text as the file of fragment in the folder, made when missing: whole
// or not at all (files/output_file.h), replacing only a file of the command's
// own. Tells where it went and how to restart PipeWire, and notes on stderr
// when none of the folders where PipeWire's LV2 host looks holds quillmere.lv2
// (PipeWire then starts without the fragment's device). Returns 0; throws a
// Failure naming the file when it is not the command's, or cannot be written.
int installFragment(const Fragment& fragment, const std::string& text);

// Removes the file of the fragment named name, when the command wrote it, and
// tells how to restart PipeWire; where there is none, says so. Returns 0;
// throws a Failure naming the file when it is not the command's, or cannot be
// removed.
int uninstallFragment(const std::string& name);

// Whether the file at path begins with the marker (false when it cannot be read).
bool writtenByCommand(const std::string& path);
