// Sizes from a skin file are cut to TVodaControl::MaxSide, so a hostile or
// mistyped skin cannot make the program allocate giant bitmaps or regions.
#include "MultiLog.h"
#include "SkinTestUtil.h"

#include <gtest/gtest.h>

#include <QDir>

#include <fstream>
#include <sstream>
#include <unistd.h>

namespace {

TEST(SkinSizeLimit, WindowAndControlSidesAreCutAndLogged)
{
    TestApp();
    // The process id keeps concurrent runs from sharing one log file.
    const std::string LogFile = QDir::tempPath().toStdString() + "/skin_size_limit_" + std::to_string(::getpid()) + ".log";
    std::ofstream(LogFile).close();  // the log is on only when its file exists
    LogStart(LogFile);
    // Wide's width is the int maximum. Neg has a position near that maximum and negative sizes.
    // Fit asks for exactly 16384.
    auto Tree = ParseSkin(R"(<SKIN><IMAGE id="Art" file="a.bmp"><AREA id="M" Size="4,4" Mask="Single"/></IMAGE>
        <WINDOW id="Huge" Size="100000,100000" MinSize="200000,300000" BG="Art.M">
          <PANEL id="Wide" Pos="0,0" Size="2147483647,99999" BG="Art.M"/>
          <PANEL id="Neg" Pos="2147483000,-5" Size="-2147483647,-2147483647"/>
          <PANEL id="Fit" Pos="10,10" Size="16384,20"/>
        </WINDOW></SKIN>)");
    TMemPack Pack;
    QImage Image(4, 4, QImage::Format_RGB32);
    Image.fill(Qt::white);
    Pack.Add("a.bmp", EncodeImage(Image));
    TSkinResManager Resources;
    Resources.Load(Tree->Root(), &Pack);
    std::unique_ptr<TSkinWindow> Window = BuildSkinWindow(Tree->Root(), "Huge", &Resources);
    ASSERT_NE(Window, nullptr);
    EXPECT_EQ(Window->Form->size(), QSize(TVodaControl::MaxSide, TVodaControl::MaxSide));
    EXPECT_EQ(Window->Form->MinWidth, TVodaControl::MaxSide);
    EXPECT_EQ(Window->Form->MinHeight, TVodaControl::MaxSide);
    EXPECT_EQ(Window->size(), QSize(TVodaControl::MaxSide, TVodaControl::MaxSide));
    EXPECT_EQ(Window->FindControl("Wide")->size(), QSize(TVodaControl::MaxSide, TVodaControl::MaxSide));
    EXPECT_EQ(Window->FindControl("Fit")->size(), QSize(16384, 20)) << "the limit itself is allowed";
    const QSize Neg = Window->FindControl("Neg")->size();
    // For negative sizes only the range is fixed, not an exact value.
    EXPECT_TRUE(Neg.width() >= 0 && Neg.width() <= TVodaControl::MaxSide && Neg.height() >= 0 &&
                Neg.height() <= TVodaControl::MaxSide) << Neg.width() << "x" << Neg.height();
    // The program may still grow a window by hand no further than the limit.
    Window->Form->SetFormSize(50000, 10);
    EXPECT_EQ(Window->Form->width(), TVodaControl::MaxSide);
    Window.reset();
    LogShutdown();
    std::ostringstream Text;
    Text << std::ifstream(LogFile).rdbuf();
    const std::string Log = Text.str();
    // The file is removed before the checks, so a failed expectation leaves nothing behind in the
    // temp folder.
    std::remove(LogFile.c_str());
    // Each cut is logged with the limit, what was cut (a control, the window's form as "frHuge",
    // or a window's minimum size) and the value asked for.
    EXPECT_NE(Log.find("Skin size cut to 16384: control Wide asked for 2147483647"), std::string::npos) << Log;
    EXPECT_NE(Log.find("Skin size cut to 16384: window frHuge asked for 100000"), std::string::npos) << Log;
    EXPECT_NE(Log.find("Skin size cut to 16384: minimum size of window Huge asked for 200000"), std::string::npos);
}

TEST(SkinSizeLimit, ClampSide)
{
    // Negative sides become 0 and sides above 16384 become 16384. A 64-bit value such as 2^40 is
    // cut too.
    EXPECT_EQ(ClampSide(-7, "x"), 0);
    EXPECT_EQ(ClampSide(0, "x"), 0);
    EXPECT_EQ(ClampSide(16384, "x"), 16384);
    EXPECT_EQ(ClampSide(16385, "x"), 16384);
    EXPECT_EQ(ClampSide(int64_t(1) << 40, "x"), 16384);
}

}  // namespace
