// The video window with a real skin window and video control on Qt's
// offscreen platform: the video commands while a control is attached, the
// window fitted to the video and centred, full screen with its edge panels,
// cursor and Esc, zoom, clicks, double clicks and drags through the window
// system, the wheel, dropped files, painted frames, the logo and the native
// child window the engine draws into.
#define QTEST_QPA_MOUSE_HANDLING

#include "../../core/TestFiles.h"
#include "VideoSkin.h"

#include "Integrator.h"
#include "PList.h"
#include "PListFormats.h"
#include "Settings.h"
#include "VideoWindow.h"

#include <QCursor>
#include <QKeyEvent>
#include <QMimeData>
#include <QScreen>
#include <QSpontaneKeyEvent>
#include <QTest>
#include <QUrl>
#include <QWheelEvent>
#include <QWindow>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

// Compared only with PixelAt results, which drop the alpha byte, so it is written as a bare 24-bit
// colour; any pixel outside both the picture and the logo should read this.
constexpr QRgb Backdrop = 0x102030;  // the video control's BGColor
// The two images in the pack are filled with this colour, so a pixel tells the logo apart from
// frames and backdrop.
constexpr QRgb LogoColor = 0xff0000;
// Frames handed to ShowFrame are filled with this colour, unlike the logo's, so a grab shows which
// of the two was painted where.
constexpr QRgb FrameColor = 0x00ff00;

// Masks to 24 bits so the comparison holds whatever alpha the grabbed image carries.
QRgb PixelAt(const QImage& Image, QPoint Point) { return Image.pixel(Point) & 0xffffff; }

// Used both for logo images encoded into the pack and for frames passed to ShowFrame.
QImage Solid(int Width, int Height, QRgb Color)
{
    QImage Image(Width, Height, QImage::Format_RGB32);
    // The alpha byte is forced to opaque on top of the 24-bit colour passed in.
    Image.fill(Color | 0xff000000);
    return Image;
}

// The eight commands that exist only while a control is attached; the attach tests check each one
// is empty before, set during and empty after.
const char* const CommandNames[] = {"Video.FullScreen", "Video.Original", "Video.ZoomX",       "Video.ZoomY",
                                    "Video.ZoomInc",    "Video.ZoomDec",  "Video.Scale", "Video.AspectRatio"};

// Each test gets its own entity manager with the video window registered under its entity name,
// callbacks that count or record what the window reports, and recording commands. Build then
// parses a skin, loads its resources from Pack and builds the skin window.
class VideoTest : public ::testing::Test {
protected:
    VideoTest()
    {
        TestApp();
        // The second image is twice the control's 448-pixel design width, so the shrink test has a
        // logo that cannot show at its own size.
        Pack.Add("logo.bmp", EncodeImage(Solid(40, 20, LogoColor)));
        Pack.Add("wide.bmp", EncodeImage(Solid(896, 130, LogoColor)));
        Entities.SetEntity(TVideoWindow::EntityName, &VideoWindow);
        // Attach, detach and resize only count; tests reset Resizes to zero before the step they
        // measure.
        VideoWindow.OnAttach = [this] { ++Attaches; };
        VideoWindow.OnDetach = [this] { ++Detaches; };
        VideoWindow.OnResize = [this] { ++Resizes; };
        VideoWindow.OnMouseMove = [this](QPoint Point) { MouseMoves.push_back(Point); };
        // Returning false leaves the press to the control, so a click ends as
        // Application.OpenPlayPause; a test that needs the engine to take the press replaces this.
        VideoWindow.OnMouseDown = [this](QPoint Point) {
            MouseDowns.push_back(Point);
            return false;
        };
        VideoWindow.OnShowCursor = [this](bool Show) { CursorChanges.push_back(Show); };
        // Each name gets a recording command, so a test reads in Calls what the control executed
        // and in what order.
        for (const char* Name : {"Application.OpenPlayPause", "Audio.VolumeUp", "Audio.VolumeDown",
                                 "Application.OnWheelForward", "Application.OnWheelBackward"})
            AddCommand(Name);
        // Tick changes this entity's value; the video window counts those changes for the cursor
        // and the edge panels.
        Entities.SetEntity("System.Timer", &Timer);
    }
    ~VideoTest() override
    {
        // The skin window goes first, so its control detaches while the entities and commands it
        // refers to still exist.
        Window.reset();
        // Commands are destroyed before Entities, so every holder still pointing at one is emptied
        // first; this also covers a command registered under the video window's own name.
        for (const auto& Command : Commands)
            for (const auto& Holder : Entities.Holders())
                if (Holder->Entity == Command.get())
                    Entities.SetEntity(Holder->Name, static_cast<TEntity*>(nullptr));
        // Timer is destroyed before Entities too, so its holder is emptied as well.
        Entities.SetEntity("System.Timer", static_cast<TEntity*>(nullptr));
    }

    // A command that records its execution.
    void AddCommand(const std::string& Name)
    {
        // The event calls Record with the holder, so Calls gets the name the command was executed
        // under.
        Commands.push_back(std::make_unique<TBaseEntity>(0, 0, 0, TEntityEvent(this, &VideoTest::Record)));
        Entities.SetEntity(Name, Commands.back().get());
    }
    void Record(TEntityHolder* Sender) { Calls.push_back(Sender->Name); }

    TSkinVideo* Build(const std::string& Xml = MainSkin(), bool Show = true)
    {
        // Each call replaces the previous tree, resource manager and window.
        Tree = ParseSkin(Xml);
        Resources = std::make_unique<TSkinResManager>(&Entities);
        Resources->Load(Tree->Root(), &Pack);
        Window = BuildVideoWindow(Tree->Root(), Resources.get());
        if (Show) {
            // With Show, the test waits until the form is exposed, so grabs and pointer events
            // find a mapped window.
            Window->Form->show();
            EXPECT_TRUE(QTest::qWaitForWindowExposed(Window->Form.get()));
        }
        // Nullptr if the skin has no control with id "Video" or it is not a TSkinVideo.
        return Video();
    }
    // The cast yields nullptr when there is no window or the control is of another type.
    TSkinVideo* Video() const { return Window ? dynamic_cast<TSkinVideo*>(Window->FindControl("Video")) : nullptr; }
    QWidget* Form() const { return Window->Form.get(); }
    static QRect Screen() { return QGuiApplication::primaryScreen()->geometry(); }
    static QPoint CentredAt(QSize Size)
    {
        // For example, on a 1920 x 1080 screen a 640 x 480 size starts 640 across and 300 down
        // from the screen's top-left corner.
        return Screen().topLeft() + QPoint((Screen().width() - Size.width()) / 2, (Screen().height() - Size.height()) / 2);
    }
    // Renders the control itself rather than the screen, so it works on the offscreen platform.
    QImage Grab() const { return Video()->grab().toImage(); }

    // Pointer events through the window system, at a point of the control.
    QWindow* FormWindow() const { return Form()->windowHandle(); }
    // Pointer events go to the form's QWindow, so control coordinates become form coordinates
    // first.
    QPoint InForm(QPoint Point) const { return Video()->mapTo(Form(), Point); }
    void EnterForm(QPoint Point)
    {
        // The enter event tells the window the pointer is inside before any move or press arrives;
        // Press always sends it first.
        const QPoint Local = InForm(Point);
        QEnterEvent Enter(Local, Local, Form()->mapToGlobal(Local));
        QCoreApplication::sendEvent(FormWindow(), &Enter);
    }
    void Press(QPoint Point)
    {
        EnterForm(Point);
        // With QTEST_QPA_MOUSE_HANDLING defined, QTest feeds this through the window system
        // interface rather than straight to a widget.
        QTest::mousePress(FormWindow(), Qt::LeftButton, {}, InForm(Point));
    }
    void MoveTo(QPoint Point) { QTest::mouseMove(FormWindow(), InForm(Point)); }
    void Release(QPoint Point) { QTest::mouseRelease(FormWindow(), Qt::LeftButton, {}, InForm(Point)); }
    // Long enough for a click to know no second press follows.
    static void WaitDoubleClickInterval() { QTest::qWait(QApplication::doubleClickInterval() + 100); }
    // One "System.Timer" tick, as the core's 100 ms timer gives it.
    void Tick(int Count = 1)
    {
        // One increment per tick; the value itself means nothing, only that it changed.
        for (int I = 0; I < Count; ++I) {
            Entities.SetValue("System.Timer", Entities.GetValue("System.Timer") + 1);
        }
    }

    // Declared first so it is destroyed last, after everything that holds a pointer to it.
    TEntityManager Entities;
    // Built with the manager, so it is declared after it; the constructor registers it under its
    // entity name.
    TVideoWindow VideoWindow{&Entities};
    std::vector<std::unique_ptr<TBaseEntity>> Commands;
    std::vector<std::string> Calls;
    int Attaches = 0, Detaches = 0, Resizes = 0;
    std::vector<QPoint> MouseMoves, MouseDowns;
    std::vector<bool> CursorChanges;
    // A plain entity whose value Tick bumps.
    TBaseEntity Timer{0, 0, 0};
    TMemPack Pack;
    std::unique_ptr<TXMLTree> Tree;
    std::unique_ptr<TSkinResManager> Resources;
    // Declared last and reset in the destructor anyway, so the skin window is always gone before
    // the rest.
    std::unique_ptr<TSkinWindow> Window;
};

// ---------------------------------------------------------------- attaching

TEST_F(VideoTest, CommandsExistOnlyWhileAControlIsAttached)
{
    for (const char* Name : CommandNames)
        EXPECT_EQ(Entities.GetHolder(Name)->Entity, nullptr) << Name;
    bool RegisteredAtAttach = true;
    // Records whether Video.FullScreen had an entity when the engine was told of the attach; the
    // test expects it had none yet.
    VideoWindow.OnAttach = [&] {
        ++Attaches;
        RegisteredAtAttach = Entities.GetHolder("Video.FullScreen")->Entity != nullptr;
    };

    TSkinVideo* Video = Build();
    EXPECT_EQ(VideoWindow.Control(), Video);
    EXPECT_EQ(Video->VideoWindow(), &VideoWindow);
    EXPECT_EQ(Attaches, 1);
    EXPECT_FALSE(RegisteredAtAttach) << "the engine is told before the commands exist";
    EXPECT_GE(Resizes, 1) << "the engine places its video once attached";
    for (const char* Name : CommandNames)
        EXPECT_NE(Entities.GetHolder(Name)->Entity, nullptr) << Name;
    // One entity serves both step commands; the step it takes comes from the name it is executed
    // under.
    EXPECT_EQ(Entities.GetHolder("Video.ZoomInc")->Entity, Entities.GetHolder("Video.ZoomDec")->Entity);
    auto* ZoomX = dynamic_cast<TBaseEntity*>(Entities.GetHolder("Video.ZoomX")->Entity);
    ASSERT_NE(ZoomX, nullptr);
    // The slider range is 50 to 300, but the zoom test shows a step can go below 50.
    EXPECT_EQ(ZoomX->Min, 50);
    EXPECT_EQ(ZoomX->Value, 100);
    EXPECT_EQ(ZoomX->Max, 300);
    auto* FullScreen = dynamic_cast<TBaseEntity*>(Entities.GetHolder("Video.FullScreen")->Entity);
    ASSERT_NE(FullScreen, nullptr);
    EXPECT_EQ(FullScreen->Value, 0);
    EXPECT_EQ(FullScreen->Max, 1);
    // The step commands are string entities, unlike the numeric slider and toggle entities.
    EXPECT_NE(dynamic_cast<TStringEntity*>(Entities.GetHolder("Video.ZoomInc")->Entity), nullptr);

    // What the control found when the skin was loaded.
    EXPECT_EQ(Video->DesignSize(), QSize(448, 260));
    // The area reports the control's design size, 448 x 260, as a point.
    EXPECT_EQ(VideoWindow.VideoArea(), QPoint(448, 260));
    EXPECT_FALSE(Video->ShowHint);
    EXPECT_TRUE(Video->acceptDrops());
    EXPECT_EQ(Video->BottomPanel(), Window->FindControl("BottomVideoPanel"));
    EXPECT_EQ(Video->LeftPanel(), nullptr);

    // A second control linked to the window is refused.
    auto Element = ParseSkin(R"(<Video Pos="0,0" Size="50,50" Link="Application.VideoWindow"/>)");
    auto Second = std::make_unique<TSkinVideo>();
    Second->Resources = Resources.get();
    Second->LoadFromXML(*Element->Root());
    Second->SkinLoaded();
    // With a control already attached, the second finds no window once the skin is loaded.
    EXPECT_EQ(Second->VideoWindow(), nullptr);
    EXPECT_FALSE(VideoWindow.Attach(Second.get()));
    // Detaching a control that is not attached leaves the attached one, its commands and the
    // attach count alone.
    VideoWindow.Detach(Second.get());
    EXPECT_EQ(VideoWindow.Control(), Video);
    EXPECT_EQ(Attaches, 1);
    EXPECT_NE(Entities.GetHolder("Video.FullScreen")->Entity, nullptr);

    // The link loses the window: the control detaches and the commands go.
    Entities.SetEntity(TVideoWindow::EntityName, static_cast<TEntity*>(nullptr));
    EXPECT_EQ(Detaches, 1);
    EXPECT_EQ(VideoWindow.Control(), nullptr);
    EXPECT_EQ(Video->VideoWindow(), nullptr);
    EXPECT_EQ(VideoWindow.Handle(), 0u);
    EXPECT_EQ(VideoWindow.VideoArea(), QPoint(0, 0));
    for (const char* Name : CommandNames)
        EXPECT_EQ(Entities.GetHolder(Name)->Entity, nullptr) << Name;

    // It comes back: the first control attaches again, the second stays out.
    Entities.SetEntity(TVideoWindow::EntityName, &VideoWindow);
    EXPECT_EQ(VideoWindow.Control(), Video);
    EXPECT_EQ(Second->VideoWindow(), nullptr);
    EXPECT_EQ(Attaches, 2);

    // The skin goes: the control detaches as it is destroyed.
    Window.reset();
    EXPECT_EQ(Detaches, 2);
    EXPECT_EQ(VideoWindow.Control(), nullptr);
    for (const char* Name : CommandNames)
        EXPECT_EQ(Entities.GetHolder(Name)->Entity, nullptr) << Name;
}

TEST_F(VideoTest, AWindowGoingFirstLeavesTheControlUnattached)
{
    // A second video window registered over the fixture's one, so the control attaches to it
    // instead.
    auto Early = std::make_unique<TVideoWindow>(&Entities);
    Entities.SetEntity(TVideoWindow::EntityName, Early.get());
    TSkinVideo* Video = Build();
    ASSERT_EQ(Video->VideoWindow(), Early.get());
    // Destroying that window empties its holder and the control's link, and its commands go with
    // it.
    Early.reset();
    EXPECT_EQ(Video->VideoWindow(), nullptr);
    EXPECT_EQ(Entities.GetHolder(TVideoWindow::EntityName)->Entity, nullptr);
    for (const char* Name : CommandNames)
        EXPECT_EQ(Entities.GetHolder(Name)->Entity, nullptr) << Name;
}

// ---------------------------------------------------------------- geometry

TEST_F(VideoTest, LayoutMakesTheControlTheVideoSizeCentredOnTheScreen)
{
    TSkinVideo* Video = Build();
    // Layout fits the control to this size and centres it; the form stays 12 wider and 60 taller,
    // the skin's margins around the control.
    VideoWindow.VideoSize = QPoint(640, 480);
    Resizes = 0;
    VideoWindow.Layout();
    EXPECT_EQ(Video->size(), QSize(640, 480));
    EXPECT_EQ(Form()->size(), QSize(652, 540));
    EXPECT_EQ(Video->mapToGlobal(QPoint(0, 0)), CentredAt(QSize(640, 480)));
    EXPECT_GE(Resizes, 1);

    // Scaling keeps the window where it is.
    const QPoint Pos = Form()->pos();
    // Scaling to 50 % halves the control to 320 x 240 and leaves the form where it was: only
    // Layout centres.
    VideoWindow.SetScale(50);
    EXPECT_EQ(Video->size(), QSize(320, 240));
    EXPECT_EQ(Form()->pos(), Pos);
    // 0 asks for the size in the skin.
    VideoWindow.SetControlSize(0, 0);
    EXPECT_EQ(Video->size(), QSize(448, 260));
    EXPECT_EQ(Form()->size(), QSize(460, 320));
    VideoWindow.SetControlSize(300, 0);
    EXPECT_EQ(Video->size(), QSize(300, 260));
}

TEST_F(VideoTest, FullScreenCoversTheScreenAndComesBackAtTheNativeSize)
{
    TSkinVideo* Video = Build();
    VideoWindow.VideoSize = QPoint(640, 480);
    // A window size and zoom that leaving full screen does not return to.
    VideoWindow.SetScale(50);
    Entities.Execute("Video.ZoomInc");

    Entities.Execute("Video.FullScreen");
    EXPECT_EQ(Entities.GetValue("Video.FullScreen"), 1);
    EXPECT_EQ(Video->size(), Screen().size());
    EXPECT_EQ(Video->mapToGlobal(QPoint(0, 0)), Screen().topLeft());
    // Window dragging is off in full screen, both in the control's setting and its Draggable flag.
    EXPECT_FALSE(Video->DragWindow());
    EXPECT_FALSE(Video->Draggable);

    Entities.Execute("Video.FullScreen");
    EXPECT_EQ(Entities.GetValue("Video.FullScreen"), 0);
    // Back at 100 % of 640 x 480, centred, with zoom reset to 100.
    EXPECT_EQ(Video->size(), QSize(640, 480));
    EXPECT_EQ(Video->mapToGlobal(QPoint(0, 0)), CentredAt(QSize(640, 480)));
    EXPECT_EQ(VideoWindow.Zoom, QPoint(100, 100));
    EXPECT_EQ(Entities.GetValue("Video.ZoomX"), 100);
    EXPECT_TRUE(Video->DragWindow());
    EXPECT_TRUE(Video->Draggable);
}

TEST_F(VideoTest, ScaleAndAspectAreKeptForTheFileUntilTheNextLoad)
{
    TSkinVideo* Video = Build();
    VideoWindow.VideoSize = QPoint(240, 180);
    VideoWindow.Layout();
    const QPoint Pos = Form()->pos();

    // Scale 200: the control measures twice the video, the window stays put.
    Entities.Execute("Video.Scale(200)");
    EXPECT_EQ(Video->size(), QSize(480, 360));
    EXPECT_EQ(Form()->size(), QSize(492, 420));
    EXPECT_EQ(Form()->pos(), Pos);
    EXPECT_EQ(VideoWindow.Scale, 200);
    Entities.Execute("Video.Scale(50)");
    EXPECT_EQ(Video->size(), QSize(120, 90));
    // A parameter that is not a number leaves scale and size as they were.
    Entities.Execute("Video.Scale(lots)");
    EXPECT_EQ(Video->size(), QSize(120, 90)) << "a parameter that is no scale changes nothing";
    Entities.Execute("Video.Scale(200)");

    // 16:9 in the 480 x 360 control: letterboxed, 480 x 270 at (0, 45).
    Resizes = 0;
    Entities.Execute("Video.AspectRatio(16:9)");
    EXPECT_EQ(VideoWindow.Aspect, TVideoAspect::Ratio16x9);
    EXPECT_EQ(VideoWindow.VideoRect(), QRect(0, 45, 480, 270));
    EXPECT_EQ(Video->size(), QSize(480, 360)) << "the window keeps its size";
    EXPECT_GE(Resizes, 1) << "the engine places its picture again";
    Entities.Execute("Video.AspectRatio(Free)");
    EXPECT_EQ(VideoWindow.VideoRect(), QRect(0, 0, 480, 360));
    Entities.Execute("Video.AspectRatio(16:9)");
    // Scaling now measures the 16:9 picture.
    Entities.Execute("Video.Scale(100)");
    EXPECT_EQ(Video->size(), QSize(320, 180));
    EXPECT_EQ(VideoWindow.VideoRect(), QRect(0, 0, 320, 180));
    Entities.Execute("Video.Scale(200)");

    // Full screen and back: the chosen scale and aspect are still there.
    Entities.Execute("Video.FullScreen");
    Entities.Execute("Video.FullScreen");
    // 16:9 at 200 % is 640 x 360, so the round trip through full screen kept both choices.
    EXPECT_EQ(Video->size(), QSize(640, 360));
    EXPECT_EQ(VideoWindow.Aspect, TVideoAspect::Ratio16x9);

    // The original size is 100 %, in the chosen aspect.
    Entities.Execute("Video.Original");
    EXPECT_EQ(VideoWindow.Scale, 100);
    EXPECT_EQ(Video->size(), QSize(320, 180));

    // The next file starts afresh.
    Entities.Execute("Video.Scale(200)");
    // A new video size laid out resets aspect to AsIs and scale to 100.
    VideoWindow.VideoSize = QPoint(640, 480);
    VideoWindow.Layout();
    EXPECT_EQ(VideoWindow.Aspect, TVideoAspect::AsIs);
    EXPECT_EQ(VideoWindow.Scale, 100);
    EXPECT_EQ(Video->size(), QSize(640, 480));
    EXPECT_EQ(VideoWindow.VideoRect(), QRect(0, 0, 640, 480));
}

// The built-in skin's arrangement: four panels along the control's edges,
// hidden until full screen reveals them.
std::string EdgeSkin()
{
    // The form is 460 x 320 and the control sits at (6, 20), so the negative sizes give it 460 - 6
    // - 6 = 448 by 320 - 20 - 40 = 260. The panels are 30 high at the top, 20 at the bottom, 40
    // wide on the left and 50 on the right, all hidden at first.
    return R"(<SKIN>
  <WINDOW id="Main" Size="460,320" MinSize="100,80" BGColor="#405060">
    <Video id="Video" Pos="6,20" Size="-6,-40" Link="Application.VideoWindow" BGColor="#102030">
      <PANEL id="TopVideoPanel" Align="Top" Size="0,30" Visible="No" BGColor="#C8C800"/>
      <PANEL id="BottomVideoPanel" Align="Bottom" Size="0,20" Visible="No" BGColor="#C8C800"/>
      <PANEL id="LeftVideoPanel" Align="Left" Size="40,0" Visible="No" BGColor="#C8C800"/>
      <PANEL id="RightVideoPanel" Align="Right" Size="50,0" Visible="No" BGColor="#C8C800"/>
    </Video>
  </WINDOW>
</SKIN>)";
}

// One pointer position on the screen and which of the four edge panels it should reveal.
struct TRevealCase {
    const char* What;
    QPoint Cursor;  // from the screen's top-left corner
    bool Left, Top, Right, Bottom;
};

TEST_F(VideoTest, FullScreenRevealsEdgePanelsAndHidesARestingCursor)
{
    TSkinVideo* Video = Build(EdgeSkin());
    // The cursor checks need the form to be the active window.
    Form()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(Form()));
    const QRect S = Screen();
    // Parks the pointer in the middle, away from every edge panel.
    QCursor::setPos(S.center());

    // In a window the cursor always shows and the panels stay as they are.
    Tick(20);
    EXPECT_TRUE(CursorChanges.empty());
    EXPECT_TRUE(Video->BottomPanel()->isHidden());

    Entities.Execute("Video.FullScreen");
    ASSERT_TRUE(Form()->isActiveWindow());
    Tick(10);
    EXPECT_TRUE(CursorChanges.empty()) << "ten ticks after the last move the cursor is still there";
    // The eleventh tick after the last move hides the cursor and reports it once.
    Tick();
    EXPECT_EQ(CursorChanges, std::vector<bool>{false});
    Tick(30);
    EXPECT_EQ(CursorChanges, std::vector<bool>{false}) << "the cursor is told once, not every tick";

    // A move over the picture brings it back and starts the count again.
    EnterForm(Video->mapFromGlobal(S.center()));
    MoveTo(Video->mapFromGlobal(S.center()) + QPoint(5, 5));
    // One tick reports the cursor shown again; from then on ten more ticks hide it.
    Tick();
    EXPECT_EQ(CursorChanges, (std::vector<bool>{false, true}));
    Tick(9);
    EXPECT_EQ(CursorChanges.size(), 2u);
    Tick();
    EXPECT_EQ(CursorChanges, (std::vector<bool>{false, true, false}));

    // The panels follow the pointer; over a revealed panel the cursor stays.
    const TRevealCase Cases[] = {
        {"bottom edge", {S.width() / 2, S.height() - 1}, false, false, false, true},
        {"bottom panel's first row", {S.width() / 2, S.height() - 20}, false, false, false, true},
        {"just above it", {S.width() / 2, S.height() - 21}, false, false, false, false},
        {"left edge", {0, S.height() / 2}, true, false, false, false},
        {"top-right corner", {S.width() - 1, 0}, false, true, true, false},
        {"right panel's first column", {S.width() - 50, S.height() / 2}, false, false, true, false},
        {"middle", {S.width() / 2, S.height() / 2}, false, false, false, false},
    };
    // The pointer goes there as a person moves it: the window hears it.
    auto PointTo = [&](QPoint OnScreen) {
        // Moves the real cursor and sends the matching move through the window, so the stored
        // position and the events agree.
        QCursor::setPos(OnScreen);
        QTest::mouseMove(FormWindow(), FormWindow()->mapFromGlobal(OnScreen));
    };
    for (const TRevealCase& C : Cases) {
        PointTo(S.topLeft() + C.Cursor);
        Tick();
        EXPECT_EQ(Video->LeftPanel()->isVisible(), C.Left) << C.What;
        EXPECT_EQ(Video->TopPanel()->isVisible(), C.Top) << C.What;
        EXPECT_EQ(Video->RightPanel()->isVisible(), C.Right) << C.What;
        EXPECT_EQ(Video->BottomPanel()->isVisible(), C.Bottom) << C.What;
        EXPECT_TRUE(VideoWindow.CursorShown()) << C.What << ": just moved";
        // At rest the cursor goes, unless it is over a revealed panel.
        Tick(TVideoWindow::CursorTicks);
        const bool AnyPanel = C.Left || C.Top || C.Right || C.Bottom;
        EXPECT_EQ(VideoWindow.CursorShown(), AnyPanel) << C.What;
    }

    // A pointer that has not moved is not asked for again: the panels stay.
    QCursor::setPos(S.topLeft());
    Tick(3);
    EXPECT_FALSE(Video->LeftPanel()->isVisible());
    EXPECT_FALSE(Video->TopPanel()->isVisible());

    // Revealed, then back in a window: panels gone, cursor back.
    PointTo(S.topLeft() + QPoint(0, S.height() - 1));
    Tick();
    ASSERT_TRUE(Video->BottomPanel()->isVisible());
    Entities.Execute("Video.FullScreen");
    // Leaving full screen hides all four panels and shows the cursor, reporting that as the latest
    // change.
    for (TVodaControl* Panel : {Video->LeftPanel(), Video->TopPanel(), Video->RightPanel(), Video->BottomPanel()})
        EXPECT_TRUE(Panel->isHidden());
    EXPECT_TRUE(VideoWindow.CursorShown());
    EXPECT_EQ(CursorChanges.back(), true);
}

TEST_F(VideoTest, AControlGoingInFullScreenGivesTheCursorBack)
{
    Build();
    Form()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(Form()));
    QCursor::setPos(Screen().center());
    Entities.Execute("Video.FullScreen");
    // Eleven ticks after the last move, so the cursor is hidden when the skin goes.
    Tick(11);
    ASSERT_EQ(CursorChanges, std::vector<bool>{false});
    // Destroying the control in full screen reports the cursor shown again.
    Window.reset();
    EXPECT_EQ(CursorChanges, (std::vector<bool>{false, true}));
    Tick(20);
    EXPECT_EQ(CursorChanges.size(), 2u) << "a detached window no longer follows the timer";
}

TEST_F(VideoTest, EscLeavesFullScreenBeforeAnyKeyBindingSeesIt)
{
    Build();
    std::vector<int> Keys;
    // As the key map does: Enter toggles full screen.
    Window->Form->OnKeyDown = [&](QKeyEvent& Event, QWidget&) {
        if (Event.key() != Qt::Key_Shift)
            Keys.push_back(Event.key());
        if (Event.key() == Qt::Key_Return)
            Entities.Execute("Video.FullScreen");
        return Event.key() == Qt::Key_Return;
    };
    // Keys go to the focus widget when there is one, as the window system would deliver them, else
    // to the form.
    auto PressKey = [](Qt::Key Key, QWidget* Fallback, Qt::KeyboardModifiers Modifiers = Qt::NoModifier) {
        QWidget* Focus = QApplication::focusWidget();
        QTest::keyClick(Focus ? Focus : Fallback, Key, Modifiers);
    };

    // One Return gives full screen once, so the handler sees the key a single time.
    PressKey(Qt::Key_Return, Form());
    EXPECT_EQ(Entities.GetValue("Video.FullScreen"), 1) << "one key, one toggle";
    Keys.clear();
    PressKey(Qt::Key_Escape, Form());
    EXPECT_EQ(Entities.GetValue("Video.FullScreen"), 0);
    EXPECT_TRUE(Keys.empty()) << "the key map never hears this Esc (it would leave the program)";
    EXPECT_EQ(Video()->size(), QSize(480, 240)) << "back at the native size";

    // In a window Esc goes to the key map as before.
    PressKey(Qt::Key_Escape, Form());
    EXPECT_EQ(Keys, std::vector<int>{Qt::Key_Escape});
    EXPECT_EQ(Entities.GetValue("Video.FullScreen"), 0);

    // Other keys, and Esc with a modifier, pass on in full screen.
    Entities.Execute("Video.FullScreen");
    PressKey(Qt::Key_Space, Form());
    // Shift with Esc is not the bare Esc, so it reaches the handler and full screen stays.
    PressKey(Qt::Key_Escape, Form(), Qt::ShiftModifier);
    EXPECT_EQ(Keys, (std::vector<int>{Qt::Key_Escape, Qt::Key_Space, Qt::Key_Escape}));
    EXPECT_EQ(Entities.GetValue("Video.FullScreen"), 1);
}

TEST_F(VideoTest, ZoomCommandsStepSetAndReset)
{
    // A skin spelled the name first, in its own case: the step still knows it.
    Entities.GetHolder("video.zoomdec");
    Build();
    VideoWindow.VideoSize = QPoint(640, 480);

    Resizes = 0;
    // Each step is 5 %; both directions and both sliders follow, and the engine is told once.
    Entities.Execute("Video.ZoomInc");
    EXPECT_EQ(VideoWindow.Zoom, QPoint(105, 105));
    EXPECT_EQ(Entities.GetValue("Video.ZoomX"), 105);
    EXPECT_EQ(Entities.GetValue("Video.ZoomY"), 105);
    EXPECT_EQ(Resizes, 1);
    // The rectangle must match what PlaceVideoRect gives for this video, area, zoom and a zero
    // pan.
    EXPECT_EQ(VideoWindow.VideoRect(), PlaceVideoRect({640, 480}, {448, 260}, {105, 105}, {0, 0}));

    Entities.Execute("Video.ZoomDec");
    Entities.Execute("Video.ZoomDec");
    EXPECT_EQ(VideoWindow.Zoom, QPoint(95, 95));
    // The step starts from the sliders' values and does not stop at their range.
    Entities.SetValue("Video.ZoomX", 50);
    Entities.SetValue("Video.ZoomY", 60);
    Entities.Execute("Video.ZoomDec");
    EXPECT_EQ(VideoWindow.Zoom, QPoint(45, 55));
    EXPECT_EQ(Entities.GetValue("Video.ZoomX"), 45);

    // A slider sets one direction.
    Resizes = 0;
    // Setting the slider's value and then executing it changes only the vertical zoom.
    Entities.SetValue("Video.ZoomY", 150);
    Entities.Execute("Video.ZoomY");
    EXPECT_EQ(VideoWindow.Zoom, QPoint(45, 150));
    EXPECT_EQ(Resizes, 1);

    // Original clears pan and zoom, resets both sliders, and sizes the control to the 640 x 480
    // video.
    VideoWindow.Pan = QPoint(7, 9);
    Entities.Execute("Video.Original");
    EXPECT_EQ(VideoWindow.Pan, QPoint(0, 0));
    EXPECT_EQ(VideoWindow.Zoom, QPoint(100, 100));
    EXPECT_EQ(Entities.GetValue("Video.ZoomX"), 100);
    EXPECT_EQ(Entities.GetValue("Video.ZoomY"), 100);
    EXPECT_EQ(Video()->size(), QSize(640, 480));
}

// ---------------------------------------------------------------- mouse

TEST_F(VideoTest, MovesWakeTheCursorAndReachTheEngine)
{
    Build();
    // The countdown is zero until the pointer moves; one move sets it to ten ticks.
    EXPECT_EQ(VideoWindow.CursorCountdown(), 0);
    EnterForm(QPoint(50, 40));
    MoveTo(QPoint(50, 40));
    ASSERT_FALSE(MouseMoves.empty());
    EXPECT_EQ(MouseMoves.back(), QPoint(50, 40));
    EXPECT_EQ(VideoWindow.CursorCountdown(), 10);
}

TEST_F(VideoTest, AClickPlaysOrPausesADragOnlyMovesTheWindow)
{
    TSkinVideo* Video = Build();
    const QPoint Point(100, 80);
    Press(Point);
    // The press reaches the engine in control coordinates; the control also keeps the press in
    // screen coordinates for dragging.
    EXPECT_EQ(MouseDowns, std::vector<QPoint>{Point});
    EXPECT_EQ(Video->MouseDownPos(), Video->mapToGlobal(Point));
    Release(Point);
    // No command runs on release; OpenPlayPause only after the double-click interval passes with
    // no second press.
    EXPECT_TRUE(Calls.empty()) << "a click waits: it may be the first half of a double click";
    WaitDoubleClickInterval();
    EXPECT_EQ(Calls, std::vector<std::string>{"Application.OpenPlayPause"});

    // The window follows the cursor; released elsewhere on the screen.
    Calls.clear();
    const QPoint Start = Form()->pos();
    Press(Point);
    // The form moves by the pointer's 30 x 20 travel.
    MoveTo(Point + QPoint(30, 20));
    EXPECT_EQ(Form()->pos(), Start + QPoint(30, 20));
    // Released back at the press point after a drag, still no play or pause.
    Release(Point);
    WaitDoubleClickInterval();
    EXPECT_TRUE(Calls.empty());

    // Without window dragging (full screen) the window stays.
    Video->SetDragWindow(false);
    const QPoint Fixed = Form()->pos();
    Press(Point);
    MoveTo(Point + QPoint(30, 20));
    Release(Point + QPoint(30, 20));
    WaitDoubleClickInterval();
    EXPECT_EQ(Form()->pos(), Fixed);
    EXPECT_TRUE(Calls.empty());
}

TEST_F(VideoTest, APressTheEngineTakesIsNoClickButStillDragsTheWindow)
{
    // A DVD menu's button under the press: the engine activates it, and
    // the click must not pause the title it starts.
    VideoWindow.OnMouseDown = [this](QPoint Point) {
        MouseDowns.push_back(Point);
        return true;
    };
    Build();
    const QPoint Point(100, 80);
    Press(Point);
    Release(Point);
    WaitDoubleClickInterval();
    EXPECT_EQ(MouseDowns, std::vector<QPoint>{Point});
    EXPECT_TRUE(Calls.empty());

    const QPoint Start = Form()->pos();
    Press(Point);
    MoveTo(Point + QPoint(30, 20));
    EXPECT_EQ(Form()->pos(), Start + QPoint(30, 20));
    Release(Point);
}

TEST_F(VideoTest, DoubleClickOnlyTogglesFullScreenAndNeverPlaysOrPauses)
{
    // A window the control does not attach to: its commands are recorded.
    AddCommand(std::string(TVideoWindow::EntityName));
    AddCommand("Video.FullScreen");
    Build();
    ASSERT_EQ(Video()->VideoWindow(), nullptr);
    EnterForm(QPoint(60, 60));
    // The second press of the double click runs Video.FullScreen, once, before the interval ends.
    QTest::mouseDClick(FormWindow(), Qt::LeftButton, {}, InForm(QPoint(60, 60)));
    EXPECT_EQ(Calls, std::vector<std::string>{"Video.FullScreen"});
    WaitDoubleClickInterval();
    EXPECT_EQ(Calls, std::vector<std::string>{"Video.FullScreen"}) << "neither the first click nor the last release plays";
}

TEST_F(VideoTest, DoubleClickOnAttachedControlGoesFullScreen)
{
    TSkinVideo* Video = Build();
    EnterForm(QPoint(60, 60));
    // Attached, the double click makes the control cover the screen; no OpenPlayPause follows.
    QTest::mouseDClick(FormWindow(), Qt::LeftButton, {}, InForm(QPoint(60, 60)));
    EXPECT_EQ(Entities.GetValue("Video.FullScreen"), 1);
    EXPECT_EQ(Video->size(), Screen().size());
    WaitDoubleClickInterval();
    EXPECT_TRUE(Calls.empty());
}

TEST_F(VideoTest, WheelTurnsTheVolumeAndIsNotPassedOn)
{
    TSkinVideo* Video = Build();
    struct TCase {
        QPoint Angle;
        Qt::ScrollPhase Phase;
        const char* Expected;
    };
    // Vertical delta: above zero turns the volume up, zero or below turns it down. A zero delta at
    // the start of a scroll phase and a purely horizontal delta execute nothing.
    const TCase Cases[] = {
        {{0, 120}, Qt::NoScrollPhase, "Audio.VolumeUp"},
        {{0, 15}, Qt::NoScrollPhase, "Audio.VolumeUp"},
        {{0, -120}, Qt::NoScrollPhase, "Audio.VolumeDown"},
        {{0, 0}, Qt::NoScrollPhase, "Audio.VolumeDown"},
        {{0, 0}, Qt::ScrollBegin, nullptr},
        {{120, 0}, Qt::NoScrollPhase, nullptr},
    };
    for (const TCase& C : Cases) {
        Calls.clear();
        const QPoint Local(40, 40);
        QWheelEvent Wheel(Local, Video->mapToGlobal(Local), QPoint(), C.Angle, Qt::NoButton, Qt::NoModifier, C.Phase, false);
        // As from the window system: an ignored event would go on to the window.
        QSpontaneKeyEvent::setSpontaneous(&Wheel);
        QApplication::sendEvent(Video, &Wheel);
        EXPECT_EQ(Calls, C.Expected ? std::vector<std::string>{C.Expected} : std::vector<std::string>{})
            << C.Angle.x() << "," << C.Angle.y();
    }
}

// ---------------------------------------------------------------- dropped files

class TNoDialogs : public TPlayListDialogs {
public:
    // Both dialogs return nothing, so no window opens during a test.
    std::vector<std::string> OpenFiles(const std::string&, const std::string&, const std::string&) override { return {}; }
    std::string BrowseForFolder(const std::string&) override { return {}; }
};

class VideoDropTest : public VideoTest {
protected:
    VideoDropTest()
    {
        // Starts from empty lists, then creates three empty files in the temporary folder.
        Integrator.ResetLists();
        for (const char* Name : {"c.avi", "a.mp3", "b.mkv"})
            WriteText(Folder.File(Name), "");
        // The control hands dropped files to the playlist found under this name.
        Entities.SetEntity(TPlayList::EntityName, &PlayList);
    }
    ~VideoDropTest() override
    {
        // The skin window goes before the playlist is unregistered and destroyed.
        Window.reset();
        Entities.SetEntity(TPlayList::EntityName, static_cast<TEntity*>(nullptr));
    }

    // A drag entering the control and dropped there; false when refused.
    bool Drag(const QMimeData* Data)
    {
        const QPoint Pos(20, 20);
        QDragEnterEvent Enter(Pos, Qt::CopyAction, Data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(Video(), &Enter);
        // A refused enter means no drop is sent at all.
        if (!Enter.isAccepted())
            return false;
        QDropEvent Drop(QPointF(Pos), Qt::CopyAction, Data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(Video(), &Drop);
        return Drop.isAccepted();
    }
    static std::unique_ptr<QMimeData> Urls(const QList<QUrl>& List)
    {
        auto Data = std::make_unique<QMimeData>();
        Data->setUrls(List);
        return Data;
    }
    QUrl Local(const std::string& Name) const { return QUrl::fromLocalFile(QString::fromStdString(Folder.File(Name))); }
    std::vector<std::string> Queue()
    {
        std::vector<std::string> Links;
        // Pops until the queue gives an empty string, so the vector holds every queued command in
        // order and the queue ends empty.
        for (std::string Link = Entities.PopFromQueue(); !Link.empty(); Link = Entities.PopFromQueue())
            Links.push_back(Link);
        return Links;
    }

    // Declared in this order because the integrator takes the settings and the playlist takes all
    // of the members above it.
    TTempFolder Folder;
    TAdvancedINIFile Settings;
    TWINtegrator Integrator{Settings};
    TNoDialogs Dialogs;
    TPlayListFileReader Reader;
    TPlayList PlayList{Entities, Settings, Integrator, Dialogs, Reader};
};

TEST_F(VideoDropTest, DroppedFilesReplaceThePlaylistAndTheFirstPlays)
{
    Build();
    PlayList.AddFile("/media/Old.mp3");
    // Drains what adding the old file queued, so only the drop's command is left to check.
    Queue();
    // The remote URL is skipped; local files keep the order they were dropped in.
    const auto Data = Urls({Local("c.avi"), QUrl("http://example.com/s.mp3"), Local("a.mp3"), Local("b.mkv")});
    EXPECT_TRUE(Drag(Data.get()));
    std::vector<std::string> Names;
    for (const TEntry& Entry : PlayList.Entries)
        Names.push_back(Entry.FileName);
    const std::vector<std::string> Expected = {Folder.File("c.avi"), Folder.File("a.mp3"), Folder.File("b.mkv")};
    EXPECT_EQ(Names, Expected);
    // The first dropped file is current and Application.LoadFromPlayList is queued to play it.
    EXPECT_EQ(PlayList.Current, 0);
    EXPECT_EQ(Queue(), std::vector<std::string>{"Application.LoadFromPlayList"});
}

TEST_F(VideoDropTest, DragsWithoutLocalFilesOrPlaylistAreRefused)
{
    Build();
    PlayList.AddFile("/media/Old.mp3");
    // An empty list and a list with only a remote URL are both refused at enter.
    for (const QList<QUrl>& List : {QList<QUrl>{}, QList<QUrl>{QUrl("http://example.com/a.mp3")}}) {
        const auto Data = Urls(List);
        EXPECT_FALSE(Drag(Data.get()));
    }
    auto Text = std::make_unique<QMimeData>();
    // Plain text carries no URLs, even when it looks like a path.
    Text->setText("/not/a/url.mp3");
    EXPECT_FALSE(Drag(Text.get()));

    // With no playlist registered, a drag of a real local file is refused too, and the existing
    // list keeps its one entry.
    Entities.SetEntity(TPlayList::EntityName, static_cast<TEntity*>(nullptr));
    const auto Files = Urls({Local("a.mp3")});
    EXPECT_FALSE(Drag(Files.get()));
    EXPECT_EQ(PlayList.Count(), 1);
}

// ---------------------------------------------------------------- painting

TEST_F(VideoTest, FramesArePaintedIntoTheVideoRect)
{
    TSkinVideo* Video = Build();
    VideoWindow.VideoSize = QPoint(640, 480);
    // 640 x 480 in 448 x 260: pillarboxed to 347 x 260 at x = 50.
    ASSERT_EQ(VideoWindow.VideoRect(), QRect(50, 0, 347, 260));
    VideoWindow.ShowLogo(false);
    VideoWindow.ShowFrame(Solid(64, 48, FrameColor));
    // The control keeps the frame to paint it.
    EXPECT_FALSE(Video->Frame().isNull());
    QImage Image = Grab();
    for (QPoint Inside : {QPoint(50, 0), QPoint(223, 130), QPoint(396, 259)})
        EXPECT_EQ(PixelAt(Image, Inside), FrameColor) << Inside.x() << "," << Inside.y();
    for (QPoint Outside : {QPoint(49, 130), QPoint(397, 130), QPoint(5, 5)})
        EXPECT_EQ(PixelAt(Image, Outside), Backdrop) << Outside.x() << "," << Outside.y();

    // Zoomed, the picture grows about the centre.
    Entities.Execute("Video.ZoomInc");
    const QRect Zoomed = VideoWindow.VideoRect();
    // 347 at 105 % is 364 wide; the 17 extra columns put the left edge at 50 - 8 = 42.
    ASSERT_EQ(Zoomed.left(), 50 - (364 - 347) / 2);
    Image = Grab();
    EXPECT_EQ(PixelAt(Image, QPoint(Zoomed.left(), 130)), FrameColor);
    EXPECT_EQ(PixelAt(Image, QPoint(Zoomed.left() - 1, 130)), Backdrop);

    // Video over: the frame is dropped and the logo is back.
    VideoWindow.ShowLogo(true);
    EXPECT_TRUE(Video->Frame().isNull());
    Image = Grab();
    EXPECT_EQ(PixelAt(Image, QPoint(223, 130)), LogoColor);
    EXPECT_EQ(PixelAt(Image, QPoint(60, 130)), Backdrop);
}

TEST_F(VideoTest, LogoShowsCentredWhileNothingPlays)
{
    Build();
    // 40 x 20 in 448 x 260: at its own size at (204, 120).
    QImage Image = Grab();
    EXPECT_EQ(PixelAt(Image, QPoint(204, 120)), LogoColor);
    EXPECT_EQ(PixelAt(Image, QPoint(243, 139)), LogoColor);
    EXPECT_EQ(PixelAt(Image, QPoint(203, 120)), Backdrop);
    EXPECT_EQ(PixelAt(Image, QPoint(244, 139)), Backdrop);
    // The row just below the logo, at its middle column.
    EXPECT_EQ(PixelAt(Image, QPoint(224, 140)), Backdrop);

    VideoWindow.ShowLogo(false);
    // With no frame yet, the video is active but the control paints only its backdrop.
    EXPECT_TRUE(Video()->VideoActive());
    EXPECT_EQ(PixelAt(Grab(), QPoint(224, 130)), Backdrop);
}

TEST_F(VideoTest, LargeLogoIsShrunkToFit)
{
    Build(MainSkin("Wide"));
    // 896 x 130 in 448 x 260: halved to 448 x 65 at (0, 97).
    const QImage Image = Grab();
    EXPECT_EQ(PixelAt(Image, QPoint(0, 97)), LogoColor);
    EXPECT_EQ(PixelAt(Image, QPoint(447, 161)), LogoColor);
    EXPECT_EQ(PixelAt(Image, QPoint(10, 95)), Backdrop);
    EXPECT_EQ(PixelAt(Image, QPoint(10, 163)), Backdrop);
}

TEST_F(VideoTest, MissingLogoLeavesTheBackground)
{
    Build(MainSkin("NoSuchImage"));
    // An image the pack lacks gives no logo, and the control paints only its backdrop.
    EXPECT_EQ(Video()->Logo(), nullptr);
    EXPECT_EQ(PixelAt(Grab(), QPoint(224, 130)), Backdrop);
}

// ---------------------------------------------------------------- native window

TEST_F(VideoTest, NativeWindowCoversTheControlWhileVideoIsShown)
{
    TSkinVideo* Video = Build();
    // Handle creates the child window on first use.
    EXPECT_EQ(Video->Surface(), nullptr) << "made only when an engine asks for it";
    const uintptr_t Handle = VideoWindow.Handle();
    EXPECT_NE(Handle, 0u);
    QWidget* Surface = Video->Surface();
    ASSERT_NE(Surface, nullptr);
    EXPECT_EQ(VideoWindow.Handle(), Handle) << "one window for the control's life";
    EXPECT_TRUE(Surface->testAttribute(Qt::WA_NativeWindow));
    EXPECT_EQ(Surface->geometry(), Video->rect());
    // The edge panels stay above it.
    EXPECT_LT(Video->children().indexOf(Surface), Video->children().indexOf(Video->BottomPanel()));
    // The panels become windows above it when shown; the control and the
    // skin window stay the toolkit's.
    Video->BottomPanel()->show();
    EXPECT_NE(Video->BottomPanel()->internalWinId(), 0u);
    EXPECT_FALSE(Video->testAttribute(Qt::WA_NativeWindow));
    EXPECT_FALSE(Window->testAttribute(Qt::WA_NativeWindow));
    Video->BottomPanel()->hide();

    // While the logo shows, the native window stays hidden so the control paints the logo itself.
    EXPECT_TRUE(Surface->isHidden()) << "the logo shows";
    VideoWindow.ShowLogo(false);
    EXPECT_FALSE(Surface->isHidden());
    VideoWindow.VideoSize = QPoint(320, 200);
    VideoWindow.Layout();
    // The window follows the control's new 320 x 200 size after Layout.
    EXPECT_EQ(Surface->geometry(), QRect(0, 0, 320, 200));
    // Frames handed over instead: the control paints them, the window goes.
    VideoWindow.ShowFrame(Solid(32, 20, FrameColor));
    EXPECT_TRUE(Surface->isHidden());
    VideoWindow.ShowLogo(true);
    EXPECT_TRUE(Surface->isHidden());
    // The next video decides afresh.
    VideoWindow.ShowLogo(false);
    EXPECT_FALSE(Surface->isHidden());
}

TEST_F(VideoTest, MouseOnTheNativeWindowReachesTheControl)
{
    TSkinVideo* Video = Build();
    VideoWindow.Handle();
    VideoWindow.ShowLogo(false);
    // The surface has its own QWindow, different from the form's, so these events take the native
    // window's path.
    QWindow* SurfaceWindow = Video->Surface()->windowHandle();
    ASSERT_NE(SurfaceWindow, nullptr);
    ASSERT_NE(SurfaceWindow, FormWindow());
    // The surface covers the control from its top-left corner, so a point in it is the same point
    // in the control.
    const QPoint Point(120, 90);
    QEnterEvent Enter(Point, Point, SurfaceWindow->mapToGlobal(Point));
    QCoreApplication::sendEvent(SurfaceWindow, &Enter);
    QTest::mouseMove(SurfaceWindow, Point);
    QTest::mousePress(SurfaceWindow, Qt::LeftButton, {}, Point);
    QTest::mouseRelease(SurfaceWindow, Qt::LeftButton, {}, Point);
    ASSERT_FALSE(MouseMoves.empty());
    EXPECT_EQ(MouseMoves.back(), Point);
    EXPECT_EQ(MouseDowns, std::vector<QPoint>{Point});
    WaitDoubleClickInterval();
    EXPECT_EQ(Calls, std::vector<std::string>{"Application.OpenPlayPause"});
}

TEST_F(VideoTest, SkinGoingWhileVideoShowsLetsTheEngineGoFirst)
{
    TSkinVideo* Video = Build();
    // Creates the surface and shows it, as a playing engine would have it.
    VideoWindow.Handle();
    VideoWindow.ShowLogo(false);
    bool SurfaceAtDetach = false;
    // Records whether the surface still exists at the moment the engine is told to let go.
    VideoWindow.OnDetach = [&] {
        ++Detaches;
        SurfaceAtDetach = Video->Surface() != nullptr;
    };
    // The skin window leaves its form and the form goes before the controls.
    Window.reset();
    EXPECT_EQ(Detaches, 1);
    EXPECT_TRUE(SurfaceAtDetach) << "the engine can still take its output off the window";
    EXPECT_EQ(VideoWindow.Control(), nullptr);
    // After the skin goes, there is no window handle left to give out.
    EXPECT_EQ(VideoWindow.Handle(), 0u);
}

}  // namespace
