// A report template file over arbitrary bytes: the mask line is dropped, the
// rest split and filled for a readable MPEG audio file and a missing one.
// It must never crash, and header and footer must come out as they stand.
#include "PListReport.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>

namespace {

// A 1 000-byte MPEG audio file, removed when the fuzzer ends.
struct TMp3File {
    std::string Path = "/tmp/valmora-fuzz-report-" + std::to_string(::getpid()) + ".mp3";
    TMp3File()
    {
        if (FILE* File = std::fopen(Path.c_str(), "wb")) {
            const unsigned char Frame[4] = {0xFF, 0xFB, 0x90, 0x00};
            std::fwrite(Frame, 1, sizeof Frame, File);
            for (int I = 0; I < 996; ++I)
                std::fputc(0, File);
            std::fclose(File);
        }
    }
    ~TMp3File() { ::unlink(Path.c_str()); }
};

const std::string& Mp3File()
{
    static const TMp3File File;
    return File.Path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    const std::string Text = DropMaskLine(std::string_view(reinterpret_cast<const char*>(Data), Size));
    TPlayListReport Report(Text);
    std::string Out;
    Report.Write({Mp3File(), "/nonexistent/valmora-fuzz.avi"}, [&Out](std::string_view Bytes) { Out += Bytes; });
    const TReportTemplate& T = Report.Template();
    if (!T.HasEntries && Out != Text)
        __builtin_trap();
    if (T.HasEntries
        && (Out.compare(0, T.Header.size(), T.Header) != 0 || Out.size() < T.Header.size() + T.Footer.size()
            || Out.compare(Out.size() - T.Footer.size(), T.Footer.size(), T.Footer) != 0))
        __builtin_trap();
    return 0;
}
