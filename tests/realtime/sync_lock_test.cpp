// The one lock between the audio thread and the state threads
// (realtime/sync_lock.h): an attempt reads the lock and claims it in one
// atomic step, so two attempts can never both get it.
//
// The interleaving that would let both in is forced, not waited for: the lock
// byte lies alone on a page that only reads, so the first write of an attempt
// faults, and the handler, standing for the other thread, takes the lock at
// that moment (or leaves it free) before the attempt goes on. An attempt that
// decided on an earlier read of the byte would then claim a lock that is held.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

#include "realtime/sync_lock.h"

namespace {

uint8_t* lockByte = nullptr;
long pageSize = 0;
bool otherSideTakesIt = false;
volatile sig_atomic_t faults = 0;

// A fault anywhere else is no part of the test: the default action, at once.
void onWrite(int signal, siginfo_t* info, void*)
{
    if (info->si_addr != lockByte) {
        ::signal(signal, SIG_DFL);
        return;
    }
    mprotect(lockByte, static_cast<size_t>(pageSize), PROT_READ | PROT_WRITE);
    if (otherSideTakesIt)
        *lockByte = 1;
    faults = faults + 1;
}

class RealtimeSyncLock : public ::testing::Test {
protected:
    void SetUp() override
    {
        pageSize = sysconf(_SC_PAGESIZE);
        void* page = mmap(nullptr, static_cast<size_t>(pageSize), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS,
                          -1, 0);
        ASSERT_NE(page, MAP_FAILED);
        lockByte = static_cast<uint8_t*>(page);
        struct sigaction action {};
        action.sa_sigaction = onWrite;
        action.sa_flags = SA_SIGINFO;
        sigemptyset(&action.sa_mask);
        ASSERT_EQ(sigaction(SIGSEGV, &action, &previous), 0);
    }

    void TearDown() override
    {
        sigaction(SIGSEGV, &previous, nullptr);
        munmap(lockByte, static_cast<size_t>(pageSize));
    }

    // The byte free, read-only until the attempt's first write.
    void armed(bool otherTakesIt)
    {
        *lockByte = 0;
        otherSideTakesIt = otherTakesIt;
        faults = 0;
        ASSERT_EQ(mprotect(lockByte, static_cast<size_t>(pageSize), PROT_READ), 0);
    }

    struct sigaction previous {};
};

TEST_F(RealtimeSyncLock, AnAttemptGetsAFreeLockAndNotOneTakenAsItWrites)
{
    const struct {
        const char* name;
        bool otherTakesIt;
        bool gets;
    } cases[] = {
        {"no one else tries", false, true},
        {"the other side takes it at the attempt's first write", true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        armed(c.otherTakesIt);
        EXPECT_EQ(syncLockTry(*lockByte), c.gets);
        EXPECT_EQ(faults, 1) << "the attempt writes the lock once it has read it";
        EXPECT_EQ(*lockByte, 1) << "held, by one side";
    }
}

TEST_F(RealtimeSyncLock, AReleaseFreesItForTheNextAttempt)
{
    armed(false);
    ASSERT_TRUE(syncLockTry(*lockByte));
    EXPECT_FALSE(syncLockTry(*lockByte)) << "held";
    syncLockRelease(*lockByte);
    EXPECT_EQ(*lockByte, 0);
    EXPECT_TRUE(syncLockTry(*lockByte));
}

}  // namespace
