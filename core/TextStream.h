// A line reader over any stream, shared by the settings store, the language
// table and the keyboard map.
#pragma once

#include "Streams.h"

// Forwards reads, writes and seeks to a stream it does not own.
class TStreamDecorator : public TStream {
public:
    explicit TStreamDecorator(TStream& Inner) : FInner(Inner) {}
    int64_t Read(void* Buffer, int64_t Count) override { return FInner.Read(Buffer, Count); }
    int64_t Write(const void* Buffer, int64_t Count) override { return FInner.Write(Buffer, Count); }
    int64_t Seek(int64_t Offset, TSeekOrigin Origin) override { return FInner.Seek(Offset, Origin); }
    int64_t Size() override { return FInner.Size(); }

protected:
    TStream& FInner;
};

class TTextStream : public TStreamDecorator {
public:
    using TStreamDecorator::TStreamDecorator;
    // One line with its CR LF kept (callers trim); what is left at the end.
    std::string ReadLine();
    bool EndOfStream() { return Position() == Size(); }
};

// Blanks and control characters (bytes up to 32) trimmed from both ends.
std::string TrimText(std::string_view Text);
