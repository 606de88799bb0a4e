// The DVD arithmetic that needs no disc: time codes of seeks, the point of
// the disc's picture under the mouse when the picture is letterboxed or
// zoomed inside the video control, the folder of a DVD entry, and the
// video manager header that says whether a disc has a title menu.
#include "DvdNavigator.h"
#include "Player.h"
#include "VideoWindow.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

void PrintTo(const QPoint& Point, std::ostream* Out) { *Out << "(" << Point.x() << ", " << Point.y() << ")"; }

namespace {

constexpr int64_t Second = OneSecond;

TEST(DvdTimeCode, SeeksPlayAtTheWholeSecondFromFrameOne)
{
    struct TCase {
        int64_t Time;
        TDvdTimeCode Code;
    };
    const TCase Cases[] = {
        {3723 * Second + Second / 2, {1, 2, 3, 1}},  // 3,723.5 s
        {(10 * 60 + 5) * Second + 10 * Second, {0, 10, 15, 1}},  // +Step of 10 s at 0:10:05
        {Second - 1, {0, 0, 0, 1}},
        {59 * Second, {0, 0, 59, 1}},
        {60 * Second, {0, 1, 0, 1}},
        {3600 * Second - 1, {0, 59, 59, 1}},
        {25 * 3600 * Second, {25, 0, 0, 1}},  // hours are not wrapped
        {-5 * Second, {0, 0, 0, 1}},
    };
    for (const TCase& C : Cases) {
        EXPECT_EQ(DvdTimeCodeAt(C.Time), C.Code) << C.Time;
        // Positions read back whole seconds: the frame is ignored.
        EXPECT_EQ(DvdTimeCodeToTime(C.Code), std::max<int64_t>(C.Time, 0) / Second * Second) << C.Time;
    }
    EXPECT_EQ(DvdTimeCodeToTime({0, 10, 15, 24}), 615 * Second);
}

TEST(ControlToVideo, FollowsThePlacementOfThePicture)
{
    const QSize Pal(720, 576);
    struct TCase {
        const char* Name;
        QPoint Native;  // the picture's shown size (4:3 PAL: 768x576)
        QPoint Area;    // the control
        QPoint Zoom;
        QPoint Control;
        std::optional<QPoint> Video;
    };
    const TCase Cases[] = {
        // 1:1 in a control of the picture's own size: only the pixel aspect.
        {"native", {768, 576}, {768, 576}, {100, 100}, {0, 0}, QPoint(0, 0)},
        {"native centre", {768, 576}, {768, 576}, {100, 100}, {384, 288}, QPoint(360, 288)},
        {"native corner", {768, 576}, {768, 576}, {100, 100}, {767, 575}, QPoint(719, 575)},
        // A wide control pillarboxes: 1000x500 shows the picture at 667x500
        // from x = 166; the bars are no picture.
        {"pillarbox left bar", {768, 576}, {1000, 500}, {100, 100}, {100, 250}, std::nullopt},
        {"pillarbox first column", {768, 576}, {1000, 500}, {100, 100}, {166, 0}, QPoint(0, 0)},
        {"pillarbox centre", {768, 576}, {1000, 500}, {100, 100}, {500, 250}, QPoint(361, 288)},
        {"pillarbox right bar", {768, 576}, {1000, 500}, {100, 100}, {900, 250}, std::nullopt},
        // A tall control letterboxes: 400x600 shows 400x300 from y = 150.
        {"letterbox top bar", {768, 576}, {400, 600}, {100, 100}, {200, 100}, std::nullopt},
        {"letterbox button", {768, 576}, {400, 600}, {100, 100}, {122, 378}, QPoint(220, 438)},
        // Zoomed to 200 %: the picture is twice the area, centred, and the
        // control shows its middle: the control's centre is still the
        // picture's centre, a quarter in is an eighth further in.
        {"zoom centre", {768, 576}, {768, 576}, {200, 200}, {384, 288}, QPoint(360, 288)},
        {"zoom quarter", {768, 576}, {768, 576}, {200, 200}, {192, 144}, QPoint(270, 216)},
        // Zoomed out to 50 %: the border around the picture is no picture.
        {"zoom out border", {768, 576}, {768, 576}, {50, 50}, {100, 100}, std::nullopt},
        {"zoom out centre", {768, 576}, {768, 576}, {50, 50}, {384, 288}, QPoint(360, 289)},
    };
    for (const TCase& C : Cases) {
        const QRect Placement = PlaceVideoRect(C.Native, C.Area, C.Zoom, QPoint(0, 0));
        EXPECT_EQ(ControlToVideo(C.Control, Placement, Pal), C.Video) << C.Name << " in " << Placement.x() << ","
                                                                       << Placement.y() << " " << Placement.width()
                                                                       << "x" << Placement.height();
    }
    EXPECT_EQ(ControlToVideo({10, 10}, QRect(), Pal), std::nullopt);
    EXPECT_EQ(ControlToVideo({10, 10}, QRect(0, 0, 100, 100), QSize()), std::nullopt);
}

void PrintTo(const QRect& Rect, std::ostream* Out)
{
    *Out << Rect.width() << "x" << Rect.height() << " at (" << Rect.x() << ", " << Rect.y() << ")";
}

// The overlay keeps the picture's shape inside the rectangle it is given:
// a wide title in a place laid out for the 4:3 menu, or a 4:3 menu in a
// wide one, has bars, and a point on a bar is no point of the picture.
TEST(PictureInPlacement, KeepsThePicturesShapeInsideThePlacement)
{
    const QSize Pal(720, 576);
    constexpr double Narrow = 16.0 / 15, Wide = 64.0 / 45;  // PAL 4:3 and 16:9 pixels
    struct TCase {
        const char* Name;
        QRect Placement;
        double PixelAspect;
        QRect Picture;
        QPoint Control;
        std::optional<QPoint> Video;
    };
    const TCase Cases[] = {
        {"4:3 in its own place", {0, 0, 768, 576}, Narrow, {0, 0, 768, 576}, {384, 288}, QPoint(360, 288)},
        {"16:9 in a 4:3 place: bars above and below", {0, 0, 768, 576}, Wide, {0, 72, 768, 432}, {384, 50}, std::nullopt},
        {"16:9 in a 4:3 place, its centre", {0, 0, 768, 576}, Wide, {0, 72, 768, 432}, {384, 288}, QPoint(360, 288)},
        {"16:9 in a 4:3 place, a button low right", {0, 0, 768, 576}, Wide, {0, 72, 768, 432}, {533, 402}, QPoint(500, 440)},
        {"4:3 in a 16:9 place: bars left and right", {0, 0, 1024, 576}, Narrow, {128, 0, 768, 576}, {100, 288}, std::nullopt},
        {"4:3 in a 16:9 place, a button", {0, 0, 1024, 576}, Narrow, {128, 0, 768, 576}, {128 + 533, 440}, QPoint(500, 440)},
        {"offset and letterboxed", {50, 20, 400, 400}, Narrow, {50, 70, 400, 300}, {250, 220}, QPoint(360, 288)},
        {"square pixels", {0, 0, 720, 720}, 1.0, {0, 72, 720, 576}, {0, 72}, QPoint(0, 0)},
        // Pictures that do not say their shape fill the place.
        {"unknown aspect", {0, 0, 1000, 500}, 0, {0, 0, 1000, 500}, {0, 0}, QPoint(0, 0)},
    };
    for (const TCase& C : Cases) {
        const QRect Picture = PictureInPlacement(C.Placement, Pal, C.PixelAspect);
        EXPECT_EQ(Picture, C.Picture) << C.Name;
        EXPECT_EQ(ControlToVideo(C.Control, Picture, Pal), C.Video) << C.Name;
    }
    EXPECT_EQ(PictureInPlacement(QRect(), Pal, Narrow), QRect());
    EXPECT_EQ(PictureInPlacement(QRect(0, 0, 10, 10), QSize(), Narrow), QRect(0, 0, 10, 10));
}

TEST(DvdFolder, OfAnEntryAndWhetherItHoldsADisc)
{
    QTemporaryDir Dir;
    const std::string Root = Dir.path().toStdString();
    std::filesystem::create_directories(Root + "/Disc/VIDEO_TS");
    std::filesystem::create_directories(Root + "/Empty");
    std::filesystem::create_directories(Root + "/Copied/video_ts");
    std::ofstream(Root + "/Disc/VIDEO_TS/VIDEO_TS.IFO") << "x";
    std::ofstream(Root + "/Copied/video_ts/video_ts.ifo") << "x";
    EXPECT_EQ(DvdFolderOf(Root + "/Disc/VIDEO_TS/VIDEO_TS.IFO"), Root + "/Disc");
    EXPECT_EQ(DvdFolderOf(Root + "/Disc/video_ts/VTS_01_0.ifo"), Root + "/Disc");
    EXPECT_EQ(DvdFolderOf(Root + "/Disc"), Root + "/Disc");
    EXPECT_EQ(DvdFolderOf(Root + "/Loose.IFO"), Root);
    EXPECT_TRUE(DvdFolderReadable(Root + "/Disc"));
    EXPECT_TRUE(DvdFolderReadable(Root + "/Copied"));
    EXPECT_EQ(DvdManagerFile(Root + "/Copied"), Root + "/Copied/video_ts/video_ts.ifo");
    EXPECT_FALSE(DvdFolderReadable(Root + "/Empty"));
    EXPECT_FALSE(DvdFolderReadable(Root + "/Missing"));
}

TEST(DvdManagerHeader, SaysWhetherTheDiscHasATitleMenu)
{
    std::string Header(0x100, '\0');
    Header.replace(0, 12, "DVDVIDEO-VMG");
    EXPECT_FALSE(DvdManagerHasMenus(Header));
    Header[0xCB] = 3;
    EXPECT_TRUE(DvdManagerHasMenus(Header));
    EXPECT_FALSE(DvdManagerHasMenus(Header.substr(0, 0xCB))) << "cut short";
    std::string Titleset = Header;
    Titleset.replace(0, 12, "DVDVIDEO-VTS");
    EXPECT_FALSE(DvdManagerHasMenus(Titleset));
    EXPECT_FALSE(DvdManagerHasMenus(""));
}

// One VOB sector: a pack header with Stuffing bytes, an optional system
// header, then a packet of Stream with the given flags byte.
std::string Sector(unsigned Stream, unsigned char Flags, int Stuffing = 0, bool SystemHeader = false)
{
    std::string S = {0, 0, 1, char(0xBA), 0x44, 0, 4, 0, 4, 1, 1, (char)0x89, (char)0xC3, char(0xF8 | Stuffing)};
    S += std::string(Stuffing, char(0xFF));
    if (SystemHeader)
        S += std::string{0, 0, 1, char(0xBB), 0, 3, 1, 2, 3};
    S += std::string{0, 0, 1, char(Stream), 7, (char)0xEC, char(Flags), char(0x80), 5};
    S.resize(2048, char(0x5A));
    return S;
}

TEST(DvdSectorScrambled, ReadsTheFirstPacketsScramblingBits)
{
    struct TCase {
        const char* Name;
        std::string Bytes;
        bool Scrambled;
    };
    const TCase Cases[] = {
        {"clear video", Sector(0xE0, 0x81), false},
        {"scrambled video", Sector(0xE0, 0x91), true},
        {"scrambled audio (private stream)", Sector(0xBD, 0xB1), true},
        {"scrambled mpeg audio", Sector(0xC0, 0xA1), true},
        {"after stuffing", Sector(0xE0, 0x91, 3), true},
        {"after a system header", Sector(0xE0, 0x91, 0, true), true},
        {"navigation packet is never scrambled", Sector(0xBF, 0xB1), false},
        {"no MPEG-2 marker", Sector(0xE0, 0x31), false},
        {"not a pack", std::string(2048, '\0'), false},
        {"cut inside the pack header", Sector(0xE0, 0x91).substr(0, 10), false},
        {"cut before the flags", Sector(0xE0, 0x91).substr(0, 19), false},
        {"empty", "", false},
    };
    for (const TCase& C : Cases)
        EXPECT_EQ(DvdSectorScrambled(C.Bytes), C.Scrambled) << C.Name;
}

TEST(DvdSectorScrambled, ADiscIsScrambledWhenATitleIs)
{
    QTemporaryDir Dir;
    const std::string Root = Dir.path().toStdString();
    std::filesystem::create_directories(Root + "/Disc/VIDEO_TS");
    std::ofstream(Root + "/Disc/VIDEO_TS/VIDEO_TS.IFO") << "x";
    std::ofstream(Root + "/Disc/VIDEO_TS/VIDEO_TS.VOB", std::ios::binary) << Sector(0xE0, 0x91);  // menus are no title
    std::ofstream(Root + "/Disc/VIDEO_TS/VTS_01_1.VOB", std::ios::binary) << Sector(0xE0, 0x81) << Sector(0xE0, 0x81);
    EXPECT_FALSE(DvdScrambled(Root + "/Disc"));
    std::ofstream(Root + "/Disc/VIDEO_TS/VTS_02_1.VOB", std::ios::binary) << Sector(0xE0, 0x81) << Sector(0xE0, 0x91);
    EXPECT_TRUE(DvdScrambled(Root + "/Disc"));
    EXPECT_FALSE(DvdScrambled(Root + "/Missing"));
}

}  // namespace
