/*
 * Tests the trace log through its free functions: LogStart opens the named file, LogWrite,
 * LogResult and LogLastError append records, LogSettle decides a deferred opening, and LogShutdown
 * ends the run. The log's state lives outside any test object. The TraceLog fixture therefore
 * gives each test a fresh folder and log path, and it shuts the log down afterwards. Records
 * splits the written text into CRLF-ended lines so that single records can be checked.
 */
#include "MultiLog.h"
#include "ResultCodes.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <regex>

namespace {

// Returns the lines ended by "\r\n". A trailing piece with no terminator is dropped, so "a\r\nb"
// gives only "a" and empty text gives no lines.
std::vector<std::string> Records(const std::string& Text)
{
    std::vector<std::string> Lines;
    size_t Start = 0;
    // Start jumps past the two-byte terminator each time, so consecutive "\r\n\r\n" yields an
    // empty line between them.
    for (size_t End; (End = Text.find("\r\n", Start)) != std::string::npos; Start = End + 2)
        Lines.push_back(Text.substr(Start, End - Start));
    return Lines;
}

class TraceLog : public ::testing::Test {
protected:
    // The log is still open after any test that does not shut it down itself; closing it here
    // keeps the next LogStart independent.
    void TearDown() override { LogShutdown(); }
    TTempFolder Folder;
    // Folder is declared before Path, so it is already built when Path's initializer calls
    // Folder.File.
    std::string Path = Folder.File("valmora.log");
};

}  // namespace

TEST_F(TraceLog, StaysOffWhenTheFileIsMissingAtStart)
{
    // Nothing exists at Path yet, and a missing file is what keeps logging off.
    LogStart(Path);
    EXPECT_FALSE(LogEnabled());
    WriteText(Path, "");  // created later: still off for the whole run
    LogWrite("nothing");
    EXPECT_EQ(ReadText(Path), "");
}

TEST_F(TraceLog, TruncatesAndWritesHeaderAndSystemReport)
{
    WriteText(Path, "old content\r\n");
    LogStart(Path);
    ASSERT_TRUE(LogEnabled());
    const auto Lines = Records(ReadText(Path));
    // Seven lines guarantee that Lines[0] to Lines[3] and back() exist before they are indexed.
    ASSERT_GE(Lines.size(), 7u);
    // Searching the whole file, not one line, shows the old content was truncated rather than
    // appended to.
    EXPECT_EQ(ReadText(Path).find("old content"), std::string::npos);
    EXPECT_NE(Lines[0].find(" |================" + Path + "================| "), std::string::npos);
    EXPECT_NE(Lines[1].find("+SysInfo"), std::string::npos);
    EXPECT_TRUE(std::regex_search(Lines[2], std::regex(" CPU x[0-9]+, [0-9]+ MHz$")));
    EXPECT_TRUE(std::regex_search(Lines[3], std::regex(" RAM [0-9]+ Mb$")));
    EXPECT_NE(Lines.back().find("-SysInfo"), std::string::npos);
}

TEST_F(TraceLog, EveryLineOfAMultiLineMessageCarriesThePrefix)
{
    WriteText(Path, "");
    LogStart(Path);
    // The header and report records are counted first, so only what LogWrite adds is checked.
    const size_t Before = Records(ReadText(Path)).size();
    LogWrite("one\r\ntwo\r\nthree");
    const auto Lines = Records(ReadText(Path));
    // One message with two embedded CRLFs must become exactly three records.
    ASSERT_EQ(Lines.size(), Before + 3);
    // The pattern fixes only the shape: two eight-digit hex fields, a third hex field, then the
    // message text.
    const std::regex Prefix("^[0-9a-f]{8}:[0-9a-f]{8}:[0-9a-f]+:(one|two|three)$");
    for (size_t I = Before; I < Lines.size(); ++I)
        EXPECT_TRUE(std::regex_match(Lines[I], Prefix)) << Lines[I];
}

TEST_F(TraceLog, ResultNames)
{
    WriteText(Path, "");
    LogStart(Path);
    // The label is written as given, followed by the code's name in parentheses; a code with no
    // name falls back to hex, as Z shows.
    LogResult("TPlayerDS.DoLoadFile:DSH.RenderFile=", E_FAIL);
    LogResult("X=", S_FALSE);
    LogResult("Y=", static_cast<int32_t>(0x80070020u));
    LogResult("Z=", 0x1234abcd);
    const std::string Text = ReadText(Path);
    EXPECT_NE(Text.find(":TPlayerDS.DoLoadFile:DSH.RenderFile=(E_FAIL)\r\n"), std::string::npos);
    EXPECT_NE(Text.find(":X=(S_FALSE)\r\n"), std::string::npos);
    EXPECT_NE(Text.find(":Y=(?_FILEBUSY)\r\n"), std::string::npos);
    EXPECT_NE(Text.find(":Z=(0x1234abcd)\r\n"), std::string::npos);
    EXPECT_EQ(ResultName(VFW_E_NOT_CONNECTED), "VFW_E_NOT_CONNECTED");
}

TEST_F(TraceLog, LastErrorNamesTheSystemMessage)
{
    WriteText(Path, "");
    LogStart(Path);
    // errno is set directly. LogLastError must report its system message and its value as eight
    // hex digits.
    errno = ENOENT;
    LogLastError("Open");
    EXPECT_NE(ReadText(Path).find(":Open LE:[No such file or directory](0x00000002)\r\n"), std::string::npos);
}

TEST_F(TraceLog, LeakReportOnceAndClosingLine)
{
    WriteText(Path, "");
    LogStart(Path);
    LeakGuard(true);
    LeakGuard(false);  // the application's own report disarms the guard
    LogShutdown();     // so the shutdown writes no second one
    const std::string Text = ReadText(Path);
    // The report must appear exactly once, so a second search starting past First must find
    // nothing.
    const size_t First = Text.find("Memory Leak Guard - Count:");
    ASSERT_NE(First, std::string::npos);
    EXPECT_EQ(Text.find("Memory Leak Guard", First + 1), std::string::npos);
    // The closing line is forty-five '=' followed by CRLF.
    EXPECT_NE(Text.find(std::string(45, '=') + "\r\n"), std::string::npos);
    EXPECT_FALSE(LogEnabled());
}

TEST_F(TraceLog, DeferredStartTruncatesOnlyForTheRunningPlayer)
{
    // A record already in the file stands for another player's run; whether it survives shows
    // truncation.
    const std::string Running = "00000001:00000001:1:running player's record\r\n";
    struct TCase {
        const char* What;
        std::optional<bool> OwnRun;  // none: never settled (a command that ends at once)
        bool Emptied;
    };
    // Only a run that settles as its own empties the file. A handover and a start that never
    // settles both append.
    const TCase Cases[] = {
        {"the running player", true, true},
        {"a start that handed over", false, false},
        {"a start that never settled", std::nullopt, false},
    };
    for (const TCase& C : Cases) {
        WriteText(Path, Running);
        // The file exists, so logging is on, but records are held until LogSettle decides.
        LogStart(Path, TLogOpening::Deferred);
        ASSERT_TRUE(LogEnabled()) << C.What;
        LogWrite("before settling");
        // Held records are not on disk yet, so the file still holds only the earlier record.
        EXPECT_EQ(ReadText(Path), Running) << C.What << ": held until settled";
        if (C.OwnRun)
            LogSettle(*C.OwnRun);
        LogWrite("after settling");
        if (C.OwnRun)
            LogSettle(!*C.OwnRun);  // only the first call counts
        // Disarming the guard keeps a leak report out of the text that the checks below search.
        LeakGuard(false);
        LogShutdown();
        const std::string Text = ReadText(Path);
        const auto Lines = Records(Text);
        EXPECT_EQ(Text.find(Running) == std::string::npos, C.Emptied) << C.What;
        const size_t Before = Text.find(":before settling\r\n");
        const size_t After = Text.find(":after settling\r\n");
        ASSERT_NE(Before, std::string::npos) << C.What;
        ASSERT_NE(After, std::string::npos) << C.What;
        // Held records are released in order, ahead of anything written after settling.
        EXPECT_LT(Before, After) << C.What;
        // A header and closing line appear only when the run is the file's own.
        const bool Header = Text.find(" |================" + Path) != std::string::npos;
        const bool Closing = Text.find(std::string(45, '=') + "\r\n") != std::string::npos;
        EXPECT_EQ(Header, C.Emptied) << C.What;
        EXPECT_EQ(Closing, C.Emptied) << C.What << ": a guest never closes the running player's log";
        if (C.Emptied) {
            EXPECT_NE(Lines[0].find(" |================"), std::string::npos);
            EXPECT_LT(Text.find("-SysInfo"), Before) << "the header and report open the run";
        } else {
            // rfind at position 0 tests a prefix: the earlier record must still start the file.
            EXPECT_EQ(Text.rfind(Running, 0), 0u) << C.What << ": appended after the player's records";
        }
    }
}

TEST_F(TraceLog, DeferredStartWithoutAFileStaysOff)
{
    // With no file at Path, even LogSettle(true) does not turn logging on or create the file.
    LogStart(Path, TLogOpening::Deferred);
    EXPECT_FALSE(LogEnabled());
    LogSettle(true);
    LogWrite("nothing");
    EXPECT_FALSE(std::filesystem::exists(Path));
}
