#include "MultiLog.h"
#include "ResultCodes.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <regex>

namespace {

std::vector<std::string> Records(const std::string& Text)
{
    std::vector<std::string> Lines;
    size_t Start = 0;
    for (size_t End; (End = Text.find("\r\n", Start)) != std::string::npos; Start = End + 2)
        Lines.push_back(Text.substr(Start, End - Start));
    return Lines;
}

class TraceLog : public ::testing::Test {
protected:
    void TearDown() override { LogShutdown(); }
    TTempFolder Folder;
    std::string Path = Folder.File("valmora.log");
};

}  // namespace

TEST_F(TraceLog, StaysOffWhenTheFileIsMissingAtStart)
{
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
    ASSERT_GE(Lines.size(), 7u);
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
    const size_t Before = Records(ReadText(Path)).size();
    LogWrite("one\r\ntwo\r\nthree");
    const auto Lines = Records(ReadText(Path));
    ASSERT_EQ(Lines.size(), Before + 3);
    const std::regex Prefix("^[0-9a-f]{8}:[0-9a-f]{8}:[0-9a-f]+:(one|two|three)$");
    for (size_t I = Before; I < Lines.size(); ++I)
        EXPECT_TRUE(std::regex_match(Lines[I], Prefix)) << Lines[I];
}

TEST_F(TraceLog, ResultNames)
{
    WriteText(Path, "");
    LogStart(Path);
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
    const size_t First = Text.find("Memory Leak Guard - Count:");
    ASSERT_NE(First, std::string::npos);
    EXPECT_EQ(Text.find("Memory Leak Guard", First + 1), std::string::npos);
    EXPECT_NE(Text.find(std::string(45, '=') + "\r\n"), std::string::npos);
    EXPECT_FALSE(LogEnabled());
}
