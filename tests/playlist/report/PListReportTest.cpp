/*
 * Tests the playlist report. A template's text is split at its %EntryStart% and %EntryEnd% markers
 * into a header, an entry part and a footer, and the entry part is filled once per file with its
 * number, an alternating cell colour and media details. The result goes to a capture callback or
 * to a file, and the file replaces the old one only when the whole report completes. Template
 * files are read from a folder, each naming its file mask on its first line, and are offered as
 * save-dialog filters after the built-in HTML template. TReportJob runs the same report on a
 * worker thread, and a gated detector holds each entry so the tests can check counting and
 * cancelling between entries.
 */
#include "PListReport.h"

#include "PListFixture.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <regex>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Returns a string of Size bytes whose first bytes are Values and whose remaining bytes are NUL;
// for example four values with Size 4000 give 4 bytes followed by 3996 zeros. The loop writes
// without checking Size, so callers must pass no more Values than Size.
std::string Bytes(std::initializer_list<int> Values, size_t Size)
{
    std::string Text(Size, '\0');
    size_t I = 0;
    for (int V : Values)
        Text[I++] = static_cast<char>(V);
    return Text;
}

// Captures what a report writes.
struct TCapture {
    std::string Text;
    // Each call of the returned output appends its chunk, so several writes join in order; the
    // lambda holds this, so the TCapture must outlive every use of the output.
    TReportOutput Output() { return [this](std::string_view Bytes) { Text += Bytes; }; }
};

// Translator handed to reports: only Info.KBitPerSec becomes real text, which gives the "128
// kbit/s" cell in the raw-bytes test; any other key comes back in angle brackets, so a key that
// leaks into a row would show up in its expected text.
std::string Translate(std::string_view Key)
{
    if (Key == "Info.KBitPerSec")
        return "kbit/s";
    return "<" + std::string(Key) + ">";
}

// Splits at '\n' and drops the newline itself; a trailing newline adds no empty last line, so
// "a\nb\n" and "a\nb" both give {"a", "b"}.
std::vector<std::string> Lines(const std::string& Text)
{
    std::vector<std::string> Result;
    size_t Start = 0;
    for (size_t End = Text.find('\n'); End != std::string::npos; End = Text.find('\n', Start)) {
        Result.push_back(Text.substr(Start, End - Start));
        Start = End + 1;
    }
    // Keeps a last piece that has no newline after it.
    if (Start < Text.size())
        Result.push_back(Text.substr(Start));
    return Result;
}

}  // namespace

// The markers match in any letter case. The entry part runs from the first start marker to the
// first end marker that follows it, so later markers stay text, as in the fourth case where the
// footer is "F%EntryEnd%".
TEST(ReportTemplate, SplitsAtTheFirstMarkersInOrder)
{
    struct TCase {
        const char* Text;
        const char* Header;
        const char* Entry;
        const char* Footer;
        bool HasEntries;
    };
    // Each row holds the input, then the expected header, entry part, footer and HasEntries;
    // whenever HasEntries is false the whole text is in Header and the other two parts are empty,
    // including for the empty input.
    const TCase Cases[] = {
        {"H%EntryStart%E%EntryEnd%F", "H", "E", "F", true},
        {"H%entrystart%E%ENTRYEND%F", "H", "E", "F", true},
        {"%EntryStart%%EntryEnd%", "", "", "", true},
        // A second start marker inside the entry part is plain text of it.
        {"H%EntryStart%A%EntryStart%B%EntryEnd%F%EntryEnd%", "H", "A%EntryStart%B", "F%EntryEnd%", true},
        // Without both markers in order, the text is written once as it is.
        {"H%EntryStart%E", "H%EntryStart%E", "", "", false},
        {"HE%EntryEnd%F", "HE%EntryEnd%F", "", "", false},
        {"H%EntryEnd%E%EntryStart%F", "H%EntryEnd%E%EntryStart%F", "", "", false},
        {"", "", "", "", false},
    };
    // Streaming Case.Text after each expectation names the input that failed.
    for (const TCase& Case : Cases) {
        const TReportTemplate T = SplitReportTemplate(Case.Text);
        EXPECT_EQ(T.Header, Case.Header) << Case.Text;
        EXPECT_EQ(T.Entry, Case.Entry) << Case.Text;
        EXPECT_EQ(T.Footer, Case.Footer) << Case.Text;
        EXPECT_EQ(T.HasEntries, Case.HasEntries) << Case.Text;
    }
}

TEST(ReportTemplate, BuiltInTemplateHasTheTableRowAndFooter)
{
    // The built-in template must split cleanly: the entry part is one table row ending in CR LF,
    // the footer closes the table and the document, and the header carries the title and the
    // column headings.
    const TReportTemplate T = SplitReportTemplate(BriefHTMLTemplate());
    ASSERT_TRUE(T.HasEntries);
    EXPECT_EQ(T.Entry,
              "<TR bgcolor=\"%CellColor%\"><TD bgcolor=\"#CCCCCC\">%No%</TD><TD>%FileName%</TD><TD>%DurationText%</TD>"
              "<TD>%Artist%<BR>%Title%</TD><TD>%Video%</TD><TD>%Audio%</TD><TD>%SizeMb%</TD></TR>\r\n");
    EXPECT_EQ(T.Footer, "</TABLE></BODY></HTML>");
    EXPECT_NE(T.Header.find("<TITLE>Valmora playlist report</TITLE>"), std::string::npos);
    EXPECT_NE(T.Header.find("<TR bgcolor=\"#CCCCCC\"><TH>No</TH><TH>File Name</TH><TH>Duration</TH>"
                            "<TH>Artist/Title</TH><TH>Video</TH><TH>Audio</TH><TH>File Size</TH></TR>"),
              std::string::npos);
}

// NumberReportEntry replaces %No% and %CellColor% in any letter case. %No% becomes the plain
// decimal number with no padding, even past the 32-bit range (3000000000), and the colour follows
// parity: odd numbers give #EEFFFF and even numbers #FFFFEE, so 123457 gives #EEFFFF.
TEST(ReportTemplate, NumbersKeepTheirFullWidthAndColoursAlternate)
{
    struct TCase {
        int64_t Number;
        const char* Expected;
    };
    const TCase Cases[] = {
        {1, "[1|1|#EEFFFF|#EEFFFF]"},
        {2, "[2|2|#FFFFEE|#FFFFEE]"},
        {9, "[9|9|#EEFFFF|#EEFFFF]"},
        {10, "[10|10|#FFFFEE|#FFFFEE]"},
        {99, "[99|99|#EEFFFF|#EEFFFF]"},
        {100, "[100|100|#FFFFEE|#FFFFEE]"},
        {123457, "[123457|123457|#EEFFFF|#EEFFFF]"},
        {3000000000LL, "[3000000000|3000000000|#FFFFEE|#FFFFEE]"},
    };
    // Both spellings of each placeholder sit in one template, so replacing only one spelling would
    // leave a marker in the output.
    for (const TCase& Case : Cases)
        EXPECT_EQ(NumberReportEntry("[%No%|%nO%|%CellColor%|%cellcolor%]", Case.Number), Case.Expected);
}

// Only regular files ending in .txt (in any case) are listed: page.htm and the directory
// folder.txt are left out. Name is the file name without its extension, and Mask is the first line
// with its surrounding spaces trimmed, or empty for an empty file.
TEST(ReportTemplate, TemplateFilesAreListedSortedWithTheirMasks)
{
    TTempFolder Folder;
    WriteText(Folder.File("b.txt"), "*.csv\r\nNo;Name\r\n%EntryStart%%No%;%FileName%\r\n%EntryEnd%");
    WriteText(Folder.File("A list.TXT"), "  *.lst  \nbody");
    WriteText(Folder.File("no mask.txt"), "");
    WriteText(Folder.File("page.htm"), "*.htm\n<HTML>");
    fs::create_directory(Folder.File("folder.txt"));

    // The folder is passed with a trailing slash, as every call in these tests does.
    const std::vector<TReportTemplateFile> Files = ListReportTemplates(Folder.Path + "/");
    ASSERT_EQ(Files.size(), 3u);
    EXPECT_EQ(Files[0].Name, "A list");
    EXPECT_EQ(Files[0].Mask, "*.lst");
    EXPECT_EQ(Files[1].Name, "b");
    EXPECT_EQ(Files[1].Mask, "*.csv");
    EXPECT_EQ(Files[2].Name, "no mask");
    EXPECT_EQ(Files[2].Mask, "");

    // The built-in Brief HTML filter comes first, then one filter per listed file in the same
    // order, so 3 files give 4 filters; a description is the name followed by the mask in
    // parentheses.
    const std::vector<TReportFilter> Filters = ReportFilters(Files);
    ASSERT_EQ(Filters.size(), 4u);
    EXPECT_EQ(Filters[0].Description, "Brief HTML (*.htm;*.html)");
    EXPECT_EQ(Filters[0].Pattern, "*.htm;*.html");
    EXPECT_EQ(Filters[2].Description, "b (*.csv)");
    EXPECT_EQ(Filters[2].Pattern, "*.csv");

    // The filter index picks the template; the mask line is dropped.
    std::string Text;
    // Indices are 1-based against the filters: 1 is the built-in text, and 2 to 4 are Files[0] to
    // Files[2]. Index 3 reads "b" without its mask line and the CR LF after it, index 4 reads the
    // empty file and still succeeds, and 0 and 5 are out of range and fail.
    ASSERT_TRUE(ChooseReportTemplate(1, Files, Text));
    EXPECT_EQ(Text, BriefHTMLTemplate());
    ASSERT_TRUE(ChooseReportTemplate(3, Files, Text));
    EXPECT_EQ(Text, "No;Name\r\n%EntryStart%%No%;%FileName%\r\n%EntryEnd%");
    ASSERT_TRUE(ChooseReportTemplate(4, Files, Text));
    EXPECT_EQ(Text, "");
    EXPECT_FALSE(ChooseReportTemplate(0, Files, Text));
    EXPECT_FALSE(ChooseReportTemplate(5, Files, Text));
    // A template removed after the dialog listed it cannot be read.
    fs::remove(Files[0].Path);
    EXPECT_FALSE(ChooseReportTemplate(2, Files, Text));

    // A folder that does not exist gives an empty list rather than an error.
    EXPECT_TRUE(ListReportTemplates(Folder.File("absent/")).empty());
}

// Each test gets a fresh folder holding one readable .mp3 and the path of a file that is never
// created.
class ReportFiles : public ::testing::Test {
protected:
    ReportFiles()
    {
        // 128 kbit/s MPEG-1 layer III, 44.1 kHz: 4 000 bytes last 0.25 s.
        WriteText(Mp3, Bytes({0xFF, 0xFB, 0x90, 0x00}, 4000));
    }
    TTempFolder Folder;
    // Folder is declared before both paths, so it is already built when their initializers call
    // Folder.File, and the constructor body can write Mp3.
    std::string Mp3 = Folder.File("Artist - Song.mp3");
    std::string Missing = Folder.File("gone.avi");
};

// Three entries (the readable file, the missing one, then the readable file again) show how each
// cell is filled. The number follows list position, the file name is only its last path component,
// the size is grouped with a space ("4 000"), the duration is h:mm:ss.mmm, and artist and title
// are split from the name at " - ". The missing file gets Unknown, zero duration, empty size and
// artist, its stem as title and N/A for the rest.
TEST_F(ReportFiles, RowsAreFilledFromEachFileAndWrittenAsRawBytes)
{
    // Bytes that are not UTF-8 and CR LF line ends pass through unchanged.
    const std::string Template = "\xE9t\xE9\r\n%EntryStart%%No%|%FileName%|%FileFormat%|%Duration%|%SizeB%|"
                                 "%Artist%|%Title%|%AudioCodec%|%AudioBitRate%|%VideoCodec%\r\n%EntryEnd%end\xFF";
    TPlayListReport Report(Template);
    Report.SetTranslator(Translate);
    const std::string Path = Folder.File("report.txt");
    // SaveToFile returns true because the report ran to its end.
    ASSERT_TRUE(Report.SaveToFile({Mp3, Missing, Mp3}, Path));

    EXPECT_EQ(ReadText(Path),
              "\xE9t\xE9\r\n"
              "1|Artist - Song.mp3|MPEG1.Audio|0:00:00.250|4 000|Artist|Song|MPEG|128 kbit/s|N/A\r\n"
              // A file that cannot be read still has its row.
              "2|gone.avi|Unknown|0:00:00.000|||gone|N/A|N/A|N/A\r\n"
              "3|Artist - Song.mp3|MPEG1.Audio|0:00:00.250|4 000|Artist|Song|MPEG|128 kbit/s|N/A\r\n"
              "end\xFF");
}

TEST_F(ReportFiles, BuiltInRowsAlternateColoursFromTheFirst)
{
    TPlayListReport Report(BriefHTMLTemplate());
    TCapture Out;
    // The regular expression captures the colour and the number from each row's first two cells;
    // colours follow the entry number, and the missing third entry takes its turn like the others.
    ASSERT_TRUE(Report.Write({Mp3, Mp3, Missing, Mp3, Mp3}, Out.Output()));
    std::vector<std::string> Colours;
    const std::regex Row("<TR bgcolor=\"(#[0-9A-F]{6})\"><TD bgcolor=\"#CCCCCC\">([0-9]+)</TD>");
    for (auto It = std::sregex_iterator(Out.Text.begin(), Out.Text.end(), Row); It != std::sregex_iterator(); ++It)
        Colours.push_back((*It)[1].str() + " " + (*It)[2].str());
    EXPECT_EQ(Colours, (std::vector<std::string>{"#EEFFFF 1", "#FFFFEE 2", "#EEFFFF 3", "#FFFFEE 4", "#EEFFFF 5"}));

    // An empty playlist gives header and footer only.
    TCapture Empty;
    // With no entries the entry part is never written, and the call still succeeds.
    ASSERT_TRUE(Report.Write({}, Empty.Output()));
    const TReportTemplate T = SplitReportTemplate(BriefHTMLTemplate());
    EXPECT_EQ(Empty.Text, T.Header + T.Footer);
}

// When a template lacks an ordered pair of markers, it is written once verbatim with placeholders
// such as %No% left in place, and the progress callback is never called because no entry is
// filled.
TEST_F(ReportFiles, TemplateWithoutEntryMarkersIsWrittenOnceWithoutEntries)
{
    for (const std::string Template : {"Only %No% and %FileName%\n", "Head %EntryStart% %FileName%", "%EntryEnd%x%EntryStart%"}) {
        TPlayListReport Report(Template);
        TCapture Out;
        int Calls = 0;
        // The comma expression counts the call and then returns true, which lets the report go on.
        ASSERT_TRUE(Report.Write({Mp3, Missing}, Out.Output(), [&Calls](int64_t, int64_t) { return ++Calls, true; }));
        EXPECT_EQ(Out.Text, Template);
        EXPECT_EQ(Calls, 0);
    }
}

// The callback receives (done, total) and returning false stops the report. Here it returns true
// at Done 0 and 1 and false at Done 2, so the report stops with the third entry unwritten, returns
// false and leaves "previous" in the file.
TEST_F(ReportFiles, CancelAndFailureLeaveThePreviousFileAlone)
{
    const std::string Path = Folder.File("report.htm");
    WriteText(Path, "previous");
    TPlayListReport Report("H%EntryStart%%No%,%EntryEnd%F");

    std::vector<std::pair<int64_t, int64_t>> Seen;
    const bool Completed = Report.SaveToFile({Mp3, Mp3, Mp3}, Path, [&Seen](int64_t Done, int64_t Total) {
        Seen.emplace_back(Done, Total);
        return Done < 2;
    });
    EXPECT_FALSE(Completed);
    EXPECT_EQ(Seen, (std::vector<std::pair<int64_t, int64_t>>{{0, 3}, {1, 3}, {2, 3}}));
    EXPECT_EQ(ReadText(Path), "previous");

    // A folder in the way of the report: the rename fails, nothing is lost.
    const std::string Blocked = Folder.File("blocked");
    fs::create_directory(Blocked);
    EXPECT_THROW(Report.SaveToFile({Mp3}, Blocked), EInOutError);
    EXPECT_TRUE(fs::is_directory(Blocked));
    EXPECT_THROW(Report.SaveToFile({Mp3}, Folder.File("absent/report.htm")), EInOutError);

    // No temporary file is left behind by any of them.
    std::vector<std::string> Left;
    for (const auto& Item : fs::directory_iterator(Folder.Path))
        Left.push_back(Item.path().filename().string());
    std::sort(Left.begin(), Left.end());
    EXPECT_EQ(Left, (std::vector<std::string>{"Artist - Song.mp3", "blocked", "report.htm"}));

    // A complete report replaces the old file.
    ASSERT_TRUE(Report.SaveToFile({Mp3, Mp3}, Path));
    EXPECT_EQ(ReadText(Path), "H1,2,F");
}

TEST_F(ReportFiles, ShippedPlainTextTemplateWritesOneLinePerEntry)
{
    // Reads the templates shipped in the source tree's data/Report folder, whose path is fixed at
    // build time by a macro.
    const std::vector<TReportTemplateFile> Files = ListReportTemplates(VALMORA_SOURCE_DIR "/data/Report/");
    const auto Plain = std::find_if(Files.begin(), Files.end(), [](const auto& F) { return F.Name == "Plain text"; });
    ASSERT_NE(Plain, Files.end());
    EXPECT_EQ(Plain->Mask, "*.txt");
    std::string Text;
    // LoadReportTemplate returns the text below the mask line, and that text must contain both
    // entry markers.
    ASSERT_TRUE(LoadReportTemplate(Plain->Path, Text));
    TPlayListReport Report(Text);
    ASSERT_TRUE(Report.Template().HasEntries);
    TCapture Out;
    ASSERT_TRUE(Report.Write({Mp3, Missing, Mp3}, Out.Output()));
    const std::vector<std::string> Rows = Lines(Out.Text);
    // The first line comes from the header; each entry line starts with its number and file name
    // separated by tabs, and the readable file's format starts with "M".
    ASSERT_EQ(Rows.size(), 4u);  // the column names, then one line per entry
    EXPECT_EQ(Rows[1].substr(0, 21), "1\tArtist - Song.mp3\tM");
    EXPECT_EQ(Rows[2].substr(0, 11), "2\tgone.avi\t");
    EXPECT_EQ(Rows[3].substr(0, 2), "3\t");
}

// A mask naming .htm or .html in any case makes the template HTML. Otherwise the text decides: a
// doctype and an html tag make it HTML, while a lone tag such as <b> does not.
TEST(ReportTemplate, KindAndExtensionFromTheMask)
{
    EXPECT_EQ(ReportTemplateKind("*.htm;*.html", ""), TTemplateKind::HTML);
    EXPECT_EQ(ReportTemplateKind("*.HTML", ""), TTemplateKind::HTML);
    EXPECT_EQ(ReportTemplateKind("*.txt", "<!DOCTYPE html>\n<Html>"), TTemplateKind::HTML);
    EXPECT_EQ(ReportTemplateKind("*.txt", "No\tName <b>"), TTemplateKind::Text);
    EXPECT_EQ(ReportTemplateKind("", ""), TTemplateKind::Text);

    // An extension is added only when the path has none: the first pattern of the mask gives it,
    // so "/r/report" with "*.htm;*.html" becomes "/r/report.htm". Wildcard-only, bracketed or
    // empty patterns add nothing, and a path ending in a slash stays as it is.
    const std::vector<std::tuple<std::string, std::string, std::string>> Cases = {
        {"/r/report", "*.htm;*.html", "/r/report.htm"},
        {"/r/report", "*.csv", "/r/report.csv"},
        {"/r/report.html", "*.htm;*.html", "/r/report.html"},  // the user's own extension stays
        {"/r/report.txt", "*.htm", "/r/report.txt"},
        {"/r.d/report", "*.txt", "/r.d/report.txt"},          // a point in a folder is no extension
        {"/r/report", "*.*", "/r/report"},
        {"/r/report", "*", "/r/report"},
        {"/r/report", "", "/r/report"},
        {"/r/report", "*.[ch]", "/r/report"},
        {"/r/", "*.htm", "/r/"},
    };
    for (const auto& [Path, Pattern, Expected] : Cases)
        EXPECT_EQ(WithPatternExtension(Path, Pattern), Expected) << Path << " " << Pattern;

    // A template file's kind comes with its text.
    TTempFolder Folder;
    WriteText(Folder.File("page.txt"), "*.html\n%EntryStart%%Title%%EntryEnd%");
    WriteText(Folder.File("plain.txt"), "*.txt\n%EntryStart%%Title%%EntryEnd%");
    // The files sort as page then plain, so filter 2 is page.txt (HTML by its mask despite its
    // .txt name) and filter 3 is plain.txt; filter 1 is the built-in template, which is HTML.
    const std::vector<TReportTemplateFile> Files = ListReportTemplates(Folder.Path + "/");
    std::string Text;
    // Kind starts as Text, so the HTML results show that each call sets it.
    TTemplateKind Kind = TTemplateKind::Text;
    ASSERT_TRUE(ChooseReportTemplate(1, Files, Text, &Kind));
    EXPECT_EQ(Kind, TTemplateKind::HTML);
    ASSERT_TRUE(ChooseReportTemplate(2, Files, Text, &Kind));
    EXPECT_EQ(Kind, TTemplateKind::HTML);
    ASSERT_TRUE(ChooseReportTemplate(3, Files, Text, &Kind));
    EXPECT_EQ(Kind, TTemplateKind::Text);
    std::string Mask;
    // The optional third argument returns the mask line that the text leaves out.
    ASSERT_TRUE(LoadReportTemplate(Files[0].Path, Text, &Mask));
    EXPECT_EQ(Mask, "*.html");
}

TEST_F(ReportFiles, HTMLEscapesTagAndFileNameText)
{
    // The name gives artist "Tom & Jerry" and title "<Chase>" through the " - " split, so both the
    // file-name cell and the tag cell contain &, < and >.
    const std::string Odd = Folder.File("Tom & Jerry - <Chase>.mp3");
    WriteText(Odd, Bytes({0xFF, 0xFB, 0x90, 0x00}, 4000));
    TCapture Html;
    // The second argument makes the kind HTML, and then &, < and > are written as entities in both
    // cells.
    ASSERT_TRUE(TPlayListReport(BriefHTMLTemplate(), TTemplateKind::HTML).Write({Odd}, Html.Output()));
    EXPECT_NE(Html.Text.find("<TD>Tom &amp; Jerry - &lt;Chase&gt;.mp3</TD>"), std::string::npos);
    EXPECT_NE(Html.Text.find("<TD>Tom &amp; Jerry<BR>&lt;Chase&gt;</TD>"), std::string::npos);
    // An audio-only file has a "-" for its video cell.
    EXPECT_NE(Html.Text.find("<TD>-</TD><TD>MPEG, "), std::string::npos);
    EXPECT_EQ(Html.Text.find("N/A"), std::string::npos);
    TCapture Plain;
    // The same name in a report built without a kind comes out unescaped.
    ASSERT_TRUE(TPlayListReport("%EntryStart%%FileName%|%Artist%%EntryEnd%").Write({Odd}, Plain.Output()));
    EXPECT_EQ(Plain.Text, "Tom & Jerry - <Chase>.mp3|Tom & Jerry");
}

// A detector that holds every call until the test lets it go: entries as
// slow as the test wants.
class TGateDetector : public TMediaDetector {
public:
    // Each call counts itself, wakes any WaitForCall and then blocks until Allow has released that
    // many calls, so Allow(2) lets calls 1 and 2 return while call 3 waits. It returns false, so
    // the detector describes no file.
    bool Detect(const std::string&, TDetectedStreams&) override
    {
        std::unique_lock<std::mutex> Lock(FLock);
        ++FCalls;
        FChanged.notify_all();
        FChanged.wait(Lock, [this] { return FAllowed >= FCalls; });
        return false;
    }
    // Raises the number of calls that may finish and wakes the blocked calls so they check it
    // again.
    void Allow(int Calls)
    {
        std::lock_guard<std::mutex> Lock(FLock);
        FAllowed = Calls;
        FChanged.notify_all();
    }
    // Returns once at least Call calls have entered Detect, whether or not they were released.
    void WaitForCall(int Call)
    {
        std::unique_lock<std::mutex> Lock(FLock);
        FChanged.wait(Lock, [&] { return FCalls >= Call; });
    }
    int Calls()
    {
        std::lock_guard<std::mutex> Lock(FLock);
        return FCalls;
    }

private:
    std::mutex FLock;
    std::condition_variable FChanged;
    int FCalls = 0;
    int FAllowed = 0;
};

// The job starts the report on a worker when it is built, so Total is known at once. Allow(2)
// finishes entries 1 and 2, and waiting for call 3 proves entry 3 has started, so Done reads 2.
// The cancel is made while entry 3 is still held, then every call is released; entry 3 ends, no
// fourth entry starts and Result is false.
TEST_F(ReportFiles, JobOnAWorkerCountsAndCancelsBetweenEntries)
{
    const std::string Path = Folder.File("report.txt");
    WriteText(Path, "previous");
    TGateDetector Gate;
    TPlayListReport Report("%EntryStart%%No% %FileFormat%\n%EntryEnd%");
    Report.SetMediaDetector(&Gate);
    {
        TReportJob Job(Report, {Missing, Missing, Missing, Missing, Missing}, Path);
        EXPECT_EQ(Job.Total(), 5);
        Gate.WaitForCall(1);
        // The first entry is in the detector: nothing done, the caller free.
        EXPECT_EQ(Job.Done(), 0);
        EXPECT_FALSE(Job.Finished());
        Gate.Allow(2);
        Gate.WaitForCall(3);
        EXPECT_EQ(Job.Done(), 2);
        Job.Cancel();
        Gate.Allow(100);
        EXPECT_FALSE(Job.Result());
        EXPECT_TRUE(Job.Finished());
        EXPECT_EQ(Gate.Calls(), 3);  // no entry was started after the cancel
    }
    // The inner block has ended and Job is destroyed, and the file still holds the old text
    // because the cancelled report never replaced it.
    EXPECT_EQ(ReadText(Path), "previous");

    // Gate still lets up to 100 calls through, so this job runs straight to the end; the .mp3 is
    // reported as MPEG1.Audio even though Detect returns false.
    TReportJob Whole(Report, {Mp3, Missing}, Path);
    EXPECT_TRUE(Whole.Result());
    // Done is already 2 after Result, and the file is written, so Result waits for the worker to
    // finish.
    EXPECT_EQ(Whole.Done(), 2);
    EXPECT_EQ(ReadText(Path), "1 MPEG1.Audio\n2 Unknown\n");

    // A report that cannot be written raises its error where the result is asked for.
    TReportJob Failing(Report, {Mp3}, Folder.File("absent/report.txt"));
    // The write fails on the worker, and EInOutError is thrown from Result in the calling thread.
    EXPECT_THROW(Failing.Result(), EInOutError);
}

// "PlayList.Report" reaches the report through the playlist's hook, with the
// entries in list order.
class ReportCommand : public PlayListTest {};

// Fill adds the missing a.avi, and AddFile then puts b.mp3 after it. Executing the command calls
// the Reporter hook, which reports ReportFileNames(List), so the numbers follow the playlist's
// order.
TEST_F(ReportCommand, PlaylistEntriesAreReportedInListOrder)
{
    TTempFolder Folder;
    WriteText(Folder.File("b.mp3"), Bytes({0xFF, 0xFB, 0x90, 0x00}, 400));
    Fill({"/nowhere/a.avi"});
    PlayList.AddFile(Folder.File("b.mp3"));
    const std::string Path = Folder.File("out.txt");
    PlayList.Reporter = [&Path](TPlayList& List) {
        TPlayListReport("%EntryStart%%No% %FileName% %FileFormat%\n%EntryEnd%").SaveToFile(ReportFileNames(List), Path);
    };
    Entities.Execute("PlayList.Report");
    EXPECT_EQ(ReadText(Path), "1 a.avi Unknown\n2 b.mp3 MPEG1.Audio\n");
}
