#include "tool_run.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <linux/capability.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace {

// A file that cannot be opened gives an empty string, not an error.
std::string contentOf(const std::string& path)
{
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// As root, the two capabilities that let it past file permissions, dropped from
// the bounding set so that the program run next does not get them back.
bool dropDacOverride()
{
    if (geteuid() != 0)
        return true;
    return prctl(PR_CAPBSET_DROP, CAP_DAC_OVERRIDE, 0, 0, 0) == 0 &&
           prctl(PR_CAPBSET_DROP, CAP_DAC_READ_SEARCH, 0, 0, 0) == 0;
}

}  // namespace

bool permissionsCanBeEnforced()
{
    if (geteuid() != 0)
        return true;
    // A process cannot put a capability back into its bounding set, so the attempt is made in a
    // child and its exit code carries the answer.
    const pid_t child = fork();
    if (child == 0)
        _exit(dropDacOverride() ? 0 : 1);
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

namespace {

// Writes the file at path into fd from a thread of its own, and closes fd. A
// tool that ends before reading it all (a refusal) closes the pipe under the
// write: with SIGPIPE blocked in this thread the write fails with EPIPE and the
// feed stops, where the signal would end the whole test program.
std::thread feedFrom(const std::string& path, int fd)
{
    return std::thread([path, fd] {
        sigset_t pipeSignal;
        sigemptyset(&pipeSignal);
        sigaddset(&pipeSignal, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &pipeSignal, nullptr);
        const std::string bytes = contentOf(path);
        for (size_t done = 0; done < bytes.size();) {
            const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
            if (n <= 0)
                break;
            done += static_cast<size_t>(n);
        }
        close(fd);
    });
}

// Puts a pipe's read end at fd in the child, for the program it runs (where
// the end is fd already, dup2 would leave it closed on exec).
void readEndAt(int end, int fd)
{
    if (end == fd)
        fcntl(fd, F_SETFD, 0);
    else
        dup2(end, fd);
}

std::string drain(int fd)
{
    std::string bytes;
    char chunk[65536];
    // read returns 0 only once every write end is closed, so the caller must close its own copy
    // first.
    for (ssize_t n; (n = read(fd, chunk, sizeof chunk)) > 0;)
        bytes.append(chunk, static_cast<size_t>(n));
    close(fd);
    return bytes;
}

}  // namespace

ToolRun runTool(const std::vector<std::string>& args, const std::string& dir, const RunLimits& limits)
{
    // Names of each run's own: a test may run the tool again while one runs.
    static std::atomic<int> runs{0};
    const std::string count = std::to_string(runs++);
    const std::string outPath = dir + "/.tool-stdout." + count, errPath = dir + "/.tool-stderr." + count;
    int inPipe[2] = {-1, -1}, fd3Pipe[2] = {-1, -1}, outPipe[2] = {-1, -1};
    if ((!limits.stdinFrom.empty() && pipe2(inPipe, O_CLOEXEC) != 0) ||
        (!limits.fd3From.empty() && pipe2(fd3Pipe, O_CLOEXEC) != 0) ||
        (limits.stdoutPipe && pipe2(outPipe, O_CLOEXEC) != 0))
        throw std::runtime_error("no pipe");
    int terminal = -1;  // the pseudo-terminal's master side, kept open while the tool runs
    std::string terminalName;
    if (limits.stdinTerminal || limits.stderrTerminal) {
        terminal = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (terminal < 0 || grantpt(terminal) != 0 || unlockpt(terminal) != 0)
            throw std::runtime_error("no pseudo-terminal");
        terminalName = ptsname(terminal);
    }
    const pid_t child = fork();
    if (child == 0) {
        const int out = limits.stdoutPipe ? outPipe[1] : open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(out, STDOUT_FILENO);
        dup2(err, STDERR_FILENO);
        if (inPipe[0] >= 0)
            readEndAt(inPipe[0], STDIN_FILENO);
        if (!limits.stdinFile.empty()) {
            const int in = open((dir + "/" + limits.stdinFile).c_str(), O_RDONLY);
            if (in < 0 || dup2(in, STDIN_FILENO) < 0)
                _exit(126);
        }
        if (!terminalName.empty()) {
            const int side = open(terminalName.c_str(), O_RDWR | O_NOCTTY);
            if (side < 0 || (limits.stdinTerminal && dup2(side, STDIN_FILENO) < 0) ||
                (limits.stderrTerminal && dup2(side, STDERR_FILENO) < 0))
                _exit(126);
        }
        if (fd3Pipe[0] >= 0)
            readEndAt(fd3Pipe[0], 3);
        if (chdir(dir.c_str()) != 0)
            _exit(126);
        if (limits.fileSizeLimit >= 0) {
            const rlimit limit{static_cast<rlim_t>(limits.fileSizeLimit), static_cast<rlim_t>(limits.fileSizeLimit)};
            setrlimit(RLIMIT_FSIZE, &limit);
            // A coverage build's profile could not be written whole under the
            // limit either, and a cut one spoils the merge of all the others.
            setenv("LLVM_PROFILE_FILE", "/dev/null", 1);
        }
        if (limits.umask >= 0)
            umask(static_cast<mode_t>(limits.umask));
        for (const auto& [name, value] : limits.environment)
            setenv(name.c_str(), value.c_str(), 1);
        if (limits.withoutDacOverride && !dropDacOverride())
            _exit(125);
        std::vector<char*> argv{const_cast<char*>(QM_RENDER_TOOL)};
        for (const std::string& arg : args)
            argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    std::thread feeder, fd3Feeder;
    if (inPipe[0] >= 0) {
        close(inPipe[0]);
        feeder = feedFrom(dir + "/" + limits.stdinFrom, inPipe[1]);
    }
    if (fd3Pipe[0] >= 0) {
        close(fd3Pipe[0]);
        fd3Feeder = feedFrom(dir + "/" + limits.fd3From, fd3Pipe[1]);
    }
    // What the tool draws on its terminal, read as it comes, so that it never
    // waits for room; the read ends once every end of the terminal's other side
    // is closed (the tool has ended).
    std::string drawn;
    std::thread drawReader;
    if (limits.stderrTerminal)
        drawReader = std::thread([&] {
            char chunk[4096];
            for (ssize_t n; (n = read(terminal, chunk, sizeof chunk)) > 0;)
                drawn.append(chunk, static_cast<size_t>(n));
        });
    if (limits.meanwhile)
        limits.meanwhile(child);
    std::string piped;
    if (outPipe[0] >= 0) {
        close(outPipe[1]);
        piped = drain(outPipe[0]);
    }
    int status = 0;
    if (limits.killAfterSeconds > 0) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(limits.killAfterSeconds);
        while (waitpid(child, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > deadline) {
                kill(child, SIGKILL);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    rusage usage{};
    wait4(child, &status, 0, &usage);
    if (drawReader.joinable())
        drawReader.join();
    if (terminal >= 0)
        close(terminal);
    for (std::thread* t : {&feeder, &fd3Feeder}) {
        if (t->joinable())
            t->join();
    }
    ToolRun run;
    run.peakKilobytes = usage.ru_maxrss;
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    run.out = limits.stdoutPipe ? piped : contentOf(outPath);
    run.err = limits.stderrTerminal ? drawn : contentOf(errPath);
    unlink(outPath.c_str());
    unlink(errPath.c_str());
    return run;
}

void writeAudio(const std::string& path, int format, int rate, int channels, const std::vector<float>& samples,
                bool peakChunk)
{
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = format;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (file == nullptr)
        throw std::runtime_error(path + ": " + sf_strerror(nullptr));
    // Must come before the first write, when the header is laid out.
    sf_command(file, SFC_SET_ADD_PEAK_CHUNK, nullptr, peakChunk ? SF_TRUE : SF_FALSE);
    // Counts frames, not samples: 6 samples in 2 channels are 3 frames.
    sf_writef_float(file, samples.data(), static_cast<sf_count_t>(samples.size() / static_cast<size_t>(channels)));
    sf_close(file);
}

Audio readAudio(const std::string& path)
{
    Audio audio;
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &audio.info);
    if (file == nullptr)
        throw std::runtime_error(path + ": " + sf_strerror(nullptr));
    audio.samples.resize(static_cast<size_t>(audio.info.frames * audio.info.channels));
    sf_readf_float(file, audio.samples.data(), audio.info.frames);
    sf_close(file);
    return audio;
}

bool hasPeakChunk(const std::string& path)
{
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (file == nullptr)
        return false;
    std::vector<double> peaks(static_cast<size_t>(info.channels));
    // Asks for the peaks stored in the header without scanning the samples, so it fails when there
    // are none. The buffer needs one double per channel, 16 bytes for stereo.
    const bool has = sf_command(file, SFC_GET_MAX_ALL_CHANNELS, peaks.data(),
                                static_cast<int>(peaks.size() * sizeof(double))) == SF_TRUE;
    sf_close(file);
    return has;
}
