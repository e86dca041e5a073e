/*
 * Runs the embedded plot script in a python3 child process, once to ask which formats matplotlib
 * writes and once to draw the table. Both public functions go through runScript, which spawns the
 * child on two pipes, drains them to their ends, then reaps it and returns its status and text. A
 * failed start and the status kept for a missing matplotlib throw inside runScript; the callers
 * word the other non-zero statuses, with the last line of stderr as the reason. They share
 * formatOf, so the format checked is the format drawn.
 */
#include "measure/plot.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <sstream>
#include <vector>

#include "files/output_file.h"
#include "files/signal_cleanup.h"
#include "messages/failure.h"
#include "plot_script.h"

extern char** environ;

namespace {

// runScript reads this exit status as a missing matplotlib whichever mode the script ran in, so
// the script must end with it for nothing else.
constexpr int matplotlibMissing = 3;

// The python3 that Debian's python3-matplotlib is installed for, else the first
// on the PATH.
const char* python()
{
    // The bare name is looked up on the PATH by posix_spawnp; a name with a slash is run as it
    // stands.
    return access("/usr/bin/python3", X_OK) == 0 ? "/usr/bin/python3" : "python3";
}

struct ScriptRun {
    int status = 0;  // the exit status, or 128 + the signal that ended it
    std::string out;
    std::string err;
};

// Reads both pipes to their ends, whichever the script writes first.
void drain(int out, int err, ScriptRun& run)
{
    // Both pipes are polled together because a child blocked on a full stderr pipe would never
    // close stdout, and reading one to its end first would then hang.
    pollfd pipes[] = {{out, POLLIN, 0}, {err, POLLIN, 0}};
    std::string* texts[] = {&run.out, &run.err};
    for (int open = 2; open > 0;) {
        if (poll(pipes, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        for (int i = 0; i < 2; ++i) {
            // A hang-up without data also sets revents; the read then returns 0 and ends that
            // pipe.
            if (pipes[i].fd < 0 || pipes[i].revents == 0)
                continue;
            char buffer[4096];
            const ssize_t n = read(pipes[i].fd, buffer, sizeof buffer);
            if (n > 0) {
                texts[i]->append(buffer, static_cast<size_t>(n));
            } else if (n == 0 || errno != EINTR) {
                close(pipes[i].fd);
                // poll skips an entry with a negative descriptor. The read ends are closed here,
                // so runScript does not close them after draining.
                pipes[i].fd = -1;
                --open;
            }
        }
    }
}

// Runs the plot script with args, its output and errors read back.
ScriptRun runScript(const std::vector<std::string>& args, const std::string& subject)
{
    // The pointers are borrowed from args and plotScript, which outlive the spawn; the closing
    // null ends the list.
    std::vector<const char*> argv{python(), "-c", plotScript};
    for (const std::string& arg : args)
        argv.push_back(arg.c_str());
    argv.push_back(nullptr);
    int out[2], err[2];
    // With O_CLOEXEC the child keeps only the copies made by adddup2, which do not carry the flag,
    // and no other program started meanwhile holds a pipe open.
    if (pipe2(out, O_CLOEXEC) != 0)
        throw Failure(subject, "cannot run python3 to draw it: " + systemReason(errno));
    if (pipe2(err, O_CLOEXEC) != 0) {
        const int reason = errno;
        close(out[0]);
        close(out[1]);
        throw Failure(subject, "cannot run python3 to draw it: " + systemReason(reason));
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    resetSignalsForChild(attributes);
    pid_t child = 0;
    const int spawned =
        posix_spawnp(&child, argv[0], &actions, &attributes, const_cast<char* const*>(argv.data()), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    // The parent's write ends must go before draining: while one is open, read never reports the
    // end.
    close(out[1]);
    close(err[1]);
    ScriptRun run;
    if (spawned != 0) {
        close(out[0]);
        close(err[0]);
        throw Failure(subject, "cannot run python3 to draw it: " + systemReason(spawned));
    }
    drain(out[0], err[0], run);
    int status = 0;
    // Reaped only after the drain, since a child still writing to a full pipe would never exit.
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    // A child ended by signal 9 gives 137, which drawPlot turns back into 9.
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    if (run.status == matplotlibMissing)
        throw Failure(subject, "drawing it needs matplotlib (Debian: python3-matplotlib)");
    return run;
}

std::string formatOf(const std::string& plot)
{
    // "curve.PDF" gives "pdf" and "curve" gives "png". Only A to Z are lowered, whatever the
    // locale.
    std::string extension = std::filesystem::path(plot).extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : static_cast<char>(c); });
    return extension.empty() ? "png" : extension.substr(1);
}

// The last line the script wrote on stderr: its one-line reason.
std::string lastLine(const std::string& text)
{
    std::istringstream lines(text);
    std::string last;
    for (std::string line; std::getline(lines, line);) {
        if (!line.empty())
            last = line;
    }
    return last;
}

}  // namespace

void checkPlotFormat(const std::string& plot)
{
    const ScriptRun run = runScript({"formats"}, plot);
    if (run.status != 0)
        throw Failure(plot, "python3 cannot draw it" + (run.err.empty() ? std::string() : ": " + lastLine(run.err)));
    std::istringstream words(run.out);
    std::vector<std::string> formats;
    for (std::string word; words >> word;)
        formats.push_back(word);
    const std::string format = formatOf(plot);
    if (std::find(formats.begin(), formats.end(), format) == formats.end()) {
        std::string list;
        for (const std::string& f : formats)
            list += (list.empty() ? "" : ", ") + f;
        throw Failure(plot, "matplotlib writes no '" + format + "' files; give the plot one of these extensions: " + list);
    }
}

void drawPlot(const std::string& table, OutputFile& plot, const std::string& title)
{
    // The format is passed by itself, from the destination's name, because the script is handed
    // the temporary path.
    const ScriptRun run = runScript({"draw", table, plot.temporaryPath(), formatOf(plot.destination()), title},
                                    plot.destination());
    // Signals are told apart first, as the general test below would take them too.
    if (run.status > 128)
        throw Failure(plot.destination(), "python3 ended on signal " + std::to_string(run.status - 128) + " drawing it");
    if (run.status != 0)
        throw Failure(plot.destination(), "matplotlib could not draw it" +
                                              (run.err.empty() ? std::string() : ": " + lastLine(run.err)));
}
