// The trace log: the program's one diagnostic channel. It is on only when
// its file exists when the program starts; every record is appended with a
// prefix naming the process, the thread and the time. Any thread may write.
// Nothing here throws or reports a failure.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

enum class TLogOpening {
    // The file is truncated for this run at once.
    Truncate,
    // Records are held until LogSettle says whether this process runs the
    // player: a start that only hands its files to a running player must
    // not wipe that player's log.
    Deferred,
};

// Starts the log at Path: on only when Path exists and can be opened. With
// Truncate, empties the file and writes the header and the system report;
// arms the leak guard. A second start replaces the first (tests use this).
void LogStart(const std::string& Path, TLogOpening Opening = TLogOpening::Truncate);
// Ends a deferred start. OwnRun: the file is truncated for this run, the
// header and the system report go first, then the records held so far.
// Otherwise the held records and every later one are appended to what the
// running player wrote, without header or closing line. Only the first call
// counts; nothing happens after a Truncate start.
void LogSettle(bool OwnRun);
// Writes the leak report (if the guard is armed) and, for a run that owns
// the file, the closing line, then turns the log off. Records still held
// are appended first.
void LogShutdown();
bool LogEnabled();
const std::string& LogPath();

void LogWrite(std::string_view Message);
void LogResult(std::string_view Message, int32_t Code);
void LogLastError(std::string_view Message);
void LeakGuard(bool Start);

// "S_OK", "E_FAIL", ... or "0x%.8x".
std::string ResultName(int32_t Code);

// The fixed log location: the temp folder + the executable's file name with
// its extension replaced by ".log".
std::string DefaultLogPath();

// Allocation counters the leak guard reads. The executable counts its
// allocations into these (LeakCounter.cpp); elsewhere they stay zero.
struct TAllocationTotals {
    int64_t Count = 0;
    int64_t Bytes = 0;
};
TAllocationTotals CurrentAllocations();
void CountAllocation(int64_t Bytes);
void CountRelease(int64_t Bytes);

// The local date-time as days since 1899-12-30, time as a fraction: the
// time stamps of log records and of hand-overs between instances.
double NowAsDateTime();
