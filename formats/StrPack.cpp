/*
 * Gives read streams over a skin's named files. TDirStrPack opens them from a folder, and
 * TZIPStrPack decodes matching ZIP members into memory streams. TCachedZIPStrPack puts a block
 * cache between the archive and that ZIP pack, and OpenSkinPack picks the kind from the path.
 */
#include "StrPack.h"

#include "Paths.h"
#include "TextUtils.h"

std::unique_ptr<TStream> TStreamPack::Open(std::string_view)
{
    return nullptr;
}

std::unique_ptr<TStream> TDirStrPack::Open(std::string_view Name)
{
    std::string Path = FDirectory;
    // A '/' is added only when missing, so "skins/blue" with "main.png" gives
    // "skins/blue/main.png".
    if (!Path.empty() && Path.back() != '/')
        Path += '/';
    Path += Name;
    return TFileStream::Open(Path, TFileMode::Read);
}

TZIPStrPack::TZIPStrPack(TStream* Archive)
{
    FZip.Open(Archive);
}

std::unique_ptr<TStream> TZIPStrPack::Open(std::string_view Name)
{
    std::vector<uint8_t> Bytes;
    auto& Entries = FZip.Entries();
    for (size_t I = 0; I < Entries.size(); ++I) {
        if (!SameText(Entries[I].FileName, Name))
            continue;
        FZip.Extract(I);
        std::vector<uint8_t>& Content = Entries[I].Content;
        // The usual single match moves into the stream without a copy; the
        // pack keeps no second copy of what it handed out.
        if (Bytes.empty())
            Bytes.swap(Content);
        else
            Bytes.insert(Bytes.end(), Content.begin(), Content.end());
        Content = {};
    }
    return std::make_unique<TMemoryStream>(std::move(Bytes));
}

TCachedZIPStrPack::TCachedZIPStrPack(TStream* Archive) : FCached(Archive, 16384, 2), FPack(&FCached) {}

// Members are built in declaration order, so FOwned holds the archive before FCached wraps it and
// FPack indexes through the cache.
TCachedZIPStrPack::TCachedZIPStrPack(std::unique_ptr<TStream> Archive)
    : FOwned(std::move(Archive)), FCached(FOwned.get(), 16384, 2), FPack(&FCached)
{
}

std::unique_ptr<TStreamPack> OpenSkinPack(const std::string& Path)
{
    if (DirectoryExists(Path))
        return std::make_unique<TDirStrPack>(Path);
    if (auto File = TFileStream::Open(Path, TFileMode::Read))
        return std::make_unique<TCachedZIPStrPack>(std::move(File));
    return nullptr;
}
