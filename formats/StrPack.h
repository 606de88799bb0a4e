// Stream packs: the named files of a skin, whether the skin lies in a
// folder or in a ZIP archive (a user's file or the built-in default skin).
#pragma once

#include "CachedStream.h"
#include "PKZip.h"
#include "Streams.h"

#include <memory>
#include <string>
#include <string_view>

class TStreamPack {
public:
    TStreamPack() = default;
    TStreamPack(const TStreamPack&) = delete;
    TStreamPack& operator=(const TStreamPack&) = delete;
    virtual ~TStreamPack() = default;

    // A new read stream over the named member, owned by the caller; none
    // when the pack cannot give one.
    virtual std::unique_ptr<TStream> Open(std::string_view Name);
};

// Members are files under Directory.
class TDirStrPack : public TStreamPack {
public:
    explicit TDirStrPack(std::string Directory) : FDirectory(std::move(Directory)) {}
    // None when the file is missing or cannot be read.
    std::unique_ptr<TStream> Open(std::string_view Name) override;
    const std::string& Directory() const { return FDirectory; }

private:
    std::string FDirectory;
};

// Members of a ZIP archive, indexed once when the pack is made.
class TZIPStrPack : public TStreamPack {
public:
    // Archive is not owned and must outlive the pack; it is read from its
    // current position.
    explicit TZIPStrPack(TStream* Archive);
    // A memory stream at position 0 holding every member whose stored name
    // equals Name ignoring ASCII case, concatenated in archive order; empty
    // (not none) when nothing matches. Names are compared as stored, with
    // their "/" separators.
    std::unique_ptr<TStream> Open(std::string_view Name) override;
    TPKZIP& Zip() { return FZip; }

private:
    TPKZIP FZip;
};

// A ZIP archive read through a block cache of its own: 16 KiB blocks, two
// of them (the central directory and the member being read), so the many
// small reads of the archive scan become block reads of the file.
class TCachedZIPStrPack : public TStreamPack {
public:
    // Archive is not owned and must outlive the pack.
    explicit TCachedZIPStrPack(TStream* Archive);
    // The pack owns Archive.
    explicit TCachedZIPStrPack(std::unique_ptr<TStream> Archive);
    std::unique_ptr<TStream> Open(std::string_view Name) override { return FPack.Open(Name); }

private:
    std::unique_ptr<TStream> FOwned;
    TCachedStream FCached;
    TZIPStrPack FPack;
};

// The skin at Path: the folder when Path names one, otherwise the file read
// as a ZIP archive; none when there is neither. Start-up, the skin selector
// and "--skin-check" all open skins here.
std::unique_ptr<TStreamPack> OpenSkinPack(const std::string& Path);
