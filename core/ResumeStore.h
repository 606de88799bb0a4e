// Where the user left each long film, so that it starts there next time.
// The store keeps the most recently left files only (a bounded list, the
// least recent dropped first), each known by its full path and its size:
// a file replaced by another of the same name is a new film. A disc is
// known by its folder and keeps its title beside the time. The file is a
// few lines of text, read defensively (it may be damaged, cut short or not
// ours) and written in one piece; what cannot be read is ignored, never
// half-believed. Nothing here plays or seeks.
#pragma once

#include <cstdint>
#include <list>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

// Media time units (100 ns) in a second.
inline constexpr int64_t ResumeSecond = 10'000'000;
// Shorter media start from the top whatever happened: a song is not a film.
inline constexpr int64_t ResumeShortest = 180 * ResumeSecond;
// Near either end there is nothing to come back to: just begun, or done.
inline constexpr int64_t ResumeMargin = 30 * ResumeSecond;

// Whether a medium of Duration left at Position starts there next time.
bool WorthResuming(int64_t Position, int64_t Duration);

struct TResumePoint {
    // Media time units from the start of the file or of the disc's title.
    int64_t Position = 0;
    // The disc's title, 1 and up; 0 for a file.
    int Title = 0;
    bool operator==(const TResumePoint&) const = default;
};

struct TResumeEntry {
    std::string Path;
    uint64_t Size = 0;
    TResumePoint Point;
};

class TResumeStore {
public:
    static constexpr size_t DefaultLimit = 1000;
    // Limits of the reader: a file larger than this is not a store of ours,
    // and neither is a line longer than the longest path escaped.
    static constexpr size_t MaxFileBytes = 8 << 20;
    static constexpr size_t MaxPathBytes = 4096;
    static constexpr size_t MaxLineBytes = 3 * MaxPathBytes + 64;
    // The first line of every store file.
    static constexpr std::string_view Header = "Valmora resume points 1";

    explicit TResumeStore(size_t Limit = DefaultLimit);

    std::optional<TResumePoint> Find(const std::string& Path, uint64_t Size) const;
    // Keeps Point for the file as the most recent entry; the least recent
    // goes once there are more than the limit.
    void Keep(const std::string& Path, uint64_t Size, TResumePoint Point);
    // True when there was an entry.
    bool Forget(const std::string& Path, uint64_t Size);

    size_t Count() const { return FEntries.size(); }
    size_t Limit() const { return FLimit; }
    // Most recent first.
    const std::list<TResumeEntry>& Entries() const { return FEntries; }
    // Something changed since the last save (or the file read was garbage
    // and wants replacing).
    bool Changed() const { return FChanged; }

    // The file's text: the header, then one entry a line, most recent first.
    std::string Text() const;
    // Replaces the store with what Text holds. Text that does not begin
    // with the header is not a store: the result is false and the store
    // empty. Lines that do not read as an entry, and a last line cut short
    // (no line end), are skipped; beyond the limit nothing more is read.
    bool ReadText(std::string_view Text);

    // Reads the file at Path; a missing file is an empty store. Anything
    // else that cannot be read leaves the store empty and marked changed,
    // so the next save replaces it. False when the file was there but not
    // read as a store.
    bool Load(const std::string& Path);
    // Replaces the file at Path in one piece; the old file stays when that
    // fails (Error says why).
    bool Save(const std::string& Path, std::string* Error = nullptr);

private:
    static std::string KeyOf(std::string_view Path, uint64_t Size);
    void Clear();

    size_t FLimit;
    std::list<TResumeEntry> FEntries;
    std::unordered_map<std::string, std::list<TResumeEntry>::iterator> FIndex;
    bool FChanged = false;
};
