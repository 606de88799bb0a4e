// The program's own byte streams: a small abstract stream with file, memory
// and embedded-resource variants. GUI-free code (settings, parsers, packs)
// reads through these so that tests and fuzzers need no toolkit.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

enum class TSeekOrigin { Begin, Current, End };

class TStream {
public:
    TStream() = default;
    TStream(const TStream&) = delete;
    TStream& operator=(const TStream&) = delete;
    virtual ~TStream() = default;

    // Read and Write move at most Count bytes and return how many moved;
    // they never throw. Seek returns the new position.
    virtual int64_t Read(void* Buffer, int64_t Count) = 0;
    virtual int64_t Write(const void* Buffer, int64_t Count) = 0;
    virtual int64_t Seek(int64_t Offset, TSeekOrigin Origin) = 0;
    virtual int64_t Size();

    int64_t Position() { return Seek(0, TSeekOrigin::Current); }
    void SetPosition(int64_t Pos) { Seek(Pos, TSeekOrigin::Begin); }

    // True when exactly Count bytes were read.
    bool ReadExact(void* Buffer, int64_t Count) { return Read(Buffer, Count) == Count; }
    bool WriteText(std::string_view Text);
};

// A growable in-memory stream; also the result of opening an embedded
// resource or a ZIP member.
class TMemoryStream : public TStream {
public:
    TMemoryStream() = default;
    explicit TMemoryStream(std::vector<uint8_t> Bytes) : FData(std::move(Bytes)) {}
    explicit TMemoryStream(std::string_view Bytes) : FData(Bytes.begin(), Bytes.end()) {}

    int64_t Read(void* Buffer, int64_t Count) override;
    int64_t Write(const void* Buffer, int64_t Count) override;
    int64_t Seek(int64_t Offset, TSeekOrigin Origin) override;
    int64_t Size() override { return static_cast<int64_t>(FData.size()); }

    const std::vector<uint8_t>& Data() const { return FData; }
    std::vector<uint8_t>& Data() { return FData; }
    void Clear() { FData.clear(); FPosition = 0; }

private:
    std::vector<uint8_t> FData;
    int64_t FPosition = 0;
};

enum class TFileMode {
    Read,       // existing file, read only; other processes may read and write it
    Create,     // created or truncated, read and write
    ReadWrite,  // existing file, read and write
};

// A file opened through its descriptor; closed by the destructor.
class TFileStream : public TStream {
public:
    // None when the file cannot be opened in that mode.
    static std::unique_ptr<TFileStream> Open(const std::string& Path, TFileMode Mode);
    ~TFileStream() override;

    int64_t Read(void* Buffer, int64_t Count) override;
    int64_t Write(const void* Buffer, int64_t Count) override;
    int64_t Seek(int64_t Offset, TSeekOrigin Origin) override;
    int64_t Size() override;
    bool Truncate(int64_t NewSize);
    int Handle() const { return FHandle; }

private:
    explicit TFileStream(int Handle) : FHandle(Handle) {}
    int FHandle = -1;
};

// A read-only stream over bytes that outlive it (an embedded resource in
// the program's own image): reading it copies nothing up front.
class TMemoryViewStream : public TStream {
public:
    explicit TMemoryViewStream(std::string_view Bytes) : FBytes(Bytes) {}
    int64_t Read(void* Buffer, int64_t Count) override;
    int64_t Write(const void*, int64_t) override { return 0; }
    int64_t Seek(int64_t Offset, TSeekOrigin Origin) override;
    int64_t Size() override { return static_cast<int64_t>(FBytes.size()); }

private:
    std::string_view FBytes;
    int64_t FPosition = 0;
};

// Opens an embedded data resource ("Prefs", "Keyboard", "LangEn", "LangRu",
// "DefSkin") as a memory stream; none when there is no such resource.
std::unique_ptr<TMemoryStream> OpenResource(std::string_view Name);
// The same without a copy where the resource is stored uncompressed (the
// built-in skin, megabytes of sheets read at every start).
std::unique_ptr<TStream> ViewResource(std::string_view Name);

// Reads the whole of a file; false when it cannot be opened or read.
bool ReadWholeFile(const std::string& Path, std::vector<uint8_t>& Bytes);
