/*
 * Keeps one trace log for the whole process, with all its state in a single mutex-guarded record,
 * and appends each record by reopening the file in append mode. LogStart turns the log on only for
 * an existing file. It either truncates at once or, when deferred, queues records in memory until
 * LogSettle decides. That decision is between owning the file (truncate, header, system report,
 * then the queue) and appending to the running player's file. LogShutdown flushes any queue, lets
 * LeakGuard report the allocation difference since the start, and writes the closing line only
 * when this process truncated the file. The allocation counters are lock-free atomics fed from
 * outside.
 */
#include "MultiLog.h"

#include "Paths.h"
#include "ResultCodes.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <mutex>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/time.h>
#include <sys/utsname.h>
#include <thread>
#include <utility>
#include <vector>
#include <unistd.h>
#if defined(__x86_64__) || defined(__i386__)
#include <x86intrin.h>
#endif

namespace {

// Records held before a deferred start is settled; a start that hangs
// before settling cannot grow without bound.
constexpr size_t MaxHeldRecords = 4096;

// The *Locked helpers expect the caller to hold Lock already, since a std::mutex cannot be taken
// twice by the same thread.
struct TLogState {
    std::mutex Lock;
    std::string Path;
    bool Enabled = false;
    // Set by LeakGuard(true) and cleared by LeakGuard(false); only an armed guard writes a leak
    // report.
    bool GuardArmed = false;
    // Deferred start not settled yet: records go to Held.
    bool Holding = false;
    // This process truncated the file and writes its closing line.
    bool OwnsFile = false;
    std::vector<std::string> Held;
    // Allocation totals taken when the guard was armed; the leak report prints the difference from
    // them.
    TAllocationTotals Baseline;
};

TLogState& State()
{
    // Leaked on purpose: the log must outlive every other static object.
    static auto* S = new TLogState;
    return *S;
}

std::atomic<int64_t> GAllocCount{0};
std::atomic<int64_t> GAllocBytes{0};

std::string Format(const char* Fmt, auto... Args)
{
    // Output longer than 511 characters is cut at the buffer's end, and an encoding error from
    // snprintf gives an empty string.
    char Buffer[512];
    const int N = std::snprintf(Buffer, sizeof Buffer, Fmt, Args...);
    return std::string(Buffer, N < 0 ? 0 : std::min<size_t>(static_cast<size_t>(N), sizeof Buffer - 1));
}

std::string RecordPrefix()
{
    // The stamp is the local date-time times 1e8, rounded, so one unit is 0.864 ms and 45000.5
    // days becomes 4500050000000 before the hex conversion; pid and thread id are padded to eight
    // hex digits.
    const auto Stamp = static_cast<long long>(std::llround(NowAsDateTime() * 1e8));
    return Format("%.8x:%.8x:%llx:", static_cast<unsigned>(::getpid()),
                  static_cast<unsigned>(::syscall(SYS_gettid)), Stamp);
}

void AppendLocked(TLogState& S, const std::string& Text)
{
    // The file is opened and closed for every write, so nothing stays open between records; if it
    // cannot be opened the text is dropped without notice.
    FILE* File = std::fopen(S.Path.c_str(), "ab");
    if (!File)
        return;
    std::fwrite(Text.data(), 1, Text.size(), File);
    std::fclose(File);
}

// Appends one record; the caller holds the lock.
void WriteRecordLocked(TLogState& S, std::string_view Message)
{
    // A disabled log drops the record before any prefix is built.
    if (!S.Enabled)
        return;
    const std::string Prefix = RecordPrefix();
    std::string Text;
    Text.reserve(Prefix.size() + Message.size() + 2);
    Text += Prefix;
    // Every line of a multi-line message carries the prefix.
    for (size_t I = 0; I < Message.size(); ++I) {
        Text += Message[I];
        // A new prefix follows only a CR LF pair; a lone LF is copied without one. For example,
        // "a\r\nb" becomes prefix, a, CR LF, prefix, b, CR LF.
        if (Message[I] == '\n' && I > 0 && Message[I - 1] == '\r')
            Text += Prefix;
    }
    Text += "\r\n";
    if (S.Holding) {
        // Once MaxHeldRecords are queued, further records are discarded until the start settles.
        if (S.Held.size() < MaxHeldRecords)
            S.Held.push_back(std::move(Text));
        return;
    }
    AppendLocked(S, Text);
}

void AppendHeldLocked(TLogState& S)
{
    // The held records are joined so that they land in one append; clearing Holding sends every
    // later record straight to the file.
    std::string All;
    for (const std::string& Record : S.Held)
        All += Record;
    S.Held.clear();
    S.Holding = false;
    if (!All.empty())
        AppendLocked(S, All);
}

int MeasureCpuMHz()
{
#if defined(__x86_64__) || defined(__i386__)
    const int OldPriority = ::getpriority(PRIO_PROCESS, 0);
    ::setpriority(PRIO_PROCESS, 0, -20);  // may be refused; the figure is then a little rougher
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const uint64_t Start = __rdtsc();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const uint64_t End = __rdtsc();
    ::setpriority(PRIO_PROCESS, 0, OldPriority);
    // Time-stamp counter ticks over 20 ms divided by 20000 give ticks per microsecond, that is
    // MHz: 60,000,000 ticks give 3000. On other processors the report shows 0 MHz.
    return static_cast<int>((End - Start) / 20000);
#else
    return 0;
#endif
}

void WriteSystemReportLocked(TLogState& S)
{
    WriteRecordLocked(S, "+SysInfo");
    WriteRecordLocked(S, Format(" CPU x%d, %d MHz", static_cast<int>(::sysconf(_SC_NPROCESSORS_ONLN)), MeasureCpuMHz()));
    // Pages times page size, in MiB: 4,194,304 pages of 4096 bytes give 16384 Mb.
    const long long Ram = static_cast<long long>(::sysconf(_SC_PHYS_PAGES)) * ::sysconf(_SC_PAGESIZE) / (1024 * 1024);
    WriteRecordLocked(S, " RAM " + std::to_string(Ram) + " Mb");
    struct utsname Name {};
    if (::uname(&Name) == 0)
        WriteRecordLocked(S, std::string(" ") + Name.sysname + " " + Name.release + " (" + Name.version + ") " + Name.machine);
    WriteRecordLocked(S, " ProgramDir=" + ProgramFolder());
    WriteRecordLocked(S, "-SysInfo");
}

// Empties the file for this run and writes its opening records; the
// caller holds the lock. False when the file cannot be emptied.
bool OpenRunLocked(TLogState& S)
{
    // Emptied in place, never created: a file removed meanwhile stays gone.
    FILE* File = std::fopen(S.Path.c_str(), "r+b");
    if (!File)
        return false;
    const bool Emptied = ::ftruncate(::fileno(File), 0) == 0;
    std::fclose(File);
    if (!Emptied)
        return false;
    S.OwnsFile = true;
    // Holding is cleared before the header so that the header and the system report reach the file
    // instead of Held, and the records held earlier follow them.
    const bool WasHolding = std::exchange(S.Holding, false);
    WriteRecordLocked(S, " |================" + S.Path + "================| ");
    WriteSystemReportLocked(S);
    if (WasHolding)
        AppendHeldLocked(S);
    return true;
}

}  // namespace

double NowAsDateTime()
{
    struct timeval Now {};
    ::gettimeofday(&Now, nullptr);
    struct tm Local {};
    const time_t Seconds = Now.tv_sec;
    ::localtime_r(&Seconds, &Local);
    // tm_gmtoff shifts UTC seconds to local wall-clock seconds; 25569 counts 1970-01-01 in days
    // from the 1899-12-30 base, so local midnight starting 1970-01-02 gives 25570.0.
    const double LocalSeconds = static_cast<double>(Now.tv_sec + Local.tm_gmtoff) + Now.tv_usec / 1e6;
    constexpr double UnixEpochAsDateTime = 25569.0;
    return UnixEpochAsDateTime + LocalSeconds / 86400.0;
}

std::string DefaultLogPath()
{
    const std::string Exe = ExecutablePath();
    const size_t Slash = Exe.find_last_of('/');
    const std::string Name = Slash == std::string::npos ? Exe : Exe.substr(Slash + 1);
    // For example, "/usr/bin/valmora" with TMPDIR unset gives "/tmp/valmora.log".
    return TempFolder() + ChangeFileExt(Name.empty() ? std::string("valmora") : Name, ".log");
}

void LogStart(const std::string& Path, TLogOpening Opening)
{
    TLogState& S = State();
    {
        std::lock_guard Guard(S.Lock);
        // A second start throws away all state of the first, held records included, even before
        // checking the new file.
        S.Path = Path;
        S.Enabled = false;
        S.GuardArmed = false;
        S.Holding = false;
        S.OwnsFile = false;
        S.Held.clear();
        // Only an existing file turns the log on.
        FILE* File = std::fopen(Path.c_str(), "r+b");
        if (!File)
            return;
        std::fclose(File);
        // Set before OpenRunLocked because WriteRecordLocked drops everything while the log is
        // off.
        S.Enabled = true;
        if (Opening == TLogOpening::Deferred)
            S.Holding = true;
        else if (!OpenRunLocked(S))
            S.Enabled = false;
    }
    // Outside the lock scope because LeakGuard takes the lock itself. It is reached even when
    // truncation failed and the log stayed off; only a missing file returns before it.
    LeakGuard(true);
}

void LogSettle(bool OwnRun)
{
    TLogState& S = State();
    std::lock_guard Guard(S.Lock);
    // After a Truncate start or a second call Holding is already false, so nothing happens.
    if (!S.Enabled || !S.Holding)
        return;
    if (OwnRun) {
        // When truncation fails, the held records are thrown away and the log turns off rather
        // than appending to a file not emptied for this run.
        if (!OpenRunLocked(S)) {
            S.Held.clear();
            S.Holding = false;
            S.Enabled = false;
        }
        return;
    }
    AppendHeldLocked(S);
}

void LogShutdown()
{
    TLogState& S = State();
    if (!LogEnabled())
        return;
    {
        // What a start that never settled wrote joins the file as a guest's.
        std::lock_guard Guard(S.Lock);
        if (S.Holding)
            AppendHeldLocked(S);
    }
    // Called between the two lock scopes because it locks by itself; Enabled is still true here,
    // so its report reaches the file.
    LeakGuard(false);
    std::lock_guard Guard(S.Lock);
    if (S.OwnsFile)
        WriteRecordLocked(S, std::string(45, '='));
    S.Enabled = false;
    S.OwnsFile = false;
}

bool LogEnabled()
{
    TLogState& S = State();
    std::lock_guard Guard(S.Lock);
    return S.Enabled;
}

const std::string& LogPath()
{
    return State().Path;
}

void LogWrite(std::string_view Message)
{
    try {
        TLogState& S = State();
        std::lock_guard Guard(S.Lock);
        WriteRecordLocked(S, Message);
    } catch (...) {
        // The log never fails its caller.
    }
}

std::string ResultName(int32_t Code)
{
    switch (Code) {
    case S_OK: return "S_OK";
    case S_FALSE: return "S_FALSE";
    case E_NOTIMPL: return "E_NOTIMPL";
    case E_NOINTERFACE: return "E_NOINTERFACE";
    case E_POINTER: return "E_POINTER";
    case E_FAIL: return "E_FAIL";
    case E_UNEXPECTED: return "E_UNEXPECTED";
    case E_ACCESSDENIED: return "E_ACCESSDENIED";
    case E_HANDLE: return "E_HANDLE";
    case E_OUTOFMEMORY: return "E_OUTOFMEMORY";
    case E_FILEBUSY: return "?_FILEBUSY";
    case E_INVALIDARG: return "E_INVALIDARG";
    case VFW_E_NO_ACCEPTABLE_TYPES: return "VFW_E_NO_ACCEPTABLE_TYPES";
    case VFW_E_NOT_CONNECTED: return "VFW_E_NOT_CONNECTED";
    case VFW_E_TYPE_NOT_ACCEPTED: return "VFW_E_TYPE_NOT_ACCEPTED";
    // Unlisted codes print as eight hex digits of the unsigned value, so -1 gives "0xffffffff".
    default: return Format("0x%.8x", static_cast<unsigned>(Code));
    }
}

void LogResult(std::string_view Message, int32_t Code)
{
    if (!LogEnabled())
        return;
    try {
        LogWrite(std::string(Message) + "(" + ResultName(Code) + ")");
    } catch (...) {
    }
}

void LogLastError(std::string_view Message)
{
    // errno is read first, before the locking in LogEnabled or any later call can overwrite it.
    const int Error = errno;
    if (!LogEnabled())
        return;
    try {
        std::string Text = std::strerror(Error);
        // Trailing spaces, control characters and periods are trimmed from the system message.
        while (!Text.empty() && (static_cast<unsigned char>(Text.back()) <= ' ' || Text.back() == '.'))
            Text.pop_back();
        // The errno number itself is passed as the code, so it appears in hex unless it equals one
        // of ResultName's listed codes.
        LogResult(std::string(Message) + " LE:[" + Text + "]", Error);
    } catch (...) {
    }
}

TAllocationTotals CurrentAllocations()
{
    // Each relaxed load is atomic by itself, but count and bytes may come from slightly different
    // moments.
    return {GAllocCount.load(std::memory_order_relaxed), GAllocBytes.load(std::memory_order_relaxed)};
}

void CountAllocation(int64_t Bytes)
{
    GAllocCount.fetch_add(1, std::memory_order_relaxed);
    GAllocBytes.fetch_add(Bytes, std::memory_order_relaxed);
}

void CountRelease(int64_t Bytes)
{
    GAllocCount.fetch_sub(1, std::memory_order_relaxed);
    GAllocBytes.fetch_sub(Bytes, std::memory_order_relaxed);
}

void LeakGuard(bool Start)
{
    TLogState& S = State();
    const TAllocationTotals Now = CurrentAllocations();
    std::lock_guard Guard(S.Lock);
    // Only disarming an armed guard reports. A baseline of 100 allocations and 5000 bytes, with
    // 103 and 5200 now, gives "Count:3 Size:200"; starting again retakes the baseline.
    if (!Start && S.GuardArmed) {
        WriteRecordLocked(S, Format("Memory Leak Guard - Count:%lld Size:%lld",
                                    static_cast<long long>(Now.Count - S.Baseline.Count),
                                    static_cast<long long>(Now.Bytes - S.Baseline.Bytes)));
    }
    if (Start)
        S.Baseline = Now;
    S.GuardArmed = Start;
}
