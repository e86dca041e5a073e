#include "audio/containers.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <vector>

namespace {

// Names beside the one extension libsndfile gives each container: the ones
// users write.
struct Alias {
    const char* word;
    int major;
    int subtype;
};

constexpr Alias aliases[] = {
    {"aif", SF_FORMAT_AIFF, 0},  {"aifc", SF_FORMAT_AIFF, 0}, {"snd", SF_FORMAT_AU, 0},
    {"ogg", SF_FORMAT_OGG, 0},   {"opus", SF_FORMAT_OGG, SF_FORMAT_OPUS},
    {"mp3", SF_FORMAT_MPEG, SF_FORMAT_MPEG_LAYER_III},
};

// Containers that libsndfile lists but this tool cannot write: SD2 keeps its
// header in a resource fork, which needs a file name, not a stream.
constexpr int unwritable[] = {SF_FORMAT_SD2};

struct Known {
    std::string word;
    ContainerChoice choice;
};

bool writable(int major)
{
    if (std::find(std::begin(unwritable), std::end(unwritable), major) != std::end(unwritable))
        return false;
    int count = 0;
    sf_command(nullptr, SFC_GET_FORMAT_SUBTYPE_COUNT, &count, sizeof count);
    for (int i = 0; i < count; ++i) {
        SF_FORMAT_INFO subtype{};
        subtype.format = i;
        sf_command(nullptr, SFC_GET_FORMAT_SUBTYPE, &subtype, sizeof subtype);
        SF_INFO info{};
        info.samplerate = 48000;
        info.channels = 1;
        info.format = major | subtype.format;
        if (sf_format_check(&info))
            return true;
    }
    return false;
}

// Every name of a container the installed libsndfile writes, in its order (the
// first of several containers with one extension wins: "wav" is the Microsoft
// one), then the aliases.
std::vector<Known> knownContainers()
{
    std::vector<Known> known;
    auto add = [&](const std::string& word, ContainerChoice choice) {
        const bool taken = std::any_of(known.begin(), known.end(), [&](const Known& k) { return k.word == word; });
        if (!taken && writable(choice.major))
            known.push_back({word, choice});
    };
    int count = 0;
    sf_command(nullptr, SFC_GET_FORMAT_MAJOR_COUNT, &count, sizeof count);
    for (int i = 0; i < count; ++i) {
        SF_FORMAT_INFO major{};
        major.format = i;
        if (sf_command(nullptr, SFC_GET_FORMAT_MAJOR, &major, sizeof major) == 0 && major.extension != nullptr)
            add(major.extension, {major.format, major.format == SF_FORMAT_MPEG ? SF_FORMAT_MPEG_LAYER_III : 0});
    }
    for (const Alias& alias : aliases)
        add(alias.word, {alias.major, alias.subtype});
    return known;
}

const std::vector<Known>& containers()
{
    static const std::vector<Known> known = knownContainers();
    return known;
}

std::string lowerCase(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}


}  // namespace

ContainerChoice containerNamed(const std::string& word)
{
    const std::string wanted = lowerCase(word);
    for (const Known& known : containers()) {
        if (known.word == wanted)
            return known.choice;
    }
    return {};
}

ContainerChoice containerForPath(const std::string& path)
{
    const std::string extension = std::filesystem::path(path).extension().string();
    return extension.size() > 1 ? containerNamed(extension.substr(1)) : ContainerChoice{};
}

std::string containerNames()
{
    std::string names;
    for (const Known& known : containers())
        names += (names.empty() ? "" : ", ") + known.word;
    return names;
}

std::string containerName(int major)
{
    if (major == SF_FORMAT_WAVEX)
        return "WAV";  // with the extensible fmt chunk, which users need not be told of
    const std::string name = libsndfileName(major);
    return name.substr(0, name.find(' '));
}

std::string libsndfileName(int format)
{
    SF_FORMAT_INFO info{};
    info.format = format;
    if (sf_command(nullptr, SFC_GET_FORMAT_INFO, &info, sizeof info) != 0 || info.name == nullptr)
        return "unknown";
    return info.name;
}
