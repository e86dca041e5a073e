// The containers an output can be written in, as the user names them: by the
// extension of its name or a --type word, from those the installed libsndfile
// writes, with the names users write beside libsndfile's own.
#pragma once

#include <sndfile.h>

#include <string>

// A container as the user names it: an extension or a --type word.
struct ContainerChoice {
    int major = 0;    // libsndfile's major format; 0 for none
    int subtype = 0;  // the coding the name implies (Opus for .opus), 0 for none
};

// The container a file name's extension names, or a --type word names ("wav",
// "flac", "opus"; any case). major is 0 when the installed libsndfile writes
// no such container.
ContainerChoice containerNamed(const std::string& word);
ContainerChoice containerForPath(const std::string& path);
// Every name containerNamed takes, for messages: "wav, aiff, aif, ...".
std::string containerNames();
// "WAV", "FLAC", "OGG": libsndfile's short name of a major format.
std::string containerName(int major);
// libsndfile's name of a format, a container's or a coding's: "WAV (Microsoft)",
// "Signed 16 bit PCM"; "unknown" for one it does not know.
std::string libsndfileName(int format);
