// A real skin window on a real X server: a rounded, masked, split
// background with a few panels. The screen is read back and compared pixel
// by pixel: the corners must show what was beneath the window, the frame
// and the panels must sit where the layout puts them, also after a resize.
// Usage: skin_window_e2e [screenshot.png]; exits 77 without a display.
#include "SkinTestUtil.h"
#include "XServer.h"

#include <QElapsedTimer>
#include <QPainter>
#include <QGuiApplication>
#include <QScreen>
#include <QThread>
#include <QWindow>

#include <cstdio>
#include <cstdlib>

namespace {

int Failures = 0;

void Check(bool Condition, const char* What, int X, int Y)
{
    if (!Condition) {
        std::fprintf(stderr, "FAIL: %s at (%d, %d)\n", What, X, Y);
        ++Failures;
    }
}

// 16 x 16, frame colour with a darker one-pixel border; each corner has a
// quarter circle of lime pixels (the mask colour) outside the border.
QImage RoundFrame()
{
    QImage Image(16, 16, QImage::Format_RGB32);
    Image.fill(qRgb(60, 90, 160));
    for (int I = 0; I < 16; ++I) {
        Image.setPixel(I, 0, qRgb(20, 30, 60));
        Image.setPixel(I, 15, qRgb(20, 30, 60));
        Image.setPixel(0, I, qRgb(20, 30, 60));
        Image.setPixel(15, I, qRgb(20, 30, 60));
    }
    // Lime where x + y < 4 in every corner: (0,0..3), (1,0..2), (2,0..1), (3,0).
    for (int Y = 0; Y < 4; ++Y)
        for (int X = 0; X + Y < 4; ++X) {
            Image.setPixel(X, Y, qRgb(0, 255, 0));
            Image.setPixel(15 - X, Y, qRgb(0, 255, 0));
            Image.setPixel(X, 15 - Y, qRgb(0, 255, 0));
            Image.setPixel(15 - X, 15 - Y, qRgb(0, 255, 0));
        }
    return Image;
}

void Settle(QWidget* Form, int Milliseconds)
{
    QElapsedTimer Timer;
    Timer.start();
    while (Timer.elapsed() < Milliseconds) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(10);
    }
    Form->repaint();
    QCoreApplication::processEvents();
}

QImage GrabScreen(QRect Area)
{
    return QGuiApplication::primaryScreen()->grabWindow(0, Area.x(), Area.y(), Area.width(), Area.height()).toImage()
        .convertToFormat(QImage::Format_RGB32);
}

// Checks one state of the window: Before is the screen under the window's
// rectangle before it was shown, After the screen with the window.
void CheckWindow(const QImage& Before, const QImage& After, int Width, int Height)
{
    const QRgb Frame = qRgb(60, 90, 160), Border = qRgb(20, 30, 60);
    const QRgb Head = qRgb(200, 40, 40), Foot = qRgb(250, 220, 0), Box = qRgb(255, 255, 255);
    // Corners: the lime quarter circles are cut out at every corner.
    for (auto [X, Y] : {std::pair{0, 0}, {3, 0}, {0, 3}, {1, 2}}) {
        for (auto [Px, Py] : {std::pair{X, Y}, {Width - 1 - X, Y}, {X, Height - 1 - Y}, {Width - 1 - X, Height - 1 - Y}})
            Check(After.pixel(Px, Py) == Before.pixel(Px, Py), "corner shows the screen beneath", Px, Py);
    }
    // Just inside the cut: the border of the frame.
    Check(After.pixel(4, 0) == Border, "top border next to the corner", 4, 0);
    Check(After.pixel(2, 2) == Frame, "face just inside the corner", 2, 2);
    Check(After.pixel(Width / 2, 0) == Border, "stretched top border", Width / 2, 0);
    Check(After.pixel(Width - 1, Height / 2) == Border, "stretched right border", Width - 1, Height / 2);
    Check(After.pixel(Width / 2, Height - 1) == Border, "stretched bottom border", Width / 2, Height - 1);
    Check(After.pixel(5, Height / 2) == Frame, "frame face on the left", 5, Height / 2);
    // Header: pos "8,8" size "-8,24": 8-pixel margins left and right.
    Check(After.pixel(8, 8) == Head, "header top-left", 8, 8);
    Check(After.pixel(Width - 9, 31) == Head, "header bottom-right", Width - 9, 31);
    Check(After.pixel(7, 8) == Frame, "left of the header", 7, 8);
    Check(After.pixel(Width - 8, 8) == Frame, "right of the header", Width - 8, 8);
    Check(After.pixel(8, 32) == Frame, "below the header", 8, 32);
    // Footer: pos "-58,-34" size "50,26": anchored to the bottom-right corner.
    Check(After.pixel(Width - 58, Height - 34) == Foot, "footer top-left", Width - 58, Height - 34);
    Check(After.pixel(Width - 9, Height - 9) == Foot, "footer bottom-right", Width - 9, Height - 9);
    Check(After.pixel(Width - 59, Height - 34) == Frame, "left of the footer", Width - 59, Height - 34);
    Check(After.pixel(Width - 8, Height - 8) == Frame, "beyond the footer", Width - 8, Height - 8);
    // Box: align "Center" size "40,20", floating proportionally.
    const int BoxLeft = (Width - 40) / 2, BoxTop = (Height - 20) / 2;
    Check(After.pixel(BoxLeft, BoxTop) == Box, "centred box top-left", BoxLeft, BoxTop);
    Check(After.pixel(BoxLeft + 39, BoxTop + 19) == Box, "centred box bottom-right", BoxLeft + 39, BoxTop + 19);
    Check(After.pixel(BoxLeft - 1, BoxTop) == Frame, "left of the box", BoxLeft - 1, BoxTop);
    Check(After.pixel(BoxLeft + 40, BoxTop + 19) == Frame, "right of the box", BoxLeft + 40, BoxTop + 19);
}

}  // namespace

int main(int Argc, char** Argv)
{
    if (NoDisplay())
        return SkippedStatus;
    QApplication App(Argc, Argv);
    if (NotOnXServer())
        return SkippedStatus;

    TMemPack Pack;
    Pack.Add("frame.bmp", EncodeImage(RoundFrame()));
    const auto Tree = ParseSkin(R"(<SKIN>
        <IMAGE id="Main" file="frame.bmp">
            <AREA id="Back" size="16,16" resize="Split" mask="Color,Lime"/>
        </IMAGE>
        <WINDOW id="Main" size="240,160" minsize="120,100" BG="Main.Back" BGColor="#000000">
            <PANEL id="Head" pos="8,8" size="-8,24" BGColor="#C82828"/>
            <PANEL id="Foot" pos="-58,-34" size="50,26" BGColor="#FADC00"/>
            <PANEL id="Box" size="40,20" align="Center" BGColor="White"/>
        </WINDOW>
    </SKIN>)");
    TEntityManager Entities;
    TSkinResManager Resources(&Entities);
    Resources.Load(Tree->Root(), &Pack);
    std::unique_ptr<TSkinWindow> Window = BuildSkinWindow(Tree->Root(), "Main", &Resources);
    if (!Window) {
        std::fprintf(stderr, "FAIL: no window built\n");
        return 1;
    }
    TSkinForm* Form = Window->Form.get();
    const QPoint Origin(100, 80);
    Form->move(Origin);

    // The first state: 240 x 160.
    const QImage Before = GrabScreen(QRect(Origin, QSize(240, 160)));
    Form->show();
    Settle(Form, 600);
    if (Form->windowHandle() && !Form->windowHandle()->isExposed())
        std::fprintf(stderr, "note: window not reported exposed\n");
    const QImage After = GrabScreen(QRect(Origin, QSize(240, 160)));
    CheckWindow(Before, After, 240, 160);

    // Grown: the corners follow, the panels keep their anchors.
    Form->hide();
    Settle(Form, 200);
    const QImage BeforeBig = GrabScreen(QRect(Origin, QSize(320, 200)));
    Form->SetFormSize(320, 200);
    Form->move(Origin);
    Form->show();
    Settle(Form, 600);
    const QImage AfterBig = GrabScreen(QRect(Origin, QSize(320, 200)));
    CheckWindow(BeforeBig, AfterBig, 320, 200);

    if (Argc > 1) {
        QImage Shot(320 + 240 + 10, 200, QImage::Format_RGB32);
        Shot.fill(qRgb(128, 128, 128));
        QPainter Painter(&Shot);
        Painter.drawImage(0, 0, After);
        Painter.drawImage(250, 0, AfterBig);
        Painter.end();
        Shot.save(QString::fromLocal8Bit(Argv[1]));
    }
    Window.reset();
    if (Failures) {
        std::fprintf(stderr, "%d pixel checks failed\n", Failures);
        return 1;
    }
    std::printf("skin window: corners cut and panels placed at 240x160 and 320x200\n");
    return 0;
}
