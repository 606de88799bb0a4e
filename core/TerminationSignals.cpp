/*
 * Turns SIGINT and SIGTERM into bytes on a nonblocking socket pair whose read end the main loop
 * watches, and counts SIGINTs so that the third one ends the process at once. Safe sections raise
 * a shared counter: while it is above zero a forced end is only marked pending, and the last
 * section to close carries it out.
 */
#include "TerminationSignals.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// A signal handler can reach nothing but process-wide state: the pipe to the
// main loop, the number of SIGINTs, and whether a file is being replaced.
int GPipe[2] = {-1, -1};
std::atomic<int> GInterrupts{0};
std::atomic<int> GSafeSections{0};
std::atomic<bool> GForcePending{false};
TTerminationSignals* GActive = nullptr;

constexpr int ForcedExitCode = 130;  // as a shell reports a process ended by SIGINT
constexpr int InterruptsToForce = 3;

extern "C" void OnTerminationSignal(int Signal)
{
    const int SavedErrno = errno;
    // fetch_add returns the old count, so the third SIGINT is the first to reach
    // InterruptsToForce; SIGTERM never forces the end.
    if (Signal == SIGINT && GInterrupts.fetch_add(1) + 1 >= InterruptsToForce) {
        GForcePending = true;
        // While a section is open the end waits, and the signal still writes its byte below.
        if (GSafeSections.load() == 0)
            ::_exit(ForcedExitCode);
    }
    const char Byte = 1;
    if (GPipe[1] >= 0) {
        [[maybe_unused]] const ssize_t N = ::write(GPipe[1], &Byte, 1);
    }
    errno = SavedErrno;
}

}  // namespace

TTerminationSignals::TTerminationSignals(bool UntilExit) : FUntilExit(UntilExit)
{
    // Nonblocking ends keep the handler's write from blocking and let Drain stop once the pair is
    // empty; if the pair cannot be made, no handler is installed and Catching reports false.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, GPipe) != 0) {
        GPipe[0] = GPipe[1] = -1;
        return;
    }
    GInterrupts = 0;
    struct sigaction Action {};
    Action.sa_handler = OnTerminationSignal;
    sigemptyset(&Action.sa_mask);
    // SA_RESTART resumes interrupted system calls instead of failing them with EINTR.
    Action.sa_flags = SA_RESTART;
    ::sigaction(SIGINT, &Action, nullptr);
    ::sigaction(SIGTERM, &Action, nullptr);
    GActive = this;
}

TTerminationSignals* TTerminationSignals::Active() { return GActive; }

TTerminationSignals::~TTerminationSignals()
{
    if (GActive == this)
        GActive = nullptr;
    ::signal(SIGINT, FUntilExit ? SIG_IGN : SIG_DFL);
    ::signal(SIGTERM, FUntilExit ? SIG_IGN : SIG_DFL);
    for (int& End : GPipe) {
        if (End >= 0)
            ::close(End);
        End = -1;
    }
}

bool TTerminationSignals::Catching() const { return GPipe[0] >= 0; }

int TTerminationSignals::ReadHandle() const { return GPipe[0]; }

int TTerminationSignals::Drain()
{
    int Count = 0;
    char Bytes[64];
    for (ssize_t N; GPipe[0] >= 0 && (N = ::read(GPipe[0], Bytes, sizeof Bytes)) > 0;)
        Count += static_cast<int>(N);
    return Count;
}

TSignalSafeSection::TSignalSafeSection() { GSafeSections.fetch_add(1); }

TSignalSafeSection::~TSignalSafeSection()
{
    // fetch_sub returns the old value, so 1 means this was the last open section.
    if (GSafeSections.fetch_sub(1) == 1 && GForcePending.load())
        ::_exit(ForcedExitCode);
}
