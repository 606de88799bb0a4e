/*
 * Builds playlist reports from a template: the text is split at the entry markers, each copy of
 * the entry part is numbered and coloured, then filled by TMediaInfo, and header, entries and
 * footer are streamed to a TReplacingFile that is committed only when the run ends uncancelled.
 * Template files are found in a folder, and their first line becomes a save-dialog filter;
 * ChooseReportTemplate maps the dialog's 1-based filter index back to the built-in template or to
 * a file. TReportJob runs SaveToFile on its own thread, publishing progress through atomics and
 * handing any exception to Result.
 */
#include "PListReport.h"

#include "CachedFile.h"
#include "MultiLog.h"
#include "PList.h"
#include "Paths.h"
#include "ReplacingFile.h"
#include "Streams.h"
#include "TextStream.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace fs = std::filesystem;

namespace {

// Both markers are found with FindNoCase, so "%entrystart%" in a template works as well.
constexpr std::string_view EntryStartMarker = "%EntryStart%";
constexpr std::string_view EntryEndMarker = "%EntryEnd%";

// Upper bound on what is read of a template file to find its mask line: a
// mask is a few characters, and a stray large file must not be read whole
// just to build the dialog.
constexpr size_t MaskReadLimit = 4096;

// Only A-Z are folded; every other byte, UTF-8 included, must match exactly.
char LowerASCII(char C) { return C >= 'A' && C <= 'Z' ? static_cast<char>(C - 'A' + 'a') : C; }

// Plain scan from From; npos for an empty Name, a Text shorter than Name, or a From too late for
// Name to fit, e.g. Text "a%entrystart%b" and Name "%EntryStart%" give 1.
size_t FindNoCase(std::string_view Text, std::string_view Name, size_t From = 0)
{
    if (Name.empty() || Text.size() < Name.size())
        return std::string_view::npos;
    for (size_t I = From; I + Name.size() <= Text.size(); ++I) {
        size_t K = 0;
        while (K < Name.size() && LowerASCII(Text[I + K]) == LowerASCII(Name[K]))
            ++K;
        if (K == Name.size())
            return I;
    }
    return std::string_view::npos;
}

bool HasTxtExtension(const std::string& Name)
{
    // A name of exactly ".txt" is rejected: something must come before the extension, so
    // "Brief.TXT" passes and ".txt" does not.
    if (Name.size() <= 4)
        return false;
    std::string Ext = Name.substr(Name.size() - 4);
    for (char& C : Ext)
        C = LowerASCII(C);
    return Ext == ".txt";
}

// Report files are replaced only once complete (a failed or cancelled
// report never destroys the previous one); failures become EInOutError.
void Check(const TReplacingFile& File, bool Ok)
{
    // Raises when the last call failed or the file has failed earlier, with the file's own error
    // text.
    if (!Ok || File.Failed())
        throw EInOutError("Cannot write the file " + File.Error());
}

}  // namespace

TReportTemplate SplitReportTemplate(std::string_view Text)
{
    TReportTemplate Result;
    const size_t Start = FindNoCase(Text, EntryStartMarker);
    // End is only searched after the start marker, so "A%EntryEnd%B%EntryStart%C" has no End and
    // is written whole as header.
    const size_t End = Start == std::string_view::npos
        ? std::string_view::npos
        : FindNoCase(Text, EntryEndMarker, Start + EntryStartMarker.size());
    if (End == std::string_view::npos) {
        // Without both markers there is no entry part to repeat: the text is
        // written once, as it stands.
        Result.Header = std::string(Text);
        return Result;
    }
    Result.Header = std::string(Text.substr(0, Start));
    // For "H%EntryStart%E%EntryEnd%F", Start is 1 and End is 14, so Entry is substr(13, 1) = "E"
    // and Footer is substr(24) = "F".
    Result.Entry = std::string(Text.substr(Start + EntryStartMarker.size(), End - Start - EntryStartMarker.size()));
    Result.Footer = std::string(Text.substr(End + EntryEndMarker.size()));
    Result.HasEntries = true;
    return Result;
}

std::string_view BriefHTMLTemplate()
{
    // Static storage, so the returned view stays valid for the whole run.
    static constexpr std::string_view Text =
        "<HTML>\r\n"
        "<HEAD>\r\n"
        "<META http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">\r\n"
        "<TITLE>Valmora playlist report</TITLE>\r\n"
        "<STYLE type=\"text/css\">\r\n"
        "BODY { background-color: white; color: black; font-family: Tahoma, sans-serif; }\r\n"
        "TD { font-family: Tahoma, sans-serif; font-size: 8pt; }\r\n"
        "TH { font-family: Tahoma, sans-serif; font-size: 9pt; }\r\n"
        "</STYLE>\r\n"
        "</HEAD>\r\n"
        "<BODY>\r\n"
        "<TABLE cellspacing=\"1\" cellpadding=\"3\" bgcolor=\"gray\" align=\"center\" width=\"95%\">\r\n"
        "<TR bgcolor=\"#CCCCCC\"><TH>No</TH><TH>File Name</TH><TH>Duration</TH><TH>Artist/Title</TH>"
        "<TH>Video</TH><TH>Audio</TH><TH>File Size</TH></TR>\r\n"
        "%EntryStart%"
        "<TR bgcolor=\"%CellColor%\"><TD bgcolor=\"#CCCCCC\">%No%</TD><TD>%FileName%</TD><TD>%DurationText%</TD>"
        // One cell per stream kind: "-" for a file without one.
        "<TD>%Artist%<BR>%Title%</TD><TD>%Video%</TD><TD>%Audio%</TD><TD>%SizeMb%</TD></TR>\r\n"
        "%EntryEnd%"
        "</TABLE></BODY></HTML>";
    return Text;
}

std::string NumberReportEntry(std::string_view Entry, int64_t Number)
{
    const std::string Numbered = ReplaceTextNoCase(Entry, "%No%", std::to_string(Number));
    // %No% is replaced before %CellColor%; number 3 gives "#EEFFFF", number 4 gives "#FFFFEE".
    return ReplaceTextNoCase(Numbered, "%CellColor%", Number % 2 != 0 ? "#EEFFFF" : "#FFFFEE");
}

std::string ReportTemplateFolder() { return ProgramFolder() + "Report/"; }

std::vector<TReportTemplateFile> ListReportTemplates(const std::string& Folder)
{
    std::vector<TReportTemplateFile> Files;
    std::error_code Error;
    // The error_code forms never throw: a missing folder gives an empty list, and a failed step
    // ends the scan, keeping the files found so far.
    fs::directory_iterator It(Folder, Error);
    for (; !Error && It != fs::directory_iterator(); It.increment(Error)) {
        std::error_code StatError;
        // Entries whose type cannot be read are skipped like directories.
        if (!It->is_regular_file(StatError))
            continue;
        const std::string Name = It->path().filename().string();
        if (!HasTxtExtension(Name))
            continue;
        auto Stream = TFileStream::Open(It->path().string(), TFileMode::Read);
        if (!Stream)
            continue;
        std::string Head(MaskReadLimit, '\0');
        // At most MaskReadLimit bytes are read; a negative read result becomes an empty head
        // rather than a huge resize.
        Head.resize(static_cast<size_t>(std::max<int64_t>(0, Stream->Read(Head.data(), static_cast<int64_t>(Head.size())))));
        TReportTemplateFile File;
        File.Path = It->path().string();
        File.Name = Name.substr(0, Name.size() - 4);
        // The mask is the trimmed first line; with no LF in the head, the whole head (up to 4096
        // bytes) is the mask.
        File.Mask = TrimText(std::string_view(Head).substr(0, Head.find('\n')));
        Files.push_back(std::move(File));
    }
    // Byte order of the names, so upper-case names sort before lower-case ones.
    std::sort(Files.begin(), Files.end(),
              [](const TReportTemplateFile& A, const TReportTemplateFile& B) { return A.Name < B.Name; });
    return Files;
}

std::string DropMaskLine(std::string_view FileText)
{
    const size_t LineEnd = FileText.find('\n');
    // A file of a single line has no template text at all.
    return LineEnd == std::string_view::npos ? std::string() : std::string(FileText.substr(LineEnd + 1));
}

bool LoadReportTemplate(const std::string& Path, std::string& Text, std::string* Mask)
{
    std::vector<uint8_t> Bytes;
    // On a read failure Text and Mask are left untouched.
    if (!ReadWholeFile(Path, Bytes))
        return false;
    const std::string_view All(reinterpret_cast<const char*>(Bytes.data()), Bytes.size());
    Text = DropMaskLine(All);
    // The mask comes from the same bytes, so the file is read once.
    if (Mask)
        *Mask = TrimText(All.substr(0, All.find('\n')));
    return true;
}

TTemplateKind ReportTemplateKind(std::string_view Mask, std::string_view Text)
{
    // ".htm" also matches ".html" masks, being a substring; "<html" may appear anywhere in the
    // text.
    const bool HTML = FindNoCase(Mask, ".htm") != std::string_view::npos || FindNoCase(Text, "<html") != std::string_view::npos;
    return HTML ? TTemplateKind::HTML : TTemplateKind::Text;
}

std::string WithPatternExtension(const std::string& Path, std::string_view Pattern)
{
    const size_t Slash = Path.rfind('/');
    const std::string_view Name = std::string_view(Path).substr(Slash == std::string::npos ? 0 : Slash + 1);
    // A name that already has a dot (".hidden" too) or a Path ending in "/" is left as it is.
    if (Name.empty() || Name.find('.') != std::string_view::npos)
        return Path;
    const std::string_view First = Pattern.substr(0, Pattern.find(';'));
    // "*." alone is too short to name an extension.
    if (First.size() < 3 || First.substr(0, 2) != "*.")
        return Path;
    const std::string_view Extension = First.substr(1);
    // "*.*" and masks with wildcards in the extension name no extension.
    if (Extension.find_first_of("*?[") != std::string_view::npos)
        return Path;
    // E.g. "/tmp/list" with "*.htm;*.html" gives "/tmp/list.htm".
    return Path + std::string(Extension);
}

std::vector<TReportFilter> ReportFilters(const std::vector<TReportTemplateFile>& Files)
{
    std::vector<TReportFilter> Filters;
    // Kept first so filter index 1 means the built-in template in ChooseReportTemplate.
    Filters.push_back({"Brief HTML (*.htm;*.html)", "*.htm;*.html"});
    for (const TReportTemplateFile& File : Files)
        Filters.push_back({File.Name + " (" + File.Mask + ")", File.Mask});
    return Filters;
}

bool ChooseReportTemplate(int FilterIndex, const std::vector<TReportTemplateFile>& Files, std::string& Text,
                          TTemplateKind* Kind)
{
    if (FilterIndex == 1) {
        Text = std::string(BriefHTMLTemplate());
        if (Kind)
            *Kind = TTemplateKind::HTML;
        return true;
    }
    // Valid file indices run from 2 to Files.size() + 1: with two files, 3 picks Files[1] and 4 is
    // refused.
    if (FilterIndex < 2 || static_cast<size_t>(FilterIndex - 1) > Files.size())
        return false;
    const TReportTemplateFile& File = Files[static_cast<size_t>(FilterIndex - 2)];
    if (!LoadReportTemplate(File.Path, Text))
        return false;
    if (Kind)
        *Kind = ReportTemplateKind(File.Mask, Text);
    return true;
}

std::string TPlayListReport::EntryText(const std::string& FileName, int64_t Number) const
{
    // The number and colour go in before the media tags, which TMediaInfo replaces from its file.
    const std::string Numbered = NumberReportEntry(FTemplate.Entry, Number);
    TCachedFile File(FileName);
    TMediaInfo Info(File);
    Info.SetMediaDetector(FDetector);
    if (FTranslate)
        Info.SetTranslator(FTranslate);
    Info.RetreiveInfo();
    return Info.ReplaceTAGs(Numbered, FKind);
}

bool TPlayListReport::Write(const std::vector<std::string>& FileNames, const TReportOutput& Output,
                            const TReportProgress& Progress) const
{
    Output(FTemplate.Header);
    // The header is written even without an entry part; Progress is then never asked.
    if (!FTemplate.HasEntries)
        return true;
    const auto Total = static_cast<int64_t>(FileNames.size());
    for (int64_t I = 0; I < Total; ++I) {
        // Asked before each entry with the count written so far; a refusal returns at once, before
        // that entry and without the footer.
        if (Progress && !Progress(I, Total))
            return false;
        Output(EntryText(FileNames[static_cast<size_t>(I)], I + 1));
    }
    Output(FTemplate.Footer);
    return true;
}

bool TPlayListReport::SaveToFile(const std::vector<std::string>& FileNames, const std::string& Path,
                                 const TReportProgress& Progress) const
{
    LogWrite("+TPlayListReport.SaveToFile(" + Path + ")");
    // Stays false on cancel, so Commit is skipped and the replacing file is not committed.
    bool Completed = false;
    try {
        TReplacingFile File(Path);
        // Tests the freshly opened file, so a file that cannot be created throws before any media
        // is read.
        Check(File, true);
        // Entries are written as they are made: a long playlist never holds
        // the whole report in memory.
        Completed = Write(FileNames, [&File](std::string_view Bytes) { Check(File, File.Write(Bytes)); }, Progress);
        if (Completed)
            Check(File, File.Commit());
    } catch (const EInOutError& Error) {
        LogWrite(std::string("TPlayListReport.SaveToFile! ") + Error.what());
        LogWrite("-TPlayListReport.SaveToFile(FAIL)");
        throw;
    }
    LogWrite(Completed ? "-TPlayListReport.SaveToFile" : "-TPlayListReport.SaveToFile(cancelled)");
    return Completed;
}

TReportJob::TReportJob(const TPlayListReport& Report, std::vector<std::string> FileNames, std::string Path)
    : FReport(Report), FFileNames(std::move(FileNames)), FPath(std::move(Path))
{
    // Started in the body, after every member the lambda reads has been initialised.
    FThread = std::thread([this] {
        try {
            FCompleted = FReport.SaveToFile(FFileNames, FPath, [this](int64_t Done, int64_t) {
                FDone = Done;
                // Records progress and stops the report once Cancel has been called.
                return !FCancel.load();
            });
            if (FCompleted)
                FDone = Total();
        } catch (...) {
            // Any exception is kept, not only EInOutError, and raised again from Result.
            FError = std::current_exception();
        }
        FFinished = true;
    });
}

TReportJob::~TReportJob()
{
    // Cancel first, so the join waits only for the entry in hand.
    Cancel();
    if (FThread.joinable())
        FThread.join();
}

bool TReportJob::Result()
{
    // Joining makes FCompleted and FError safe to read; on a second call the thread is no longer
    // joinable.
    if (FThread.joinable())
        FThread.join();
    if (FError)
        std::rethrow_exception(std::exchange(FError, nullptr));
    return FCompleted;
}

std::vector<std::string> ReportFileNames(const TPlayList& PlayList)
{
    std::vector<std::string> Names;
    Names.reserve(PlayList.Entries.size());
    for (const TEntry& Entry : PlayList.Entries)
        Names.push_back(Entry.FileName);
    return Names;
}
