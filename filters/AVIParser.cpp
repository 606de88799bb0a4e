#include "AVIParser.h"

#include "MultiLog.h"

#include <algorithm>
#include <bit>
#include <cctype>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <limits>

namespace {

constexpr uint32_t FCC_RIFF = MakeFourCC("RIFF");
constexpr uint32_t FCC_AVI = MakeFourCC("AVI ");
constexpr uint32_t FCC_LIST = MakeFourCC("LIST");
constexpr uint32_t FCC_hdrl = MakeFourCC("hdrl");
constexpr uint32_t FCC_INFO = MakeFourCC("INFO");
constexpr uint32_t FCC_movi = MakeFourCC("movi");
constexpr uint32_t FCC_idx1 = MakeFourCC("idx1");
constexpr uint32_t FCC_avih = MakeFourCC("avih");
constexpr uint32_t FCC_strl = MakeFourCC("strl");
constexpr uint32_t FCC_strh = MakeFourCC("strh");
constexpr uint32_t FCC_strf = MakeFourCC("strf");
constexpr uint32_t FCC_vids = MakeFourCC("vids");
constexpr uint32_t FCC_auds = MakeFourCC("auds");

// Entries of idx1 whose chunks are read to check the index against "movi".
constexpr size_t IndexProbes = 64;

// A rebuilt index stops after the entry numbered 100001 (0-based).
constexpr size_t MaxRebuiltEntries = 100002;

// Walks the chunks from Position while at least 12 bytes remain: Visit gets
// the chunk's position, id, size and the 4 bytes after them (the list type
// of a "LIST") and returns false to stop. Odd chunks other than lists are
// followed by a pad byte; each step moves at least 8 bytes forward.
//
// After a large chunk the next header lies outside every window, and filling
// a window there would copy a block only to use 12 bytes of it; such headers
// are read directly (the same bytes, without the copy).
constexpr int64_t DirectReadStep = 2048;

template <class TVisit>
void WalkChunks(TCachedFile& File, int64_t Position, int64_t Remaining, TVisit Visit)
{
    uint8_t Head[12];
    int64_t Step = 0;
    while (Remaining >= 12) {
        const uint32_t Got = Step > DirectReadStep ? File.DirectRead(Head, 12, Position) : File.Read(Head, 12, Position);
        if (Got < 12)
            break;
        const uint32_t Id = GetLE32(Head);
        const uint32_t Size = GetLE32(Head + 4);
        const uint32_t Type = GetLE32(Head + 8);
        if (!Visit(Position, Id, Size, Type))
            break;
        Step = 8 + static_cast<int64_t>(Size) + (((Size & 1) != 0 && Id != FCC_LIST) ? 1 : 0);
        Position += Step;
        Remaining -= Step;
    }
}

std::string Found(const char* Where, const char* What, int64_t Position)
{
    char Text[128];
    std::snprintf(Text, sizeof Text, "%s:Found %s at 0x%.8" PRIx64, Where, What, static_cast<uint64_t>(Position));
    return Text;
}

// The stream a chunk id names by its first two characters ("01wb" is
// stream 1); anything that is no such number gives a value outside 0..99.
int StreamOfChunk(uint32_t Id)
{
    return (static_cast<int>(Id & 0xFF) - 48) * 10 + (static_cast<int>((Id >> 8) & 0xFF) - 48);
}

int64_t ClampToInt64(__int128 Value)
{
    if (Value > std::numeric_limits<int64_t>::max())
        return std::numeric_limits<int64_t>::max();
    return static_cast<int64_t>(Value);
}

}  // namespace

std::string FourCCText(uint32_t Code)
{
    std::string Text(4, ' ');
    for (int I = 0; I < 4; ++I)
        Text[I] = static_cast<char>((Code >> (8 * I)) & 0xFF);
    return Text;
}

uint32_t TAVIStream::FormatDWord(size_t Offset) const
{
    if (Offset + 4 > FormatDataSize())
        return 0;
    return GetLE32(FormatData() + Offset);
}

uint16_t TAVIStream::FormatWord(size_t Offset) const
{
    if (Offset + 2 > FormatDataSize())
        return 0;
    return GetLE16(FormatData() + Offset);
}

TAVIParser::TAVIParser(TCachedFile& File) : FFile(File) {}

uint32_t TAVIParser::Available(int64_t Position, uint64_t Wanted)
{
    if (FFileSize < 0)
        FFileSize = FFile.FileSize();
    if (Position < 0 || Position >= FFileSize)
        return 0;
    const uint64_t Left = static_cast<uint64_t>(FFileSize - Position);
    return static_cast<uint32_t>(std::min<uint64_t>({Wanted, Left, std::numeric_limits<uint32_t>::max()}));
}

bool TAVIParser::IsAVI()
{
    return FFile.ReadDWord(0) == FCC_RIFF && FFile.ReadDWord(8) == FCC_AVI;
}

bool TAVIParser::IsBroken()
{
    return IsAVI() && FFile.FileSize() - 8 < static_cast<int64_t>(FFile.ReadDWord(4));
}

void TAVIParser::Parse()
{
    FTrace = LogEnabled();
    if (FTrace)
        LogWrite("+TAVIParser.Parse");
    FMoviPosition = -1;
    FIdx1Position = -1;
    FMainHeader = {};
    FStreams.clear();
    FIndex.clear();
    FInfo.clear();
    FFileSize = FFile.FileSize();
    if (!IsAVI()) {
        if (FTrace)
            LogWrite("-TAVIParser.Parse(not valid)");
        return;
    }
    const int64_t RiffSize = FFile.ReadDWord(4);
    WalkChunks(FFile, 12, RiffSize - 4, [this](int64_t Position, uint32_t Id, uint32_t, uint32_t Type) {
        if (Id == FCC_LIST && Type == FCC_hdrl) {
            if (FTrace)
                LogWrite(Found("TAVIParser.Parse", "\"hdrl\" list", Position));
            ParseHeader(Position);
        }
        if (Id == FCC_LIST && Type == FCC_INFO) {
            if (FTrace)
                LogWrite(Found("TAVIParser.Parse", "\"INFO\" list", Position));
            ParseInfo(Position);
        }
        if (Id == FCC_LIST && Type == FCC_movi) {
            if (FTrace)
                LogWrite(Found("TAVIParser.Parse", "\"movi\" list", Position));
            FMoviPosition = Position;
        }
        if (Id == FCC_idx1) {
            if (FTrace)
                LogWrite(Found("TAVIParser.Parse", "\"idx1\" chunk", Position));
            FIdx1Position = Position;
        }
        return true;
    });
    FindIdx1AfterLongMovi();
    if (FTrace)
        LogWrite("-TAVIParser.Parse");
}

void TAVIParser::FindIdx1AfterLongMovi()
{
    // A "movi" list claiming more than the file holds hides the chunks
    // behind it from the walk above; the index is then found by walking
    // the list's own chunks up to it.
    FMoviPastEnd = false;
    if (FMoviPosition < 0)
        return;
    const int64_t MoviEnd = FMoviPosition + 8 + static_cast<int64_t>(FFile.ReadDWord(FMoviPosition + 4));
    FMoviPastEnd = MoviEnd > FFileSize;
    if (!FMoviPastEnd || FIdx1Position >= 0)
        return;
    if (FTrace)
        LogWrite("TAVIParser.Parse:\"movi\" list runs past the end of the file");
    WalkChunks(FFile, FMoviPosition + 12, FFileSize - (FMoviPosition + 12), [this](int64_t Position, uint32_t Id, uint32_t, uint32_t) {
        if (Id != FCC_idx1)
            return true;
        if (FTrace)
            LogWrite(Found("TAVIParser.Parse", "\"idx1\" chunk", Position));
        FIdx1Position = Position;
        return false;
    });
}

void TAVIParser::ParseHeader(int64_t ListPosition)
{
    if (FTrace)
        LogWrite("+TAVIParser.ParseHeader");
    const int64_t ListSize = FFile.ReadDWord(ListPosition + 4);
    WalkChunks(FFile, ListPosition + 12, ListSize - 4, [this](int64_t Position, uint32_t Id, uint32_t, uint32_t Type) {
        if (Id == FCC_avih) {
            if (FTrace)
                LogWrite(Found("TAVIParser.ParseHeader", "\"avih\"", Position));
            if (FFile.Read(FMainHeader.Raw.data(), 64, Position) < 64 && FTrace)
                LogWrite("TAVIParser.ParseHeader:!Warning - Incomplete \"avih\" chunk");
        } else if (Id == FCC_LIST && Type == FCC_strl) {
            if (FTrace)
                LogWrite(Found("TAVIParser.ParseHeader", "\"strl\"", Position));
            ParseStreamList(Position);
        }
        return true;
    });
    if (FTrace)
        LogWrite("-TAVIParser.ParseHeader");
}

void TAVIParser::ParseStreamList(int64_t ListPosition)
{
    if (FTrace)
        LogWrite("+TAVIParser.ParseStreamList");
    FStreams.emplace_back();
    const size_t StreamNo = FStreams.size() - 1;
    const int64_t ListSize = FFile.ReadDWord(ListPosition + 4);
    WalkChunks(FFile, ListPosition + 12, ListSize - 4, [this, StreamNo](int64_t Position, uint32_t Id, uint32_t Size, uint32_t) {
        TAVIStream& Stream = FStreams[StreamNo];
        if (Id == FCC_strh) {
            if (FTrace)
                LogWrite(Found("TAVIParser.ParseStreamList", "\"strh\"", Position));
            if (FFile.Read(Stream.Header.Raw.data(), 64, Position) < 64 && FTrace)
                LogWrite("TAVIReader.ParseStreamList:!Warning - Incomplete \"strh\" chunk");
        } else if (Id == FCC_strf) {
            if (FTrace)
                LogWrite(Found("TAVIParser.ParseStreamList", "\"strf\"", Position));
            const uint64_t Wanted = static_cast<uint64_t>(Size) + 8;
            Stream.Format.assign(Available(Position, Wanted), 0);
            const uint32_t Got = FFile.Read(Stream.Format.data(), static_cast<uint32_t>(Stream.Format.size()), Position);
            Stream.Format.resize(Got);
            if (Got < Wanted && FTrace)
                LogWrite("TAVIReader.ParseStreamList:!Warning - Incomplete \"strf\" chunk");
        }
        return true;
    });
    if (FTrace)
        LogWrite("-TAVIParser.ParseStreamList");
}

void TAVIParser::ParseInfo(int64_t ListPosition)
{
    if (FTrace)
        LogWrite("+TAVIParser.ParseInfo");
    const int64_t ListSize = FFile.ReadDWord(ListPosition + 4);
    WalkChunks(FFile, ListPosition + 12, ListSize - 4, [this](int64_t Position, uint32_t Id, uint32_t Size, uint32_t) {
        TInfoTag Tag;
        Tag.Tag = Id;
        Tag.Data.assign(Available(Position + 8, Size), 0);
        Tag.Data.resize(FFile.Read(Tag.Data.data(), static_cast<uint32_t>(Tag.Data.size()), Position + 8));
        FInfo.push_back(std::move(Tag));
        return true;
    });
    if (FTrace)
        LogWrite("-TAVIParser.ParseInfo");
}

void TAVIParser::LoadIndex(bool Rebuild)
{
    FTrace = LogEnabled();
    if (FTrace)
        LogWrite("+TAVIParser.LoadIndex");
    FFileSize = FFile.FileSize();
    if (FIdx1Position > 0) {
        const uint32_t Size = FFile.ReadDWord(FIdx1Position + 4);
        const uint32_t Bytes = Available(FIdx1Position + 8, Size);
        FIndex.assign(Bytes / sizeof(TAVIIndexEntry) + 1, TAVIIndexEntry{});
        const uint32_t Got = FFile.Read(FIndex.data(), Bytes, FIdx1Position + 8);
        FIndex.resize(Got / sizeof(TAVIIndexEntry));
        if constexpr (std::endian::native == std::endian::big) {
            for (TAVIIndexEntry& Entry : FIndex) {
                Entry.ChunkId = __builtin_bswap32(Entry.ChunkId);
                Entry.Flags = __builtin_bswap32(Entry.Flags);
                Entry.Offset = __builtin_bswap32(Entry.Offset);
                Entry.Length = __builtin_bswap32(Entry.Length);
            }
        }
    }
    MakeOffsetsRelative();
    FIndexDropped = false;
    if (!FIndex.empty() && !IndexPointsAtChunks()) {
        FIndexDropped = true;
        // Taken at its word, such an index feeds decoders with bytes of
        // other streams or of nothing at all: no index is better.
        if (FTrace)
            LogWrite("TAVIParser.LoadIndex:\"idx1\" does not point at its chunks, index dropped");
        FIndex.clear();
    }
    const bool Rebuilt = FIndex.empty() && Rebuild;
    if (Rebuilt)
        BuildIndex();
    SplitIndex();
    if (Rebuilt)
        MarkRebuiltKeyFrames();
    if (FTrace)
        LogWrite("-TAVIParser.LoadIndex(" + std::to_string(FIndex.size()) + ")");
}

void TAVIParser::MakeOffsetsRelative()
{
    // Some writers (GStreamer's avimux among them) store absolute file
    // positions. Taken as relative they would point into the wrong bytes;
    // the first entry tells which reading finds its own chunk.
    if (FIndex.empty() || FMoviPosition < 0)
        return;
    const TAVIIndexEntry& First = FIndex.front();
    const int64_t Base = FMoviPosition + 8;
    if (FFile.ReadDWord(Base + First.Offset) == First.ChunkId)
        return;
    if (First.Offset < Base || FFile.ReadDWord(First.Offset) != First.ChunkId)
        return;
    if (FTrace)
        LogWrite("TAVIParser.LoadIndex:Absolute offsets in \"idx1\"");
    for (TAVIIndexEntry& Entry : FIndex)
        Entry.Offset -= static_cast<uint32_t>(Base);
}

int64_t TAVIParser::MoviDataEnd()
{
    // The list's own size, but never past the file, nor past an "idx1"
    // that the list claims to hold (a "movi" size that is too large).
    int64_t End = FMoviPosition + 8 + static_cast<int64_t>(FFile.ReadDWord(FMoviPosition + 4));
    End = std::min(End, FFileSize);
    if (FIdx1Position > FMoviPosition)
        End = std::min(End, FIdx1Position);
    return End;
}

bool TAVIParser::IndexPointsAtChunks()
{
    // Without "movi" nothing is read through the index anyway.
    if (FMoviPosition < 0)
        return true;
    // Every entry of a stream of the file must name a chunk that lies
    // whole inside "movi"; that costs no reading. Entries of no stream
    // ("rec " lists, "ix00", padding) are dropped when the index is split,
    // and empty entries read nothing: neither can feed wrong bytes.
    const int64_t Base = FMoviPosition + 8;
    const int64_t End = MoviDataEnd();
    auto Counts = [this](const TAVIIndexEntry& Entry) {
        const int N = StreamOfChunk(Entry.ChunkId);
        return N >= 0 && N < StreamCount() && Entry.Length != 0;
    };
    size_t Named = 0;
    size_t Outside = 0;
    for (const TAVIIndexEntry& Entry : FIndex) {
        if (!Counts(Entry))
            continue;
        ++Named;
        if (Entry.Offset < 4 || Base + int64_t{Entry.Offset} + 8 + int64_t{Entry.Length} > End)
            ++Outside;
    }
    // A spread of them, from the first to the last, must find a chunk of
    // their stream (the first two characters; writers differ in the rest:
    // "00dc" in the index, "00db" in "movi") at least as long as the entry
    // says. One that does not is enough: its sample would be bytes of
    // another stream or of the chunk after it.
    const size_t Probes = Outside == 0 ? std::min(Named, IndexProbes) : 0;
    size_t Checked = 0;
    size_t Wrong = 0;
    size_t Rank = 0;
    for (size_t I = 0; I < FIndex.size() && Checked < Probes; ++I) {
        const TAVIIndexEntry& Entry = FIndex[I];
        if (!Counts(Entry))
            continue;
        const size_t Wanted = Probes == 1 ? 0 : Checked * (Named - 1) / (Probes - 1);
        if (Rank++ != Wanted)
            continue;
        ++Checked;
        uint8_t Head[8] = {};
        const uint32_t Size = FFile.DirectRead(Head, 8, Base + int64_t{Entry.Offset}) == 8 ? GetLE32(Head + 4) : 0;
        // The pad byte after an odd chunk belongs to it.
        const uint64_t Room = uint64_t{Size} + (Size & 1);
        if ((GetLE32(Head) & 0xFFFF) != (Entry.ChunkId & 0xFFFF) || Entry.Length > Room)
            ++Wrong;
    }
    const bool Sound = Named > 0 && Outside == 0 && Wrong == 0;
    if (!Sound && FTrace)
        LogWrite("TAVIParser.LoadIndex:" + std::to_string(Outside) + " of " + std::to_string(Named)
                 + " entries point outside \"movi\", " + std::to_string(Wrong) + " of " + std::to_string(Checked)
                 + " checked at other chunks");
    return Sound;
}

void TAVIParser::BuildIndex()
{
    if (FTrace)
        LogWrite("+TAVIParser.BuildIndex");
    if (FMoviPosition < 0) {
        if (FTrace)
            LogWrite("-TAVIParser.BuildIndex(No \"movi\" section)");
        return;
    }
    FIndex.clear();
    const int64_t MoviData = FMoviPosition + 8;
    const int64_t ListSize = FFile.ReadDWord(FMoviPosition + 4);
    WalkChunks(FFile, FMoviPosition + 12, ListSize - 4, [this, MoviData](int64_t Position, uint32_t Id, uint32_t Size, uint32_t) {
        FIndex.push_back({Id, TAVIIndexEntry::KeyFrame, static_cast<uint32_t>(Position - MoviData), Size});
        return FIndex.size() < MaxRebuiltEntries;
    });
    if (FTrace)
        LogWrite("-TAVIParser.BuildIndex");
}

namespace {

enum class TKeyFrameCodec { Unknown, Mpeg4, H264 };

TKeyFrameCodec KeyFrameCodecOf(uint32_t Compression)
{
    std::string Code = FourCCText(Compression);
    std::transform(Code.begin(), Code.end(), Code.begin(), [](unsigned char C) { return std::toupper(C); });
    for (const char* Name : {"XVID", "DIVX", "DX50", "FMP4", "MP4V", "M4S2"})
        if (Code == Name)
            return TKeyFrameCodec::Mpeg4;
    for (const char* Name : {"H264", "X264", "AVC1", "DAVC", "VSSH"})
        if (Code == Name)
            return TKeyFrameCodec::H264;
    return TKeyFrameCodec::Unknown;
}

}  // namespace

std::optional<bool> VideoChunkIsKeyFrame(uint32_t Compression, const uint8_t* Data, size_t Size)
{
    const TKeyFrameCodec Codec = KeyFrameCodecOf(Compression);
    if (Codec == TKeyFrameCodec::Unknown)
        return std::nullopt;
    if (Size == 0)
        return false;
    // Start codes 00 00 01 xx; the byte after them says what follows.
    for (size_t I = 0; I + 3 < Size; ++I) {
        if (Data[I] != 0 || Data[I + 1] != 0 || Data[I + 2] != 1)
            continue;
        const uint8_t Code = Data[I + 3];
        if (Codec == TKeyFrameCodec::Mpeg4) {
            // A VOP: its first two bits are its coding type, 0 for intra.
            if (Code == 0xB6)
                return I + 4 < Size ? std::optional<bool>((Data[I + 4] >> 6) == 0) : std::nullopt;
        } else {
            // The first slice: an IDR slice (type 5) starts a key frame.
            const int Type = Code & 0x1F;
            if (Type == 5)
                return true;
            if (Type == 1)
                return false;
        }
    }
    return std::nullopt;
}

// A rebuilt index counts every chunk as a key frame; for codecs that say
// which frames are intra in their own headers, the chunk's first bytes
// decide, so a seek restarts where a picture can be decoded.
void TAVIParser::MarkRebuiltKeyFrames()
{
    std::vector<uint8_t> Head(4096);
    for (int S = 0; S < StreamCount(); ++S) {
        if (!IsVideo(S))
            continue;
        TAVIStream& Stream = FStreams[S];
        uint32_t Compression = Stream.FormatDWord(16);
        if (KeyFrameCodecOf(Compression) == TKeyFrameCodec::Unknown)
            Compression = Stream.Header.Handler();
        if (KeyFrameCodecOf(Compression) == TKeyFrameCodec::Unknown)
            continue;
        for (TAVIIndexEntry& Entry : Stream.Index) {
            const uint32_t Wanted = std::min<uint32_t>(Entry.Length, static_cast<uint32_t>(Head.size()));
            const uint32_t Got =
                Wanted == 0 ? 0 : FFile.Read(Head.data(), Wanted, FMoviPosition + 8 + static_cast<int64_t>(Entry.Offset) + 8);
            if (const std::optional<bool> Key = VideoChunkIsKeyFrame(Compression, Head.data(), Got))
                Entry.Flags = *Key ? (Entry.Flags | TAVIIndexEntry::KeyFrame) : (Entry.Flags & ~TAVIIndexEntry::KeyFrame);
        }
    }
}

void TAVIParser::SplitIndex()
{
    const int Count = StreamCount();
    std::vector<size_t> Sizes(FStreams.size(), 0);
    for (const TAVIIndexEntry& Entry : FIndex) {
        const int N = StreamOfChunk(Entry.ChunkId);
        if (N >= 0 && N < Count)
            ++Sizes[N];
    }
    for (int S = 0; S < Count; ++S) {
        FStreams[S].Index.clear();
        FStreams[S].Index.reserve(Sizes[S]);
    }
    for (const TAVIIndexEntry& Entry : FIndex) {
        const int N = StreamOfChunk(Entry.ChunkId);
        if (N >= 0 && N < Count)
            FStreams[N].Index.push_back(Entry);
    }
}

TAVIIndexEntry TAVIParser::GetChunkIdx(int Stream, int64_t N)
{
    const bool Trace = LogEnabled();
    if (Trace)
        LogWrite("+TAVIParser.GetChunkIdx(" + std::to_string(Stream) + "," + std::to_string(N) + ")");
    TAVIIndexEntry Entry;
    if (Stream >= 0 && Stream < StreamCount()) {
        const auto& Index = FStreams[Stream].Index;
        if (N >= 0 && static_cast<uint64_t>(N) < Index.size())
            Entry = Index[static_cast<size_t>(N)];
    }
    if (Trace)
        LogWrite("-TAVIParser.GetChunkIdx");
    return Entry;
}

uint32_t TAVIParser::ReadDataChunk(int Stream, int64_t N, void* Destination)
{
    const bool Trace = LogEnabled();
    if (Trace)
        LogWrite("+TAVIParser.ReadDataChunk(" + std::to_string(Stream) + "," + std::to_string(N) + ")");
    const TAVIIndexEntry Entry = GetChunkIdx(Stream, N);
    uint32_t Result = 0;
    // Without a "movi" list the offsets have nothing to count from.
    if (Entry.Length != 0 && FMoviPosition >= 0)
        Result = FFile.Read(Destination, Entry.Length, FMoviPosition + 8 + static_cast<int64_t>(Entry.Offset) + 8);
    if (Trace)
        LogWrite("-TAVIParser.ReadDataChunk(" + std::to_string(Result) + ")");
    return Result;
}

uint32_t TAVIParser::ReadDataChunk(int Stream, int64_t N, std::vector<uint8_t>& Destination)
{
    const TAVIIndexEntry Entry = GetChunkIdx(Stream, N);
    FFileSize = FFile.FileSize();
    const uint32_t Room = FMoviPosition < 0 ? 0 : Available(FMoviPosition + 16 + static_cast<int64_t>(Entry.Offset), Entry.Length);
    Destination.assign(Room, 0);
    if (Room == 0)
        return 0;
    // The entry is looked up again inside; a buffer of Room bytes is enough
    // because the file cannot deliver more than it holds.
    const uint32_t Got = FFile.Read(Destination.data(), Room, FMoviPosition + 16 + static_cast<int64_t>(Entry.Offset));
    Destination.resize(Got);
    return Got;
}

bool TAVIParser::IsVideo(int Stream) const
{
    return Stream >= 0 && Stream < StreamCount() && FStreams[Stream].Header.Type() == FCC_vids;
}

bool TAVIParser::IsAudio(int Stream) const
{
    return Stream >= 0 && Stream < StreamCount() && FStreams[Stream].Header.Type() == FCC_auds;
}

double TAVIParser::GetFrameRate(int Stream) const
{
    if (Stream < 0 || Stream >= StreamCount())
        return 0;
    const TAVIStreamHeader& H = FStreams[Stream].Header;
    if (H.Scale() == 0 || H.Rate() == 0)
        return 0;
    return static_cast<double>(H.Rate()) / static_cast<double>(H.Scale());
}

int64_t TAVIParser::GetStreamDuration(int Stream) const
{
    if (Stream < 0 || Stream >= StreamCount())
        return 0;
    const TAVIStreamHeader& H = FStreams[Stream].Header;
    if (H.Scale() == 0 || H.Rate() == 0)
        return 0;
    // length x 10^7 x scale / rate, exactly, rounded half to even.
    const __int128 Num = static_cast<__int128>(H.Length()) * 10000000 * H.Scale();
    const __int128 Rate = H.Rate();
    __int128 Quotient = Num / Rate;
    const __int128 Twice = (Num % Rate) * 2;
    if (Twice > Rate || (Twice == Rate && (Quotient & 1) != 0))
        ++Quotient;
    return ClampToInt64(Quotient);
}

int64_t TAVIParser::GetDuration() const
{
    return ClampToInt64(static_cast<__int128>(FMainHeader.MicroSecPerFrame()) * 10 * FMainHeader.TotalFrames());
}
