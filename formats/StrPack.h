// Stream packs: the named files of a skin, whether the skin lies in a
// folder or in a ZIP archive (a user's file or the built-in default skin).
#pragma once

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
