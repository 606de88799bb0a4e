// Playlist reports: one row per playlist entry written through a template,
// text or HTML. A template is a header, an entry part written once per
// entry, and a footer, split at "%EntryStart%" and "%EntryEnd%". Each copy of
// the entry part gets its number ("%No%"), its row colour ("%CellColor%")
// and then the media information of its file. The built-in template is a
// brief HTML table; more templates are the ".txt" files of "Report/" beside
// the program, whose first line is the file mask offered in the save dialog.
//
// HTML templates get their tag and file-name text escaped. A long report is
// written on a worker thread (TReportJob) so the window can show progress
// and cancel it.
//
// No toolkit here: the save dialog, the progress window and opening the
// result live in PListReportUI.h.
#pragma once

#include "MediaInfo.h"

#include <atomic>
#include <exception>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

class TPlayList;

// The report file could not be created or written.
class EInOutError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct TReportTemplate {
    std::string Header;
    std::string Entry;
    std::string Footer;
    // False when the markers are missing or out of order: then the whole
    // text is the header and the report holds no entries.
    bool HasEntries = false;
};

// Splits a template at the first "%EntryStart%" and the first "%EntryEnd%"
// after it (markers matched without regard to ASCII case).
TReportTemplate SplitReportTemplate(std::string_view Text);

// The built-in "Brief HTML" template.
std::string_view BriefHTMLTemplate();

// "%No%" becomes the 1-based number, then "%CellColor%" "#EEFFFF" for odd
// and "#FFFFEE" for even numbers (both without regard to case).
std::string NumberReportEntry(std::string_view Entry, int64_t Number);

// A template file of "Report/".
struct TReportTemplateFile {
    std::string Path;
    std::string Name;  // the file name without its ".txt"
    std::string Mask;  // the first line, e.g. "*.htm"
};

// The template folder beside the program, ending in "/".
std::string ReportTemplateFolder();
// The ".txt" files of Folder (any case of the extension) with their masks,
// sorted by name so the dialog lists them the same way every time.
std::vector<TReportTemplateFile> ListReportTemplates(const std::string& Folder);
// The template text of a file's bytes: everything up to and including the
// first LF (the mask line) dropped; empty without a LF.
std::string DropMaskLine(std::string_view FileText);
// Reads a template file without its mask line (given in Mask when asked);
// false when it cannot be read.
bool LoadReportTemplate(const std::string& Path, std::string& Text, std::string* Mask = nullptr);
// HTML when the mask names ".htm" or ".html" files, or the text holds an
// "<html" element; plain text otherwise.
TTemplateKind ReportTemplateKind(std::string_view Mask, std::string_view Text);
// Path with the first extension of a "*.ext;*.other" pattern added when its
// file name has none; unchanged when it has one or the pattern names none.
std::string WithPatternExtension(const std::string& Path, std::string_view Pattern);

// The save dialog's choices, description and pattern: "Brief HTML" first,
// then one per template file ("Name (mask)", mask).
struct TReportFilter {
    std::string Description;
    std::string Pattern;
};
std::vector<TReportFilter> ReportFilters(const std::vector<TReportTemplateFile>& Files);
// The template chosen by a 1-based filter index: 1 is the built-in one, k
// is the (k - 1)-th file; Kind (when asked) tells HTML from text. False when
// the index is out of range or the file cannot be read.
bool ChooseReportTemplate(int FilterIndex, const std::vector<TReportTemplateFile>& Files, std::string& Text,
                          TTemplateKind* Kind = nullptr);

// Told before each entry how many are done out of how many; returning false
// cancels the report.
using TReportProgress = std::function<bool(int64_t Done, int64_t Total)>;
using TReportOutput = std::function<void(std::string_view Bytes)>;

class TPlayListReport {
public:
    explicit TPlayListReport(std::string_view TemplateText, TTemplateKind Kind = TTemplateKind::Text)
        : FTemplate(SplitReportTemplate(TemplateText)), FKind(Kind)
    {
    }

    // Passed to every entry's TMediaInfo.
    void SetMediaDetector(TMediaDetector* Detector) { FDetector = Detector; }
    void SetTranslator(TTranslateFunc Translate) { FTranslate = std::move(Translate); }

    const TReportTemplate& Template() const { return FTemplate; }

    // One entry part filled from its file: a TCachedFile and a TMediaInfo
    // are made for it and freed before the text is returned. A file that
    // cannot be read still gives a row.
    std::string EntryText(const std::string& FileName, int64_t Number) const;
    // Header, one entry part per file in order, footer. False when
    // Progress cancelled (what was written so far stays written).
    bool Write(const std::vector<std::string>& FileNames, const TReportOutput& Output,
               const TReportProgress& Progress = {}) const;
    // The report as raw bytes into a temporary file beside Path, renamed over
    // Path once complete: a failure or a cancel leaves an old file as it
    // was. False when cancelled; EInOutError when it cannot be written.
    bool SaveToFile(const std::vector<std::string>& FileNames, const std::string& Path,
                    const TReportProgress& Progress = {}) const;

private:
    TReportTemplate FTemplate;
    TTemplateKind FKind;
    TMediaDetector* FDetector = nullptr;
    TTranslateFunc FTranslate;
};

// A report saved on a worker thread. The report, its detector and its
// translator are used from that thread while the job runs: give it a
// translator that owns its words (FrozenTranslator). Destroying the job
// cancels it and waits for the entry in hand (each detector call has its
// own time limit).
class TReportJob {
public:
    TReportJob(const TPlayListReport& Report, std::vector<std::string> FileNames, std::string Path);
    ~TReportJob();
    TReportJob(const TReportJob&) = delete;
    TReportJob& operator=(const TReportJob&) = delete;

    int64_t Total() const { return static_cast<int64_t>(FFileNames.size()); }
    // Entries written so far.
    int64_t Done() const { return FDone.load(); }
    bool Finished() const { return FFinished.load(); }
    // Stops before the next entry; the old file stays as it was.
    void Cancel() { FCancel = true; }
    // Waits for the end: true when the report was written whole, false when
    // cancelled; the worker's EInOutError is raised here.
    bool Result();

private:
    const TPlayListReport& FReport;
    const std::vector<std::string> FFileNames;
    const std::string FPath;
    std::atomic<int64_t> FDone{0};
    std::atomic<bool> FCancel{false};
    std::atomic<bool> FFinished{false};
    bool FCompleted = false;
    std::exception_ptr FError;
    std::thread FThread;
};

// The file names of a playlist's entries in list order.
std::vector<std::string> ReportFileNames(const TPlayList& PlayList);
