#include "files/file_identity.h"

#include <sys/stat.h>

#include <filesystem>

#include "messages/failure.h"

namespace fs = std::filesystem;

namespace {

std::string canonicalPath(const std::string& path)
{
    std::error_code error;
    const fs::path resolved = fs::weakly_canonical(fs::absolute(path, error), error);
    return error ? path : resolved.string();
}

bool replacesAny(const std::string& output, const std::vector<std::string>& inputs)
{
    struct stat out;
    if (stat(output.c_str(), &out) != 0)
        return false;
    for (const std::string& input : inputs) {
        struct stat in;
        if (stat(input.c_str(), &in) == 0 && in.st_dev == out.st_dev && in.st_ino == out.st_ino)
            return true;
    }
    return false;
}

}  // namespace

void refuseReplacing(const std::string& output, const std::vector<std::string>& reads,
                     const std::vector<OtherOutput>& others)
{
    if (replacesAny(output, reads))
        throw Failure(output, "is an input, and would be lost; write the output elsewhere");
    const std::string place = canonicalPath(output);
    for (const OtherOutput& other : others) {
        if (canonicalPath(other.path) == place)
            throw Failure(output, other.clash);
    }
}
