/*
 * Checks how the integrator turns the comma lists of extensions kept in settings into open-dialog
 * masks and a filter. ResetLists writes the default lists into the settings, and GetMask reflects
 * later writes to those keys at once. GetFilter joins the masks into description|pattern pairs,
 * which QtFileDialogFilter rewrites into Qt's form. It also checks which extensions a folder scan
 * counts as media.
 */
#include "Integrator.h"
#include "Settings.h"

#include <gtest/gtest.h>

namespace {

TEST(Integrator, MasksFollowTheListsInOrder)
{
    TAdvancedINIFile Settings;
    // The stale value shows that ResetLists overwrites the key instead of keeping what was there.
    Settings.WriteString("WIntegrator.PlayListFiles", "RM,RAM");  // stale user value
    TWINtegrator Integrator(Settings);
    Integrator.ResetLists();
    EXPECT_EQ(Settings.ReadString("WIntegrator.PlayListFiles"), "ASX,IFO,RZK,LST,M3U,PLS,M3U8");
    // Each extension becomes *.ext; in lower case and in list order. Index 1 is playlists, 2
    // video, 3 audio and 0 their concatenation, while any other index gives an empty mask.
    EXPECT_EQ(Integrator.GetMask(1), "*.asx;*.ifo;*.rzk;*.lst;*.m3u;*.pls;*.m3u8;");
    const std::string All = Integrator.GetMask(0);
    EXPECT_EQ(All, Integrator.GetMask(1) + Integrator.GetMask(2) + Integrator.GetMask(3));
    EXPECT_EQ(All.rfind("*.asx;*.ifo;", 0), 0u);
    EXPECT_NE(Integrator.GetMask(2).find("*.divx;"), std::string::npos);
    EXPECT_NE(Integrator.GetMask(3).find("*.mp3;"), std::string::npos);
    EXPECT_EQ(Integrator.GetMask(4), "");

    Settings.WriteString("WIntegrator.VideoFiles", "AVI,MPG");
    EXPECT_EQ(Integrator.GetMask(2), "*.avi;*.mpg;");
    // Spaces around names and empty items between commas are dropped.
    Settings.WriteString("WIntegrator.VideoFiles", " AVI, ,MPG,");
    EXPECT_EQ(Integrator.GetMask(2), "*.avi;*.mpg;");
}

// Today's files are in the lists the open dialog's filter is built from.
TEST(Integrator, ListsKnowTodaysFormats)
{
    TAdvancedINIFile Settings;
    TWINtegrator Integrator(Settings);
    Integrator.ResetLists();
    for (const char* Ext : {"mp4", "m4v", "mkv", "webm", "mts", "m2ts", "ts", "flv", "3gp", "ogv"})
        EXPECT_NE(Integrator.GetMask(2).find(std::string("*.") + Ext + ";"), std::string::npos) << Ext;
    for (const char* Ext : {"flac", "opus", "m4a", "aac", "oga", "wv", "ape", "mka"})
        EXPECT_NE(Integrator.GetMask(3).find(std::string("*.") + Ext + ";"), std::string::npos) << Ext;
    // The old types stay where they were.
    EXPECT_EQ(Integrator.GetMask(2).rfind("*.asf;*.avi;", 0), 0u);
    EXPECT_EQ(Integrator.GetMask(3).rfind("*.aif;*.aifc;", 0), 0u);
    EXPECT_NE(Integrator.GetFilter().find("*.flac;"), std::string::npos);

    // What a folder scan adds: video and audio, in any letter case, never a playlist.
    for (const char* Ext : {".FLAC", ".opus", "mkv", ".Webm", ".mp3", ".AVI", ".mid"})
        EXPECT_TRUE(TWINtegrator::IsBuiltInMediaExtension(Ext)) << Ext;
    // The lookup ignores letter case and the leading dot is optional. Playlist extensions,
    // prefixes such as .mp, longer names such as .flacx, an empty text and a bare dot are all
    // rejected.
    for (const char* Ext : {".m3u", ".txt", "", ".", ".mp", ".flacx"})
        EXPECT_FALSE(TWINtegrator::IsBuiltInMediaExtension(Ext)) << Ext;
}

TEST(Integrator, FilterTextAndItsQtForm)
{
    TAdvancedINIFile Settings;
    TWINtegrator Integrator(Settings);
    Settings.WriteString("WIntegrator.PlayListFiles", "M3U");
    Settings.WriteString("WIntegrator.VideoFiles", "AVI,MPG");
    Settings.WriteString("WIntegrator.AudioFiles", "MP3");
    // There is no ResetLists here, so the filter is built from the three keys written just above.
    const std::string Filter = Integrator.GetFilter();
    EXPECT_EQ(Filter,
              "Multimedia files (*.m3u;*.avi;*.mpg;*.mp3;)|*.m3u;*.avi;*.mpg;*.mp3;"
              "|Playlist files (*.m3u;)|*.m3u;|Video files (*.avi;*.mpg;)|*.avi;*.mpg;"
              "|Audio files (*.mp3;)|*.mp3;|Any file (*.*)|*.*");
    // For Qt, the semicolons in a mask become spaces and the trailing one goes, *.* becomes *, and
    // the pairs are joined by ;; .
    EXPECT_EQ(QtFileDialogFilter(Filter),
              "Multimedia files (*.m3u *.avi *.mpg *.mp3);;Playlist files (*.m3u);;"
              "Video files (*.avi *.mpg);;Audio files (*.mp3);;Any file (*)");
    EXPECT_EQ(QtFileDialogFilter("Text|*.txt"), "Text (*.txt)");
    // A pair with an empty mask and a description without a mask give nothing at all.
    EXPECT_EQ(QtFileDialogFilter("Empty|;|Odd"), "");
}

}  // namespace
