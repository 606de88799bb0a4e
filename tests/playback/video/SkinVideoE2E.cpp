// The video control's native window on a real X server: what a video sink
// draws into it stays (the toolkit never paints over it), the border around
// the video rectangle is black, a smaller rectangle gets a black border at
// once, the panels over the video stay above it, and the skin can go while
// the window shows. The screen is read back pixel by pixel; the picture is
// left in the build folder for a look.
// Usage: video_surface_e2e [screenshot.png]; exits 77 without a display.
#include "VideoSkin.h"

#include "VideoWindow.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QThread>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>

namespace {

int Failures = 0;

void Check(bool Condition, const char* What, QPoint Point)
{
    if (!Condition) {
        std::fprintf(stderr, "FAIL: %s at (%d, %d)\n", What, Point.x(), Point.y());
        ++Failures;
    }
}

void Settle(int Milliseconds)
{
    QElapsedTimer Timer;
    Timer.start();
    while (Timer.elapsed() < Milliseconds) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(10);
    }
}

QImage GrabScreen(QRect Area)
{
    return QGuiApplication::primaryScreen()
        ->grabWindow(0, Area.x(), Area.y(), Area.width(), Area.height())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

QRgb At(const QImage& Image, QPoint Point) { return Image.pixel(Point) & 0xffffff; }

// What a sink does: fills a rectangle of the window through its own use of
// the X server, not through the toolkit.
void DrawAsSink(xcb_connection_t* Connection, xcb_window_t Window, QRect Rect, uint32_t Pixel)
{
    const xcb_gcontext_t Gc = xcb_generate_id(Connection);
    xcb_create_gc(Connection, Gc, Window, XCB_GC_FOREGROUND, &Pixel);
    const xcb_rectangle_t Box = {static_cast<int16_t>(Rect.x()), static_cast<int16_t>(Rect.y()),
                                 static_cast<uint16_t>(Rect.width()), static_cast<uint16_t>(Rect.height())};
    xcb_poly_fill_rectangle(Connection, Window, Gc, 1, &Box);
    xcb_free_gc(Connection, Gc);
    xcb_flush(Connection);
}

}  // namespace

int main(int Argc, char** Argv)
{
    if (!std::getenv("DISPLAY")) {
        std::fprintf(stderr, "no X display: skipped\n");
        return 77;
    }
    QApplication App(Argc, Argv);
    auto* X11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (QGuiApplication::platformName() != "xcb" || !X11) {
        std::fprintf(stderr, "platform %s is no X server: skipped\n", qPrintable(QGuiApplication::platformName()));
        return 77;
    }
    xcb_connection_t* Connection = X11->connection();

    TMemPack Pack;
    const auto Tree = ParseSkin(MainSkin(""));
    TEntityManager Entities;
    TVideoWindow VideoWindow(&Entities);
    Entities.SetEntity(TVideoWindow::EntityName, &VideoWindow);
    TSkinResManager Resources(&Entities);
    Resources.Load(Tree->Root(), &Pack);
    std::unique_ptr<TSkinWindow> Window = BuildVideoWindow(Tree->Root(), &Resources);
    auto* Video = Window ? dynamic_cast<TSkinVideo*>(Window->FindControl("Video")) : nullptr;
    if (!Video || VideoWindow.Control() != Video) {
        std::fprintf(stderr, "FAIL: no attached video control\n");
        return 1;
    }
    Window->Form->show();
    Settle(300);

    // A 320 x 240 video in a 400 x 240 control: pillarboxed at x = 40.
    VideoWindow.VideoSize = QPoint(320, 240);
    VideoWindow.Layout();
    VideoWindow.SetControlSize(400, 240);
    const xcb_window_t Surface = static_cast<xcb_window_t>(VideoWindow.Handle());
    VideoWindow.ShowLogo(false);
    Settle(300);
    const QRect Rect = VideoWindow.VideoRect();
    Check(Rect == QRect(40, 0, 320, 240), "video rectangle", Rect.topLeft());

    const uint32_t Green = 0x00ff00;
    DrawAsSink(Connection, Surface, Rect, Green);
    // Everything the toolkit would repaint, repainted.
    Window->update();
    Video->update();
    Window->Form->repaint();
    Settle(300);

    const QRect OnScreen(Video->mapToGlobal(QPoint(0, 0)), Video->size());
    const QImage Shown = GrabScreen(OnScreen.adjusted(-6, -6, 6, 6));
    auto Pixel = [&](const QImage& Image, QPoint Point) { return At(Image, Point + QPoint(6, 6)); };
    for (QPoint P : {QPoint(40, 0), QPoint(200, 120), QPoint(359, 239)})
        Check(Pixel(Shown, P) == Green, "the sink's picture stays", P);
    for (QPoint P : {QPoint(0, 0), QPoint(39, 120), QPoint(360, 120), QPoint(399, 239)})
        Check(Pixel(Shown, P) == 0x000000, "black border beside the video", P);
    for (QPoint P : {QPoint(-3, 120), QPoint(403, 120)})
        Check(Pixel(Shown, P) == 0x405060, "the window around the control", P);

    // Zoomed out to 50 %: the old picture outside the new rectangle goes
    // black at once; inside, the sink's picture is left alone.
    VideoWindow.Zoom = QPoint(50, 50);
    VideoWindow.UpdatePlacement();
    Settle(200);
    const QRect Small = VideoWindow.VideoRect();
    Check(Small == QRect(120, 60, 160, 120), "zoomed rectangle", Small.topLeft());
    const QImage Zoomed = GrabScreen(OnScreen.adjusted(-6, -6, 6, 6));
    for (QPoint P : {QPoint(60, 120), QPoint(200, 30), QPoint(340, 200)})
        Check(Pixel(Zoomed, P) == 0x000000, "border cleared around the smaller picture", P);
    Check(Pixel(Zoomed, QPoint(200, 120)) == Green, "picture inside the smaller rectangle", QPoint(200, 120));

    // The bottom panel shows above the video: the sink draws all over its
    // window and the panel stays on top.
    Video->BottomPanel()->show();
    Settle(200);
    DrawAsSink(Connection, Surface, QRect(QPoint(0, 0), Video->size()), Green);
    Settle(200);
    const QImage Panel = GrabScreen(OnScreen.adjusted(-6, -6, 6, 6));
    for (QPoint P : {QPoint(0, 220), QPoint(200, 230), QPoint(399, 239)})
        Check(Pixel(Panel, P) == 0xc8c800, "the panel above the video", P);
    Check(Pixel(Panel, QPoint(200, 219)) == Green, "the video above the panel", QPoint(200, 219));

    if (Argc > 1) {
        QImage Shot(Shown.width() * 3 + 20, Shown.height(), QImage::Format_RGB32);
        Shot.fill(qRgb(128, 128, 128));
        QPainter Painter(&Shot);
        Painter.drawImage(0, 0, Shown);
        Painter.drawImage(Shown.width() + 10, 0, Zoomed);
        Painter.drawImage(2 * Shown.width() + 20, 0, Panel);
        Painter.end();
        Shot.save(QString::fromLocal8Bit(Argv[1]));
    }

    // The skin goes while the window shows: the engine is told while the
    // window still exists, and nothing is left behind.
    bool SurfaceAtDetach = false;
    VideoWindow.OnDetach = [&] {
        xcb_generic_error_t* Error = nullptr;
        free(xcb_get_window_attributes_reply(Connection, xcb_get_window_attributes(Connection, Surface), &Error));
        SurfaceAtDetach = Error == nullptr;
        free(Error);
    };
    Window.reset();
    Settle(100);
    Check(SurfaceAtDetach, "the window exists while the engine lets go", QPoint());
    Check(VideoWindow.Control() == nullptr, "detached with the skin", QPoint());
    Entities.SetEntity(TVideoWindow::EntityName, static_cast<TEntity*>(nullptr));

    if (Failures) {
        std::fprintf(stderr, "%d checks failed\n", Failures);
        return 1;
    }
    std::printf("video surface: the sink's picture stays, black borders, cleared on zoom, panels above, clean teardown\n");
    return 0;
}
