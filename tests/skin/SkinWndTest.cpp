// Skin windows on the offscreen platform: form size and centring, the
// resize band and the minimum size, window shapes from masked split
// backgrounds, the wheel and key preview.
#include "SkinTestUtil.h"

#include "Entities.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScreen>
#include <QWheelEvent>
#include <QWindow>

#include <gtest/gtest.h>

namespace {

// Collects the Name of each holder whose entity event fires, in firing order. The tests compare
// the whole vector, so both the number of calls and their order count.
struct TRecorder {
    std::vector<std::string> Names;
    void Handle(TEntityHolder* Sender) { Names.push_back(Sender->Name); }
};

// A 12 x 12 rounded frame: the three pixels at each corner are lime.
QImage RoundedFrame()
{
    // Built by hand and packed as frame.bmp. With mask="Color,Lime", the three lime pixels at each
    // corner become holes in the window shape, while (1,1) and (2,0) stay solid. The masked-split
    // test checks exactly those pixels.
    QImage Image(12, 12, QImage::Format_RGB32);
    Image.fill(qRgb(200, 50, 50));
    const QRgb Lime = qRgb(0, 255, 0);
    for (auto [X, Y] : {std::pair{0, 0}, {1, 0}, {0, 1}}) {
        Image.setPixel(X, Y, Lime);
        Image.setPixel(11 - X, Y, Lime);
        Image.setPixel(X, 11 - Y, Lime);
        Image.setPixel(11 - X, 11 - Y, Lime);
    }
    return Image;
}

// Members are destroyed in reverse declaration order, so Window goes before Resources, Tree and
// Entities, which it was built against.
class SkinWndTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TestApp();
        // The bitmap must be in the in-memory pack before Build runs Resources->Load, so that the
        // IMAGE element's file attribute can be resolved.
        Pack.Add("frame.bmp", EncodeImage(RoundedFrame()));
    }
    void TearDown() override { Window.reset(); }

    // Wraps the given WINDOW XML in a skin that always has the Face colour, the Pop menu and two
    // areas of one frame, Round (masked) and Square (unmasked). Id chooses which WINDOW element
    // becomes the window. Each call replaces Tree, Resources and Window.
    TSkinWindow* Build(const std::string& WindowXml, const std::string& Id = "Main")
    {
        Tree = ParseSkin(R"(<SKIN><COLOR id="Face" RGB="#336699"/><MENU id="Pop"><ITEM link="A.B"/></MENU>
            <IMAGE id="Img" file="frame.bmp">
                <AREA id="Round" size="12,12" resize="Split" mask="Color,Lime"/>
                <AREA id="Square" size="12,12" resize="Split"/>
            </IMAGE>)" + WindowXml + "</SKIN>");
        // A new resource manager per build, so the menu, colour and images looked up by the window
        // belong to this tree.
        Resources = std::make_unique<TSkinResManager>(&Entities);
        Resources->Load(Tree->Root(), &Pack);
        Window = BuildSkinWindow(Tree->Root(), Id, Resources.get());
        return Window.get();
    }

    // A press, a move and a release on the window control, in its
    // coordinates, the move carrying the cursor by Delta.
    void DragOnWindow(QPoint Local, QPoint Delta)
    {
        // The events go straight to the window control, not through the native window. Local and
        // global positions are both supplied, with the global one mapped from Local so the two
        // agree.
        const QPoint Global = Window->mapToGlobal(Local);
        QMouseEvent Press(QEvent::MouseButtonPress, QPointF(Local), QPointF(Global), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QCoreApplication::sendEvent(Window.get(), &Press);
        // A held drag: the move changes no button (NoButton) but lists LeftButton as held, as a
        // real mouse move during a drag does.
        QMouseEvent Move(QEvent::MouseMove, QPointF(Local + Delta), QPointF(Global + Delta), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(Window.get(), &Move);
        QMouseEvent Release(QEvent::MouseButtonRelease, QPointF(Local + Delta), QPointF(Global + Delta),
                            Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(Window.get(), &Release);
    }

    TEntityManager Entities;
    TMemPack Pack;
    std::unique_ptr<TXMLTree> Tree;
    std::unique_ptr<TSkinResManager> Resources;
    std::unique_ptr<TSkinWindow> Window;
};

// pos="40,40" is given, yet the test expects the form centred on the primary screen.
TEST_F(SkinWndTest, TheFormTakesSizeCentreNameColourAndMenu)
{
    TSkinWindow* W = Build(R"(<WINDOW id="Main" size="460,320" minsize="400,280" resizer="6" BGColor="Face" popup="pop" pos="40,40">
        <PANEL id="Inner" pos="6,6" size="-6,-6"/></WINDOW>)");
    ASSERT_NE(W, nullptr);
    TSkinForm* Form = W->Form.get();
    EXPECT_EQ(Form->size(), QSize(460, 320));
    const QRect Screen = QGuiApplication::primaryScreen()->geometry();
    // Centring uses integer halves. On an 800 x 600 screen the form would sit at ((800-460)/2,
    // (600-320)/2) = (170, 140).
    EXPECT_EQ(Form->pos(), QPoint((Screen.width() - 460) / 2, (Screen.height() - 320) / 2));
    EXPECT_EQ(Form->MinWidth, 400);
    EXPECT_EQ(Form->MinHeight, 280);
    EXPECT_EQ(Form->ResizerMargin, 6);
    EXPECT_EQ(Form->objectName(), "frMain");
    EXPECT_EQ(Form->windowTitle(), "");  // the title is the UI manager's: never the internal name
    EXPECT_TRUE(Form->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(Form->Color(), QColor(0x33, 0x66, 0x99));
    EXPECT_EQ(Form->PopupMenu, Resources->FindMenu("Pop"));
    EXPECT_EQ(W->parentWidget(), Form);
    EXPECT_EQ(W->OwnerForm(), Form);
    EXPECT_EQ(W->geometry(), QRect(0, 0, 460, 320));
    EXPECT_EQ(W->Align(), TAlign::Client);
    // The negative size keeps 6-pixel margins on the right and bottom: 460-6-6 = 448 wide and
    // 320-6-6 = 308 high.
    EXPECT_EQ(W->FindControl("Inner")->geometry(), QRect(6, 6, 448, 308));
    // There is no BG attribute, so nothing shapes the form.
    EXPECT_TRUE(Form->mask().isEmpty()) << "no background: a rectangular form";
}

TEST_F(SkinWndTest, DefaultsAndNamesThatAreNoIdentifiers)
{
    // The id contains a space, and the test expects no object name for it. The width 30 is below
    // the default minimum of 50, and the height "x" does not parse; the form comes out 50 x 100.
    TSkinWindow* W = Build(R"(<WINDOW id="Main Window" size="30,x"/>)", "Main Window");
    ASSERT_NE(W, nullptr);
    EXPECT_EQ(W->Form->size(), QSize(50, 100)) << "the default minimum applies to the first size";
    EXPECT_EQ(W->Form->objectName(), "");
    EXPECT_EQ(W->Form->windowTitle(), "");
    EXPECT_EQ(W->Form->ResizerMargin, 0);
    EXPECT_EQ(W->Form->MinWidth, 50);
    // The window control inside the form is visible; only the form itself starts hidden.
    EXPECT_FALSE(W->isHidden());
    EXPECT_TRUE(W->Form->isHidden()) << "windows are built hidden";
}

TEST_F(SkinWndTest, DraggingEdgesStopsAtTheMinimumSize)
{
    // resizer="6" makes a 6-pixel band along each edge that resizes instead of moving.
    TSkinWindow* W = Build(R"(<WINDOW id="Main" size="460,320" minsize="400,280" resizer="6"/>)");
    TSkinForm* Form = W->Form.get();
    const QRect Start = Form->geometry();
    // Right edge dragged 200 pixels to the left: stops at 400.
    DragOnWindow({457, 100}, {-200, 0});
    EXPECT_EQ(Form->geometry(), QRect(Start.x(), Start.y(), 400, 320));
    EXPECT_EQ(W->size(), QSize(400, 320)) << "the window control follows the form";
    // Left edge dragged to the right: the right edge stays put.
    const int Right = Form->x() + Form->width();
    // x = 2 is in the left band. Moving right 150 would give 250; the width is held at 400 and x
    // adjusted so the right edge stays where it was.
    DragOnWindow({2, 100}, {150, 0});
    EXPECT_EQ(Form->width(), 400);
    EXPECT_EQ(Form->x() + Form->width(), Right);
    // The top-left corner 3 pixels in: both top and left move.
    DragOnWindow({3, 3}, {-20, -30});
    EXPECT_EQ(Form->geometry(), QRect(Right - 420, Start.y() - 30, 420, 350));
    // Inside the band's inner edge the press drags the whole window.
    const QRect Before = Form->geometry();
    // At (100,100) the press is past the 6-pixel band, so the delta moves the form unchanged in
    // size.
    DragOnWindow({100, 100}, {7, 9});
    EXPECT_EQ(Form->geometry(), Before.translated(7, 9));
    // A program size below the minimum becomes the minimum.
    Form->SetFormSize(100, 500);
    EXPECT_EQ(Form->size(), QSize(400, 500));
}

TEST_F(SkinWndTest, AWindowInsideAWindowIsNoFormOfItsOwn)
{
    // A WINDOW element nested in a window is built into its parent like a
    // panel: its band neither resizes nor looks for a form above it.
    TSkinWindow* W = Build(R"(<WINDOW id="Main" size="300,200" resizer="6" pos="40,40">
        <WINDOW id="Inner" pos="20,20" size="100,80" resizer="6"/></WINDOW>)");
    auto* Inner = dynamic_cast<TSkinWindow*>(W->FindControl("Inner"));
    ASSERT_NE(Inner, nullptr);
    ASSERT_EQ(Inner->parentWidget(), W);
    const QRect Outer = W->Form->geometry();
    // One point lies in the inner band (2,2) and one in its middle (50,40). Each gets a move,
    // press and release without the cursor moving, and neither may resize the inner window or move
    // the outer form.
    for (const QPoint Local : {QPoint(2, 2), QPoint(50, 40)}) {
        const QPoint Global = Inner->mapToGlobal(Local);
        QMouseEvent Move(QEvent::MouseMove, QPointF(Local), QPointF(Global), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QCoreApplication::sendEvent(Inner, &Move);
        QMouseEvent Press(QEvent::MouseButtonPress, QPointF(Local), QPointF(Global), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QCoreApplication::sendEvent(Inner, &Press);
        QMouseEvent Release(QEvent::MouseButtonRelease, QPointF(Local), QPointF(Global), Qt::LeftButton,
                            Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(Inner, &Release);
    }
    EXPECT_FALSE(Inner->Form->Resizing());
    EXPECT_EQ(W->Form->geometry(), Outer);
}

TEST_F(SkinWndTest, WithoutResizerTheEdgesDragTheWindow)
{
    // With no resizer attribute the margin is 0 (see the defaults test), so even the corner pixel
    // counts as client area and drags the form.
    TSkinWindow* W = Build(R"(<WINDOW id="Main" size="200,150"/>)");
    TSkinForm* Form = W->Form.get();
    const QRect Before = Form->geometry();
    DragOnWindow({0, 0}, {-5, 20});
    EXPECT_EQ(Form->geometry(), Before.translated(-5, 20));
    EXPECT_EQ(Form->HitTest({0, 0}), THitTest::Client);
}

TEST_F(SkinWndTest, MaskedSplitBackgroundsCutTheCornersAtAnySize)
{
    TSkinWindow* W = Build(R"(<WINDOW id="Main" size="100,60" BG="Img.Round"/>)");
    TSkinForm* Form = W->Form.get();
    // For any size: the three lime pixels at each corner are outside the mask, the neighbouring
    // pixels are inside, the mask spans the whole form, and the window control gets the same
    // region.
    auto CheckCorners = [&](int Width, int Height) {
        const QRegion Mask = Form->mask();
        ASSERT_FALSE(Mask.isEmpty());
        for (auto [X, Y] : {std::pair{0, 0}, {1, 0}, {0, 1}}) {
            EXPECT_FALSE(Mask.contains(QPoint(X, Y))) << Width;
            EXPECT_FALSE(Mask.contains(QPoint(Width - 1 - X, Y))) << Width;
            EXPECT_FALSE(Mask.contains(QPoint(X, Height - 1 - Y))) << Width;
            EXPECT_FALSE(Mask.contains(QPoint(Width - 1 - X, Height - 1 - Y))) << Width;
        }
        EXPECT_TRUE(Mask.contains(QPoint(1, 1)));
        EXPECT_TRUE(Mask.contains(QPoint(2, 0)));
        EXPECT_TRUE(Mask.contains(QPoint(Width / 2, 0)));
        EXPECT_TRUE(Mask.contains(QPoint(Width - 2, Height - 2)));
        EXPECT_TRUE(Mask.contains(QPoint(Width / 2, Height / 2)));
        EXPECT_EQ(Mask.boundingRect(), QRect(0, 0, Width, Height));
        EXPECT_EQ(W->mask(), Mask) << "the window control has the same shape";
    };
    CheckCorners(100, 60);
    // The split background keeps its corners at frame size, so after the resize the holes must sit
    // at the new edges, not be stretched.
    Form->SetFormSize(300, 200);
    CheckCorners(300, 200);
    // An unmasked split background leaves the form rectangular.
    Window.reset();
    TSkinWindow* Square = Build(R"(<WINDOW id="Main" size="100,60" BG="Img.Square"/>)");
    EXPECT_TRUE(Square->Form->mask().isEmpty());
}

TEST_F(SkinWndTest, EveryWheelMessageRunsOneWheelCommand)
{
    TRecorder Recorder;
    // Both entities report to one recorder. The recorded name is the holder's name, which tells
    // forward from backward.
    TBaseEntity Forward(0, 0, 0, TEntityEvent(&Recorder, &TRecorder::Handle));
    TBaseEntity Backward(0, 0, 0, TEntityEvent(&Recorder, &TRecorder::Handle));
    Entities.SetEntity("Application.OnWheelForward", &Forward);
    Entities.SetEntity("Application.OnWheelBackward", &Backward);
    TSkinWindow* W = Build(R"(<WINDOW id="Main" size="200,150"/>)");
    auto Wheel = [&](QWidget* Target, QPoint Delta, Qt::ScrollPhase Phase = Qt::NoScrollPhase) {
        // Delta is passed as the angle delta, with no pixel delta. Phase lets a touchpad gesture
        // start be simulated.
        QWheelEvent Event(QPointF(20, 20), QPointF(20, 20), QPoint(), Delta, Qt::NoButton, Qt::NoModifier, Phase, false);
        QCoreApplication::sendEvent(Target, &Event);
    };
    // Sent straight to the form: the toolkit passes only real wheel events
    // up from the controls under the mouse.
    Wheel(W->Form.get(), {0, 120});
    // 960 is eight 120-unit notches but still gives one forward command: one command per message,
    // not per notch.
    Wheel(W->Form.get(), {0, 960});
    Wheel(W->Form.get(), {0, -360});
    // By the expected list, a zero vertical delta with no phase yields the second backward
    // command. The sideways and ScrollBegin events yield none.
    Wheel(W->Form.get(), {0, 0});
    Wheel(W->Form.get(), {120, 0});                  // a sideways wheel: no command
    Wheel(W->Form.get(), {0, 0}, Qt::ScrollBegin);   // touchpad start: no command
    EXPECT_EQ(Recorder.Names, (std::vector<std::string>{"Application.OnWheelForward", "Application.OnWheelForward",
                                                        "Application.OnWheelBackward", "Application.OnWheelBackward"}));
    // Forward and Backward are locals, but Entities lives on in the fixture. The holders are
    // cleared so the manager keeps no pointers to them after this body ends.
    Window.reset();
    Entities.SetEntity("Application.OnWheelForward", static_cast<TEntity*>(nullptr));
    Entities.SetEntity("Application.OnWheelBackward", static_cast<TEntity*>(nullptr));
}

// On a screen of ratio 2 the window system hands the window positions in
// half skin pixels (59.5 is the right half of pixel 59): each must reach the
// control whose skin pixel it lies in, so that a button's hit area at 2x is
// exactly its picture.
TEST_F(SkinWndTest, HalfPixelPositionsHitTheSkinPixelTheyLieIn)
{
    TRecorder Recorder;
    TBaseEntity Click(0, 0, 0, TEntityEvent(&Recorder, &TRecorder::Handle));
    Entities.SetEntity("Test.Click", &Click);
    TSkinWindow* W = Build(R"(<WINDOW id="Main" size="100,60">
        <BUTTON id="B" pos="40,20" size="20,20" BG="Img.Square" link="Test.Click"/></WINDOW>)");
    // Showing the form creates its native window. The events below go to that QWindow, so Qt's own
    // delivery maps the fractional positions to widgets.
    W->Form->move(100, 100);
    W->Form->show();
    QCoreApplication::processEvents();
    QWindow* Native = W->Form->windowHandle();
    ASSERT_NE(Native, nullptr);
    // The button covers skin pixels x 40..59 and y 20..39. 39.5 lies in pixel 39 (a miss), 59.5 in
    // pixel 59 (a hit), and 60 is one past the right edge (a miss).
    const struct {
        QPointF At;
        bool Hits;
    } Cases[] = {
        {{39.5, 30}, false}, {{40, 30}, true},    {{40.5, 30}, true},  {{59.5, 30}, true},
        {{60, 30}, false},   {{50, 19.5}, false}, {{50, 20}, true},    {{50, 39.5}, true},
        {{50, 40}, false},
    };
    for (const auto& C : Cases) {
        Recorder.Names.clear();
        // The global position is the form's screen origin plus the same fractional local position.
        const QPointF Global = C.At + QPointF(W->Form->mapToGlobal(QPoint(0, 0)));
        QMouseEvent Press(QEvent::MouseButtonPress, C.At, C.At, Global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(Native, &Press);
        QMouseEvent Release(QEvent::MouseButtonRelease, C.At, C.At, Global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(Native, &Release);
        // Exactly one click per hit and none per miss.
        EXPECT_EQ(Recorder.Names.size(), C.Hits ? 1u : 0u) << C.At.x() << "," << C.At.y();
    }
    W->Form->hide();
    Window.reset();
    Entities.SetEntity("Test.Click", static_cast<TEntity*>(nullptr));
}

TEST_F(SkinWndTest, TheFormHearsKeysBeforeTheFocusedControl)
{
    TSkinWindow* W = Build(R"(<WINDOW id="Main" size="200,150"><PANEL id="P" pos="10,10" size="50,50"/></WINDOW>)");
    std::vector<int> Keys;
    // Records each key the form sees and returns false.
    W->Form->OnKeyDown = [&](QKeyEvent& Event, QWidget&) {
        Keys.push_back(Event.key());
        return false;
    };
    W->Form->show();
    // On the offscreen platform the form must be made active before setFocus takes effect; the
    // ASSERT below confirms focus landed on the panel.
    W->Form->activateWindow();
    QApplication::setActiveWindow(W->Form.get());
    TVodaControl* Panel = W->FindControl("P");
    Panel->setFocusPolicy(Qt::StrongFocus);
    Panel->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), Panel);
    QKeyEvent Press(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, " ");
    QCoreApplication::sendEvent(Panel, &Press);  // ignored by the panel, passed up to the form
    EXPECT_EQ(Keys, std::vector<int>{Qt::Key_Space}) << "once, before the control";
    W->Form->hide();
}

}  // namespace
