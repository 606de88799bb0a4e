// The tags of MPEG audio files: ID3 version 2 (2.2, 2.3 and 2.4) in front of
// the audio and ID3 version 1 in the last 128 bytes. Only what the player and
// its reports show is read (artist, title, album, track, date); pictures,
// comments and every other frame are skipped by their size, never loaded.
// Framework-free, over any random-access byte source, so the player's title,
// the media information and the fuzzer share one reader.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct TMediaTags {
    std::string Artist;
    std::string Title;
    std::string Album;
    std::string Track;  // as the tag writes it ("5", "5/12")
    std::string Date;   // as the tag writes it ("2021", "2021-03-04")

    bool Empty() const { return Artist.empty() && Title.empty() && Album.empty() && Track.empty() && Date.empty(); }
    // Every field this one lacks, taken from Other.
    void FillFrom(const TMediaTags& Other);
};

// Random access to the bytes of a file or stream.
class TByteSource {
public:
    virtual ~TByteSource() = default;
    // Up to Size bytes at Offset; fewer at the end, 0 past it or on failure.
    virtual size_t ReadAt(int64_t Offset, uint8_t* Buffer, size_t Size) = 0;
    virtual int64_t Size() = 0;
};

// Bytes held in memory (not owned).
class TMemoryByteSource : public TByteSource {
public:
    TMemoryByteSource(const uint8_t* Data, size_t Size) : FData(Data), FSize(Size) {}
    size_t ReadAt(int64_t Offset, uint8_t* Buffer, size_t Size) override;
    int64_t Size() override { return static_cast<int64_t>(FSize); }

private:
    const uint8_t* FData;
    size_t FSize;
};

// Bounds on what a tag may make the reader do: a text frame is read up to
// MaxTextFrame bytes (larger ones are skipped), a tag with whole-tag
// unsynchronisation is decoded up to MaxUnsyncTag bytes, and at most
// MaxFrames frame headers are looked at.
constexpr size_t ID3MaxTextFrame = 64 * 1024;
constexpr size_t ID3MaxUnsyncTag = 1024 * 1024;
constexpr int ID3MaxFrames = 4096;

struct TID3v2Header {
    int Major = 0;         // 2, 3 or 4
    uint8_t Flags = 0;
    int64_t BodySize = 0;  // the synchsafe size: what follows the 10-byte header, footer excluded
    // Header, body and the footer a version 2.4 tag may carry.
    int64_t TotalSize() const { return 10 + BodySize + (Major == 4 && (Flags & 0x10) ? 10 : 0); }
};

// True for "ID3", a major version 2 to 4, a revision other than 0xFF and a
// size whose four bytes are synchsafe (high bits clear). Needs 10 bytes.
bool ParseID3v2Header(const uint8_t* Data, size_t Size, TID3v2Header& Header);

// The text frames of the version 2 tag at Offset into Tags (fields the tag
// does not give are left as they are). False, with Tags untouched, when no
// tag stands there or the tag claims more bytes than the source holds.
bool ReadID3v2(TByteSource& Source, int64_t Offset, TMediaTags& Tags);

// A version 1 (or 1.1, with a track number) tag: 128 bytes starting "TAG".
// Fields are overwritten, blank ones included, as version 1 readers always
// did. False when the bytes are no such tag.
bool ParseID3v1(const uint8_t* Tag, size_t Size, TMediaTags& Tags);
// The version 1 tag in the last 128 bytes of the source, when there is one
// (the source must be at least 129 bytes long).
bool ReadID3v1(TByteSource& Source, TMediaTags& Tags);

// Removes the zero byte an unsynchronised tag puts after every 0xFF.
std::vector<uint8_t> ID3Resynchronise(const uint8_t* Data, size_t Size);
// Tag bytes up to the first zero as UTF-8 (bytes that are not UTF-8 are read
// as Latin-1), blanks trimmed.
std::string TagText(const uint8_t* Data, size_t Size);
// The text of an ID3 text frame: an encoding byte (0 Latin-1, 1 UTF-16 with
// a byte-order mark, 2 UTF-16 big-endian, 3 UTF-8), then the text up to its
// terminator; the first of several values.
std::string ID3FrameText(const uint8_t* Data, size_t Size);
