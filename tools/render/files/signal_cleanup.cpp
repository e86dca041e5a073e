#include "files/signal_cleanup.h"

#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <set>
#include <thread>

namespace {

std::mutex pendingLock;
std::set<std::string> pending;
mode_t creationMask = 022;

const int cleanupSignals[] = {SIGINT, SIGTERM, SIGHUP};

sigset_t cleanupSet()
{
    sigset_t set;
    sigemptyset(&set);
    for (int number : cleanupSignals)
        sigaddset(&set, number);
    return set;
}

// Waits for one of the signals, removes what is pending and ends the program
// by the signal itself, so that its parent sees how it ended. The lock stays
// held: no file is committed or created after this.
[[noreturn]] void cleanupThread()
{
    const sigset_t set = cleanupSet();
    int caught = SIGTERM;
    sigwait(&set, &caught);
    pendingLock.lock();
    for (const std::string& path : pending)
        unlink(path.c_str());
    signal(caught, SIG_DFL);
    pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
    raise(caught);
    _exit(128 + caught);
}

}  // namespace

void guardOutputsAgainstSignals()
{
    creationMask = umask(0);
    umask(creationMask);
    signal(SIGPIPE, SIG_IGN);
    signal(SIGXFSZ, SIG_IGN);
    const sigset_t set = cleanupSet();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);  // every thread made later inherits the mask
    std::thread(cleanupThread).detach();
}

void resetSignalsForChild(posix_spawnattr_t& attributes)
{
    sigset_t none, reset;
    sigemptyset(&none);
    sigemptyset(&reset);
    sigaddset(&reset, SIGPIPE);
    sigaddset(&reset, SIGXFSZ);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &reset);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
}

std::unique_lock<std::mutex> holdPendingFiles()
{
    return std::unique_lock<std::mutex>(pendingLock);
}

void addPendingFile(const std::string& path)
{
    pending.insert(path);
}

void dropPendingFile(const std::string& path)
{
    pending.erase(path);
}

mode_t newFileMode()
{
    return 0666 & ~creationMask;
}
