#include "InfoCommand.h"

#include "CachedFile.h"
#include "Entities.h"
#include "Language.h"
#include "MediaDetector.h"
#include "MediaInfo.h"
#include "MultiLog.h"
#include "PListReport.h"
#include "Paths.h"
#include "Streams.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr std::string_view ProgramName = "valmora";

// The built-in text: the file's lines, then one line per stream.
constexpr std::string_view FileTemplate =
    "  Format:    %FileFormat%\n"
    "  Duration:  %Duration% (%DurationText%)\n"
    "  Size:      %SizeB% bytes (%SizeMb%)\n"
    "  Artist:    %Artist%\n"
    "  Title:     %Title%\n";
// Lines for the tags only some files carry.
constexpr std::pair<std::string_view, std::string_view> OptionalLines[] = {
    {"Album", "  Album:     %Album%\n"}, {"Track", "  Track:     %Track%\n"}, {"Date", "  Date:      %Date%\n"}};
constexpr std::string_view VideoTemplate = "%VideoCodec%, %VideoWidth%x%VideoHeight% (%VideoAspectRatio%), %VideoFPS%";
// The report's audio cell: no bit rate printed when none is known.
constexpr std::string_view AudioTemplate = "%Audio%";

// Words for the "Info." keys the language table does not hold.
struct TDefaultText {
    std::string_view Key;
    std::string_view Text;
};
constexpr TDefaultText DefaultTexts[] = {
    {"Info.Hour", "h"},     {"Info.Min", "min"},       {"Info.Sec", "s"},
    {"Info.Hz", "Hz"},      {"Info.Mono", "Mono"},     {"Info.Stereo", "Stereo"},
    {"Info.Channels", "channels"}, {"Info.KBitPerSec", "kbit/s"},
};

struct TOptions {
    bool Info = false;
    bool HasTemplate = false;
    std::string TemplatePath;
    std::vector<std::string> Files;
    std::string Error;  // why the arguments cannot be used
};

// Leading options only: the first other argument starts the files, and "--"
// ends the options explicitly (for a file named "--info").
TOptions ParseArguments(int Argc, char** Argv)
{
    TOptions Options;
    constexpr std::string_view TemplateOption = "--info-template";
    int I = 1;
    for (; I < Argc; ++I) {
        const std::string_view Arg = Argv[I];
        if (Arg == "--info") {
            Options.Info = true;
        } else if (Arg == TemplateOption) {
            Options.HasTemplate = true;
            if (I + 1 >= Argc) {
                Options.Error = "--info-template needs a template file";
                return Options;
            }
            Options.TemplatePath = Argv[++I];
        } else if (Arg.substr(0, TemplateOption.size() + 1) == std::string(TemplateOption) + "=") {
            Options.HasTemplate = true;
            Options.TemplatePath = std::string(Arg.substr(TemplateOption.size() + 1));
        } else if (Arg == "--") {
            ++I;
            break;
        } else {
            break;
        }
    }
    Options.Files.assign(Argv + I, Argv + Argc);
    return Options;
}

// Empty when the file can be opened for reading and is no folder, otherwise
// the reason it cannot.
std::string CannotRead(const std::string& Path)
{
    const int Handle = ::open(Path.c_str(), O_RDONLY | O_CLOEXEC);
    if (Handle < 0)
        return std::strerror(errno);
    struct stat Info {};
    const bool Folder = ::fstat(Handle, &Info) == 0 && S_ISDIR(Info.st_mode);
    ::close(Handle);
    return Folder ? std::strerror(EISDIR) : std::string();
}

void ReportUnreadable(const std::string& Path, const std::string& Reason)
{
    std::fprintf(stderr, "%s: cannot open %s: %s\n", ProgramName.data(), Path.c_str(), Reason.c_str());
}

// A file that opens but holds nothing this program can describe.
void ReportNotMedia(const std::string& Path)
{
    std::fprintf(stderr, "%s: %s: not a media file I can read\n", ProgramName.data(), Path.c_str());
}

void Print(std::string_view Text) { std::fwrite(Text.data(), 1, Text.size(), stdout); }

// "h:mm:ss.zzz" of a time in 100-ns units, as "%Duration%" shows it.
std::string ClockText(int64_t Time)
{
    const int64_t Millis = Time / 10000;
    char Text[64];
    std::snprintf(Text, sizeof Text, "%lld:%.2d:%.2d.%.3d", static_cast<long long>(Millis / 3600000),
                  static_cast<int>(Millis / 60000 % 60), static_cast<int>(Millis / 1000 % 60),
                  static_cast<int>(Millis % 1000));
    return Text;
}

// GStreamer starts only when a file needs the system detector: AVI and MPEG
// audio files are described without it, and quickly.
// The answer for the last file is kept: a template run asks about each file
// twice (is it media, then its row).
class TLazyDetector : public TMediaDetector {
public:
    bool Detect(const std::string& FileName, TDetectedStreams& Streams) override
    {
        if (FileName != FLastName) {
            if (!FDetector)
                FDetector = std::make_unique<TGstMediaDetector>();
            FLastStreams = {};
            FLastResult = FDetector->Detect(FileName, FLastStreams);
            FLastName = FileName;
        }
        Streams = FLastStreams;
        return FLastResult;
    }

private:
    std::unique_ptr<TGstMediaDetector> FDetector;
    std::string FLastName;
    TDetectedStreams FLastStreams;
    bool FLastResult = false;
};

// Whether the media information describes some stream of the file.
bool IsMedia(const std::string& Path, TMediaDetector& Detector)
{
    TCachedFile File(Path);
    TMediaInfo Info(File);
    Info.SetMediaDetector(&Detector);
    Info.RetreiveInfo();
    return Info.HasMedia();
}

// The English language table, with plain words where it has no "Info." text.
TTranslateFunc EnglishTranslator()
{
    auto Language = std::make_shared<TLanguageManager>();
    auto English = OpenResource("LangEn");
    Language->LoadFromStream(English.get());
    return [Language](std::string_view Key) {
        std::string Text = Language->Translate(Key);
        if (Text == "<" + std::string(Key) + ">")
            for (const TDefaultText& Default : DefaultTexts)
                if (SameText(Default.Key, Key))
                    return std::string(Default.Text);
        return Text;
    };
}

// The built-in description of one file. Streams beyond the first are shown
// through the same placeholders by bringing each to the front in turn.
std::string Describe(const std::string& Path, TMediaInfo& Info)
{
    std::string Text = Path + "\n";
    // "%SizeB%" is empty for an empty file; a number reads better here.
    Text += Info.ReplaceTAGs(Info.FileSize == 0 ? ReplaceTextNoCase(FileTemplate, "%SizeB%", "0")
                                                : std::string(FileTemplate));
    for (const auto& [Field, Line] : OptionalLines) {
        const std::string& Value = Field == "Album" ? Info.Album : Field == "Track" ? Info.Track : Info.Date;
        if (!Value.empty())
            Text += Info.ReplaceTAGs(Line);
    }
    for (size_t I = 0; I < Info.VideoStreams.size(); ++I) {
        std::swap(Info.VideoStreams.front(), Info.VideoStreams[I]);
        Text += "  Video " + std::to_string(I + 1) + ":   " + Info.ReplaceTAGs(VideoTemplate) + ", "
            + ClockText(Info.VideoStreams.front().Duration) + "\n";
        std::swap(Info.VideoStreams.front(), Info.VideoStreams[I]);
    }
    for (size_t I = 0; I < Info.AudioStreams.size(); ++I) {
        std::swap(Info.AudioStreams.front(), Info.AudioStreams[I]);
        Text += "  Audio " + std::to_string(I + 1) + ":   " + Info.ReplaceTAGs(AudioTemplate) + ", "
            + ClockText(Info.AudioStreams.front().Duration) + "\n";
        std::swap(Info.AudioStreams.front(), Info.AudioStreams[I]);
    }
    for (size_t I = 0; I < Info.OtherStreams.size(); ++I)
        Text += "  Other " + std::to_string(I + 1) + ":   " + Info.OtherStreams[I].TypeName + ", "
            + ClockText(Info.OtherStreams[I].Duration) + "\n";
    if (Info.Broken)
        Text += "  Warning:   the file is shorter than its header says\n";
    return Text;
}

int Finish(int Code)
{
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        std::fprintf(stderr, "%s: cannot write the output: %s\n", ProgramName.data(), std::strerror(errno));
        return 1;
    }
    return Code;
}

int RunBuiltIn(const std::vector<std::string>& Files)
{
    TLazyDetector Detector;
    const TTranslateFunc Translate = EnglishTranslator();
    int Code = 0;
    bool First = true;
    for (const std::string& Path : Files) {
        // A stream is not read: its address says what it is.
        if (IsStreamAddress(Path)) {
            if (!First)
                Print("\n");
            First = false;
            Print(Path + "\n  Format:    stream\n");
            continue;
        }
        if (const std::string Reason = CannotRead(Path); !Reason.empty()) {
            ReportUnreadable(Path, Reason);
            Code = 1;
            continue;
        }
        TCachedFile File(Path);
        TMediaInfo Info(File);
        Info.SetMediaDetector(&Detector);
        Info.SetTranslator(Translate);
        Info.RetreiveInfo();
        if (!Info.HasMedia()) {
            ReportNotMedia(Path);
            Code = 1;
            continue;
        }
        if (!First)
            Print("\n");
        First = false;
        Print(Describe(Path, Info));
    }
    return Finish(Code);
}

int RunTemplate(const std::string& TemplatePath, const std::vector<std::string>& Files)
{
    std::string TemplateText;
    std::string Mask;
    if (!LoadReportTemplate(TemplatePath, TemplateText, &Mask)) {
        std::string Reason = CannotRead(TemplatePath);
        if (Reason.empty())
            Reason = "read error";
        std::fprintf(stderr, "%s: cannot read the template %s: %s\n", ProgramName.data(), TemplatePath.c_str(),
                     Reason.c_str());
        return 2;
    }
    TLazyDetector Detector;
    TPlayListReport Report(TemplateText, ReportTemplateKind(Mask, TemplateText));
    Report.SetMediaDetector(&Detector);
    Report.SetTranslator(EnglishTranslator());
    const TReportTemplate& Parts = Report.Template();
    int Code = 0;
    Print(Parts.Header);
    for (size_t I = 0; I < Files.size(); ++I) {
        if (IsStreamAddress(Files[I])) {
            // Its row says "stream" and nothing read from it.
            if (Parts.HasEntries)
                Print(Report.EntryText(Files[I], static_cast<int64_t>(I) + 1));
            continue;
        }
        if (const std::string Reason = CannotRead(Files[I]); !Reason.empty()) {
            ReportUnreadable(Files[I], Reason);
            Code = 1;
            continue;
        }
        if (!IsMedia(Files[I], Detector)) {
            ReportNotMedia(Files[I]);
            Code = 1;
            continue;
        }
        // Numbered by the file's place on the command line, so a row keeps
        // its number when an earlier file is missing.
        if (Parts.HasEntries)
            Print(Report.EntryText(Files[I], static_cast<int64_t>(I) + 1));
    }
    if (Parts.HasEntries)
        Print(Parts.Footer);
    return Finish(Code);
}

}  // namespace

int RunInfoCommand(int Argc, char** Argv)
{
    const TOptions Options = ParseArguments(Argc, Argv);
    if (!Options.Error.empty()) {
        std::fprintf(stderr, "%s: %s\n", ProgramName.data(), Options.Error.c_str());
        return 2;
    }
    if (!Options.Info && !Options.HasTemplate)
        return -1;
    if (Options.Files.empty()) {
        if (!Options.HasTemplate)
            return -1;
        std::fprintf(stderr, "%s: --info-template needs files to describe\n", ProgramName.data());
        return 2;
    }
    LogWrite("+RunInfoCommand");
    const int Code = Options.HasTemplate ? RunTemplate(Options.TemplatePath, Options.Files) : RunBuiltIn(Options.Files);
    LogWrite("-RunInfoCommand");
    return Code;
}
