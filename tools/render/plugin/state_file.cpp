/*
 * Reads a saved plug-in state into memory and restores it into an instance. The restore is checked
 * by saving the state back and comparing the bytes; a difference is reported to the user as a line
 * of text, while a refusal throws.
 */
#include "plugin/state_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "messages/failure.h"
#include "plugin/settings_text.h"

namespace {

// The descriptor closed on every way out.
struct OpenFile {
    int fd;
    ~OpenFile() { close(fd); }
};

}  // namespace

std::vector<unsigned char> readStateFile(const std::string& path)
{
    const OpenFile file{open(path.c_str(), O_RDONLY | O_CLOEXEC)};
    if (file.fd < 0)
        throw Failure(path, "cannot open: " + systemReason(errno));
    std::vector<unsigned char> bytes;
    unsigned char chunk[65536];
    for (;;) {
        const ssize_t n = read(file.fd, chunk, sizeof chunk);
        // A signal came before any byte was read, so nothing is lost by trying again.
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            throw Failure(path, "cannot read: " + systemReason(errno));
        if (n == 0)
            return bytes;
        bytes.insert(bytes.end(), chunk, chunk + n);
        // Checked after each chunk, so that endless input stops at most one chunk past the limit.
        if (bytes.size() > stateFileLimit)
            throw Failure(path, "too large to be a plug-in state (more than " + std::to_string(stateFileLimit) +
                                    " bytes)");
    }
}

std::string restoreState(EffectInstance& instance, const std::string& path, const std::vector<unsigned char>& state)
{
    std::string error;
    if (!instance.loadState(state, error))
        throw Failure(path, error + " (" + std::to_string(state.size()) + (state.size() == 1 ? " byte)" : " bytes)"));
    std::vector<unsigned char> held;
    // An instance that cannot save its state gives nothing to compare, and this counts as nothing
    // to tell.
    if (!instance.saveState(held, error) || held == state)
        return {};
    std::vector<Assignment> values;
    for (const EffectParameter& p : instance.parameters()) {
        // Read from the instance after loading, so the line shows what it really holds.
        const double normalized = instance.value(p.id);
        values.push_back({p.id, p.title, p.unit, instance.plainOf(p.id, normalized), normalized, path});
    }
    return path + ": the plug-in did not take the values as stored; it holds " + describe(values);
}
