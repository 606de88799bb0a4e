/*
 * Tests TAdvancedINIFile, which holds settings as "Section.Key=Value" strings in Lines. It writes
 * them out grouped under bracketed section headers, ending with "[EOF]". OverloadFromStream reads
 * INI text over what is already stored, and Load uses it on an empty store. The tests cover
 * conversions, the parsing rules of an overlay, the exact saved bytes, a round trip through a
 * file, failed saves, and the embedded default table.
 */
#include "Settings.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

namespace {

// Fills an empty store from text via a memory stream.
TAdvancedINIFile Load(const std::string& Text)
{
    TAdvancedINIFile Store;
    TMemoryStream Stream(Text);
    Store.OverloadFromStream(&Stream);
    return Store;
}

}  // namespace

TEST(Settings, ReadWriteAndConversions)
{
    TAdvancedINIFile S;
    S.WriteString("Audio.Volume", "45");
    // Writing an existing key replaces its line instead of adding a second one.
    S.WriteString("Audio.Volume", "50");
    EXPECT_EQ(S.Lines, std::vector<std::string>{"Audio.Volume=50"});
    EXPECT_EQ(S.ReadInteger("Audio.Volume"), 50);
    EXPECT_EQ(S.ReadString("audio.volume"), "");  // keys keep their case
    S.WriteString("A.Text", "12abc");
    // A value that is not wholly a number reads as 0.
    EXPECT_EQ(S.ReadInteger("A.Text"), 0);
    S.WriteString("A.Bool", "true");
    // Only "1" reads as true here; "true" does not.
    EXPECT_FALSE(S.ReadBool("A.Bool"));
    S.WriteString("A.Bool", "1");
    EXPECT_TRUE(S.ReadBool("A.Bool"));
    S.WriteString("A.Eq", "x=y=z");
    // The value is everything after the first '='.
    EXPECT_EQ(S.ReadString("A.Eq"), "x=y=z");
}

TEST(Settings, ReadingAMissingKeyCreatesItEmpty)
{
    TAdvancedINIFile S;
    // Reading a missing key stores it with an empty value, so it shows up in the saved text.
    EXPECT_EQ(S.ReadString("Video.KeyFrameSeek"), "");
    EXPECT_EQ(S.SavedText(), "[Video]\r\nKeyFrameSeek=\r\n\r\n[EOF]\r\n");
}

TEST(Settings, OverlayRules)
{
    TAdvancedINIFile S = Load("[Audio]\r\nVolume=45\r\nMute=0\r\n");
    TMemoryStream User(
        "; a comment without equals sign\r\n"
        "[Audio]\r\n"
        "Volume = 70\r\n"   // blanks around "=": a different key
        "Mute=1\r\n"
        "Mute=0\r\n"        // the later duplicate wins
        "\r\n"
        "[Video\r\n"        // no closing bracket: loses its last character
        "Zoom=100\r\n"
        "[]\r\n"
        "Bare=1\r\n"
        "   [Skin]   \r\n"
        "Name=Dark=Blue\n");
    S.OverloadFromStream(&User);
    EXPECT_EQ(S.ReadString("Audio.Volume"), "45");
    // "Volume = 70" keeps its blanks, giving key "Volume " and value " 70", so the original Volume
    // stays 45.
    EXPECT_EQ(S.ReadString("Audio.Volume "), " 70");
    EXPECT_EQ(S.ReadString("Audio.Mute"), "0");
    // "[Video" loses its last character, so its keys go under "Vide".
    EXPECT_EQ(S.ReadString("Vide.Zoom"), "100");
    // A key under "[]" has no section prefix.
    EXPECT_EQ(S.ReadString("Bare"), "1");
    // Blanks around a section header are dropped, and a line ended by a bare "\n" is still read.
    EXPECT_EQ(S.ReadString("Skin.Name"), "Dark=Blue");
    S.OverloadFromStream(nullptr);  // absent stream: no change
    EXPECT_EQ(S.ReadString("Audio.Mute"), "0");
}

TEST(Settings, SavedFormByteForByte)
{
    TAdvancedINIFile S;
    S.WriteString("Audio.Volume", "45");
    S.WriteString("Application.Skin", "");
    // Each section is followed by a blank line, and the text ends with "[EOF]".
    EXPECT_EQ(S.SavedText(), "[Application]\r\nSkin=\r\n\r\n[Audio]\r\nVolume=45\r\n\r\n[EOF]\r\n");

    TAdvancedINIFile T;
    // A key without a point goes to the "[]" section, which sorts first.
    T.WriteString("NoPoint", "x");
    T.WriteString("OSD.Info.Show", "1");
    T.WriteString("PlayList.MediaDir", "/m");
    T.WriteString("Playlist.ReportDir", "/r");
    // Sorted ignoring case; sections compared with case, so the two playlist
    // spellings are two sections.
    EXPECT_EQ(T.SavedText(),
              "[]\r\nNoPoint=x\r\n\r\n[OSD]\r\nInfo.Show=1\r\n\r\n[PlayList]\r\nMediaDir=/m\r\n\r\n"
              "[Playlist]\r\nReportDir=/r\r\n\r\n[EOF]\r\n");
}

TEST(Settings, RoundTripThroughFile)
{
    TTempFolder Folder;
    TAdvancedINIFile S = Load("[Application]\r\nSkin=Dark Blue\r\nLanguage=English\r\n[Seek]\r\nKeyJump=60\r\n");
    S.WriteString("NoPoint", "1");
    const std::string Path = Folder.File("valmora.ini");
    ASSERT_TRUE(S.SaveToFile(Path));
    TAdvancedINIFile Back;
    auto File = TFileStream::Open(Path, TFileMode::Read);
    // The saved file is read back through a file stream into a fresh store.
    Back.OverloadFromStream(File.get());
    // "[EOF]" only opens an empty section; the store comes back as saved.
    std::vector<std::string> Expected = S.Lines;
    EXPECT_EQ(Back.Lines, Expected);
}

TEST(Settings, FailedSaveKeepsTheOldFile)
{
    // root can write into a read-only folder, so the failure could not be provoked.
    if (::geteuid() == 0)
        GTEST_SKIP() << "root writes into read-only folders";
    TTempFolder Folder;
    const std::string Path = Folder.File("valmora.ini");
    WriteText(Path, "[Audio]\r\nVolume=80\r\n");
    // The folder is made read-only, so no new file can be created in it.
    std::filesystem::permissions(Folder.Path, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    TAdvancedINIFile S;
    S.WriteString("Audio.Volume", "10");
    // The save must fail and leave the old file's bytes unchanged.
    EXPECT_FALSE(S.SaveToFile(Path));
    EXPECT_EQ(ReadText(Path), "[Audio]\r\nVolume=80\r\n");
}

TEST(Settings, FailedRenameKeepsTheOldFileAndLeavesNoTemporary)
{
    // A directory in the way of the rename makes the last step fail, whoever runs the test.
    TTempFolder Folder;
    const std::string Path = Folder.File("valmora.ini");
    // A folder at the target path makes the final rename fail.
    std::filesystem::create_directory(Path);
    WriteText(Path + "/keep", "x");
    TAdvancedINIFile S;
    S.WriteString("Audio.Volume", "10");
    EXPECT_FALSE(S.SaveToFile(Path));
    EXPECT_EQ(ReadText(Path + "/keep"), "x");
    size_t Entries = 0;
    for ([[maybe_unused]] const auto& E : std::filesystem::directory_iterator(Folder.Path))
        ++Entries;
    // Only the blocking folder remains: no temporary is left behind.
    EXPECT_EQ(Entries, 1u);
}

TEST(Settings, EmbeddedDefaultsAreTheSavedFormOfTheTable)
{
    auto Prefs = OpenResource("Prefs");
    ASSERT_TRUE(Prefs);
    const std::string Text(Prefs->Data().begin(), Prefs->Data().end());
    TAdvancedINIFile S = Load(Text);
    // The default table is checked as a whole by its line count and by the exact first and last
    // bytes of the text.
    EXPECT_EQ(S.Lines.size(), 37u);
    EXPECT_EQ(S.ReadString("Audio.Volume"), "45");
    // Films start where they were left unless the user turns it off.
    EXPECT_EQ(S.ReadString("Player.Resume"), "1");
    EXPECT_EQ(S.ReadString("OSD.Info.Show"), "1");
    EXPECT_EQ(S.ReadString("Subtitles.MicroDVDFPS"), "25,00");
    EXPECT_EQ(S.ReadString("WIntegrator.PlayListFiles"), "ASX,IFO,RZK,LST,M3U,PLS");
    EXPECT_EQ(Text.substr(0, 30), "[Application]\r\nFirstRun=No\r\nLa");
    const std::string Tail = "[DEZI]\r\nEnabled=0\r\nPort=8765\r\nServer=127.0.0.1\r\nSound.Enabled=1\r\n\r\n[EOF]\r\n";
    EXPECT_EQ(Text.substr(Text.size() - Tail.size()), Tail);
}
