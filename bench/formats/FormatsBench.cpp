// The skin readers against their anchors on the same bytes:
//  - a 1 MiB skin description read by TXMLTree through TCachedStream (4
//    blocks of 16384 bytes, as the skin loader does) against Qt's
//    QXmlStreamReader visiting every element and its attributes;
//  - opening every member of a 20 MiB skin archive through TZIPStrPack over
//    TCachedStream (2 blocks of 16384 bytes) against a loop of zlib's
//    uncompress over the same members.
// The inputs are generated here, once per run.
#include "CachedStream.h"
#include "StrPack.h"
#include "XMLTree.h"
#include "ZipWriter.h"

#include <QByteArray>
#include <QXmlStreamReader>
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

// Linear congruential step on the caller's state. It returns the state shifted right by 8, which
// drops the low bits; those bits cycle quickly in such a generator.
uint32_t Next(uint32_t& X)
{
    X = X * 1664525u + 1013904223u;
    return X >> 8;
}

// Xorshift step. A zero state would stay zero forever, so its callers seed it with an odd value.
uint32_t Noise(uint32_t& X)
{
    X ^= X << 13;
    X ^= X >> 17;
    X ^= X << 5;
    return X;
}

// A skin description of at least 1 MiB: windows holding controls with the
// attributes real skins use, comments and a declaration.
const std::string& SkinDescription()
{
    // Built once, on the first call, and shared by both XML benchmarks and by the archive.
    // Generation runs before any timing loop.
    static const std::string Text = [] {
        std::string S = "<?xml version=\"1.0\" encoding=\"windows-1251\"?>\n<!-- generated skin -->\n<Skin Name=\"Bench\" Version=\"1\">\n";
        uint32_t X = 7;
        int Window = 0;
        // The size is checked before each window, so the text passes 1 MiB by at most one window
        // of 40 elements plus the closing tag.
        while (S.size() < (1u << 20)) {
            S += "  <Window ID=\"W" + std::to_string(Window++) + "\" Rect=\"0,0,640,480\" Image=\"main.bmp\" Mask=\"mask.bmp\">\n";
            for (int I = 0; I < 40; ++I) {
                const uint32_t V = Next(X);
                // The drawn value's remainder mod 4 picks the element kind, and other remainders
                // vary IDs and positions. With the fixed seed 7 the text is identical on every
                // run.
                switch (V % 4) {
                case 0:
                    S += "    <Button ID=\"B" + std::to_string(V % 1000) + "\" Link=\"Player.Play\" Rect=\"" +
                         std::to_string(V % 600) + ",10,24,24\" Image=\"buttons.bmp\" Frames=\"4\" Hint=\"Play\"/>\n";
                    break;
                case 1:
                    S += "    <Slider ID=\"Seek\" Link=\"Player.Seek\" Rect=\"10,40,500,12\" Align=\"Client\">\n"
                         "      <Thumb Image=\"thumb.bmp\" Frames=\"2\"/>\n    </Slider>\n";
                    break;
                case 2:
                    S += "    <Text Link=\"System.Time\" Rect=\"10,60,80,16\" Font=\"Tahoma\" Color=\"#C0C0C0\">label</Text>\n";
                    break;
                default:
                    S += "    <!-- group " + std::to_string(V) + " -->\n    <Panel Rect=\"0,0,10,10\"><Resizer/></Panel>\n";
                    break;
                }
            }
            S += "  </Window>\n";
        }
        S += "</Skin>\n";
        return S;
    }();
    return Text;
}

void XMLTreeThroughCachedStream(benchmark::State& State)
{
    const std::string& Text = SkinDescription();
    TMemoryStream Source{std::string_view(Text)};
    size_t Nodes = 0;
    for (auto _ : State) {
        // Rewinding and building a fresh cache each iteration means every pass reads from the
        // start with an empty cache.
        Source.SetPosition(0);
        TCachedStream Cached(&Source, 16384, 4);
        TXMLTree Tree;
        Tree.LoadFromStream(&Cached);
        // Accumulating the root's child count keeps the parse from being discarded as unused work.
        Nodes += Tree.Root() ? Tree.Root()->Children.size() : 0;
    }
    benchmark::DoNotOptimize(Nodes);
    // Throughput is counted as the whole description once per iteration.
    State.SetBytesProcessed(static_cast<int64_t>(State.iterations() * Text.size()));
}
BENCHMARK(XMLTreeThroughCachedStream)->Unit(benchmark::kMillisecond);

void QtXmlStreamReader(benchmark::State& State)
{
    const std::string& Text = SkinDescription();
    const QByteArray Bytes(Text.data(), static_cast<qsizetype>(Text.size()));
    size_t Seen = 0;
    for (auto _ : State) {
        QXmlStreamReader Reader(Bytes);
        while (!Reader.atEnd()) {
            if (Reader.readNext() == QXmlStreamReader::StartElement) {
                // Adding up name and attribute value lengths makes the reader produce each of
                // them. Only start elements contribute.
                Seen += static_cast<size_t>(Reader.name().size());
                for (const QXmlStreamAttribute& Attr : Reader.attributes())
                    Seen += static_cast<size_t>(Attr.value().size());
            }
        }
        if (Reader.hasError())
            State.SkipWithError("QXmlStreamReader rejected the description");
    }
    benchmark::DoNotOptimize(Seen);
    State.SetBytesProcessed(static_cast<int64_t>(State.iterations() * Text.size()));
}
BENCHMARK(QtXmlStreamReader)->Unit(benchmark::kMillisecond);

// Bitmap-like members: gradients with noise, which deflate about 2:1 as
// real skin images.
struct TArchive {
    // Names, Sizes and ZlibMembers are parallel by index over the bitmap members only.
    // interface.xml exists in Zip alone, so neither archive benchmark opens it.
    std::vector<std::string> Names;
    std::vector<uint32_t> Sizes;
    std::vector<std::string> ZlibMembers;  // the same members in zlib format
    std::vector<uint8_t> Zip;
};

const TArchive& SkinArchive()
{
    static const TArchive Archive = [] {
        TArchive A;
        TMemoryStream Out;
        TZipWriter Writer(&Out);
        uint32_t X = 11;
        // The size test runs before each member, so the archive passes 20 MiB by up to one member.
        for (int I = 0; Out.Size() < (20 << 20); ++I) {
            // Each member is 256 KiB plus 0 to 65535 bytes.
            std::string Member(256 * 1024 + Next(X) % 65536, '\0');
            // The noise seed comes from the size generator's state and is made odd, so it differs
            // per member and never sticks at zero.
            uint32_t N = X | 1;
            for (size_t J = 0; J < Member.size(); ++J)
                Member[J] = static_cast<char>((J / 3 % 256) + (Noise(N) & 3));
            const std::string Name = "img/bitmap" + std::to_string(I) + ".bmp";
            Writer.AddMember(Name, Member, TZipMethod::Deflated);
            A.Names.push_back(Name);
            A.Sizes.push_back(static_cast<uint32_t>(Member.size()));
            // compressBound is the largest possible output for one-shot compression. The string is
            // shrunk to the length that compress2 writes back.
            uLongf Packed = compressBound(static_cast<uLong>(Member.size()));
            std::string Z(Packed, '\0');
            compress2(reinterpret_cast<Bytef*>(Z.data()), &Packed, reinterpret_cast<const Bytef*>(Member.data()),
                      static_cast<uLong>(Member.size()), Z_BEST_COMPRESSION);
            Z.resize(Packed);
            A.ZlibMembers.push_back(std::move(Z));
        }
        Writer.AddMember("interface.xml", SkinDescription(), TZipMethod::Deflated);
        Writer.Finish();
        A.Zip = Out.Data();
        return A;
    }();
    return Archive;
}

void ZipPackOpenEveryMember(benchmark::State& State)
{
    const TArchive& Archive = SkinArchive();
    TMemoryStream Source{std::string_view(reinterpret_cast<const char*>(Archive.Zip.data()), Archive.Zip.size())};
    int64_t Total = 0;
    for (auto _ : State) {
        Source.SetPosition(0);
        // Two 16 KiB blocks, half the XML benchmark's four. A new cache and pack are made per
        // iteration, so nothing read earlier is reused.
        TCachedStream Cached(&Source, 16384, 2);
        TZIPStrPack Pack(&Cached);
        for (const std::string& Name : Archive.Names)
            Total += Pack.Open(Name)->Size();
    }
    benchmark::DoNotOptimize(Total);
    State.counters["archive_MiB"] = static_cast<double>(Archive.Zip.size()) / (1 << 20);
    State.counters["members"] = static_cast<double>(Archive.Names.size());
    State.SetBytesProcessed(Total);
}
BENCHMARK(ZipPackOpenEveryMember)->Unit(benchmark::kMillisecond);

void ZlibUncompressLoop(benchmark::State& State)
{
    const TArchive& Archive = SkinArchive();
    int64_t Total = 0;
    for (auto _ : State) {
        for (size_t I = 0; I < Archive.ZlibMembers.size(); ++I) {
            // Out is sized from the recorded uncompressed size. uncompress reads that capacity
            // from Length and writes the produced length back into it.
            std::vector<uint8_t> Out(Archive.Sizes[I]);
            uLongf Length = static_cast<uLongf>(Out.size());
            const std::string& In = Archive.ZlibMembers[I];
            if (uncompress(Out.data(), &Length, reinterpret_cast<const Bytef*>(In.data()), static_cast<uLong>(In.size())) != Z_OK)
                State.SkipWithError("uncompress failed");
            Total += static_cast<int64_t>(Length);
        }
    }
    benchmark::DoNotOptimize(Total);
    State.SetBytesProcessed(Total);
}
BENCHMARK(ZlibUncompressLoop)->Unit(benchmark::kMillisecond);

}  // namespace
