// The controls in a real window on a real X server: the pointer is warped
// over a button and a slider by the server itself, so the hover faces come
// from the server's own enter, motion and leave events; the screen is read
// back to check what the person would see, and the picture is saved.
// Usage: skincontrols_e2e [screenshot.png [seconds to keep the window]];
// exits 77 without a display.
#include "../SkinTestUtil.h"
#include "../XServer.h"

#include "VodaAnimation.h"
#include "VodaButton.h"
#include "VodaDiagram.h"
#include "VodaLink.h"
#include "VodaResizer.h"
#include "VodaSlider.h"
#include "VodaText.h"

#include <QCursor>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QThread>
#include <QWindow>

#include <cstdio>
#include <cstdlib>
#include <functional>

namespace {

// Check counts failures instead of stopping, so every check runs and main turns the count into the
// exit status.
int Failures = 0;

void Check(bool Condition, const char* What)
{
    if (!Condition) {
        std::fprintf(stderr, "FAIL: %s\n", What);
        ++Failures;
    }
}

// Runs the event loop for the whole period, at most 20 ms per pass, with short sleeps so the loop
// does not spin.
void Settle(int Milliseconds)
{
    QElapsedTimer Timer;
    Timer.start();
    while (Timer.elapsed() < Milliseconds) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
}

// Polls until the condition holds or time runs out, then tests it once more so that a change at
// the last moment still counts.
bool WaitFor(const std::function<bool()>& Condition, int Milliseconds)
{
    QElapsedTimer Timer;
    Timer.start();
    while (Timer.elapsed() < Milliseconds) {
        if (Condition())
            return true;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return Condition();
}

// Grabs a single pixel of the screen itself rather than of the widget, so it sees what the X
// server actually shows.
QRgb ScreenPixel(QPoint Global)
{
    return QGuiApplication::primaryScreen()->grabWindow(0, Global.x(), Global.y(), 1, 1).toImage().pixel(0, 0);
}

// Eight 28 x 28 button faces (two states of normal, hover, pressed,
// disabled): a rounded plate, brighter under the pointer, with a play
// triangle for state 0 and pause bars for state 1.
QImage ButtonFaces()
{
    // Eight faces, each 28 rows followed by a one-row gap, matching the AREA "Face" of size 28 x
    // 28 with repeat "1,8". The lime fill is that area's mask colour, so the gaps and the rounded
    // corners come out transparent.
    QImage Image(28, 8 * 29, QImage::Format_RGB32);
    Image.fill(qRgb(0, 255, 0));
    QPainter Painter(&Image);
    // No smoothing: the plate's edge must meet the lime mask colour exactly.
    const QColor Plates[] = {QColor(70, 80, 100), QColor(100, 130, 180), QColor(40, 50, 70), QColor(60, 60, 60)};
    for (int I = 0; I < 8; ++I) {
        const QRect Face(0, I * 29, 28, 28);
        Painter.setPen(Qt::NoPen);
        // I % 4 picks normal, hover, pressed or disabled; faces 0 to 3 are state 0 and faces 4 to
        // 7 state 1.
        Painter.setBrush(Plates[I % 4]);
        Painter.setRenderHint(QPainter::Antialiasing, false);
        // Drawn one pixel inside the face. The point (4, 14) read later lies on this plate, clear
        // of the rounded corners and left of the symbol, so it shows the pure plate colour.
        Painter.drawRoundedRect(Face.adjusted(1, 1, -1, -1), 6, 6);
        Painter.setRenderHint(QPainter::Antialiasing);
        // The disabled faces get a grey symbol, the others a bright one.
        Painter.setBrush(I % 4 == 3 ? QColor(110, 110, 110) : QColor(235, 240, 250));
        if (I < 4) {
            QPainterPath Triangle;
            Triangle.moveTo(Face.x() + 10, Face.y() + 7);
            Triangle.lineTo(Face.x() + 21, Face.y() + 14);
            Triangle.lineTo(Face.x() + 10, Face.y() + 21);
            Painter.drawPath(Triangle);
        } else {
            Painter.drawRect(Face.x() + 9, Face.y() + 8, 4, 12);
            Painter.drawRect(Face.x() + 16, Face.y() + 8, 4, 12);
        }
    }
    return Image;
}

QImage Track()
{
    // Two 220 x 10 frames at an 11-row stride: frame 0 has a thin dim line at rows 4 and 5, frame
    // 1 a thicker blue line at rows 3 to 6.
    QImage Image(220, 2 * 11, QImage::Format_RGB32);
    Image.fill(qRgb(32, 38, 48));
    QPainter Painter(&Image);
    Painter.fillRect(0, 4, 220, 2, QColor(70, 78, 92));
    Painter.fillRect(0, 11 + 3, 220, 4, QColor(70, 160, 240));
    return Image;
}

QImage Thumb()
{
    // Two 12 x 10 knob frames on the lime mask: frame 0 light and frame 1 amber. The check further
    // down expects the amber frame on screen while the slider is hovered.
    QImage Image(12, 2 * 11, QImage::Format_RGB32);
    Image.fill(qRgb(0, 255, 0));
    QPainter Painter(&Image);
    Painter.setPen(Qt::NoPen);
    Painter.setBrush(QColor(220, 225, 235));
    Painter.drawEllipse(1, 0, 10, 10);
    Painter.setBrush(QColor(255, 200, 60));
    Painter.drawEllipse(1, 11, 10, 10);
    return Image;
}

QImage Spinner()
{
    // Eight 24 x 24 frames at a 25-row stride. Each draws a 270-degree arc turned 45 degrees
    // further than the last; QPainter takes its angles in sixteenths of a degree.
    QImage Image(24, 8 * 25, QImage::Format_RGB32);
    Image.fill(qRgb(32, 38, 48));
    QPainter Painter(&Image);
    Painter.setRenderHint(QPainter::Antialiasing);
    for (int I = 0; I < 8; ++I) {
        Painter.setPen(QPen(QColor(70, 160, 240), 3));
        Painter.drawArc(QRect(3, I * 25 + 3, 18, 18), -I * 45 * 16, 270 * 16);
    }
    return Image;
}

}  // namespace

int main(int Argc, char** Argv)
{
    // Checked before QApplication is created and returns SkippedStatus, the 77 of the usage note.
    if (NoDisplay())
        return SkippedStatus;
    QApplication App(Argc, Argv);
    // These checks need an X server to warp the pointer and to read back the screen.
    if (NotOnXServer())
        return SkippedStatus;

    // The images are served from memory under the file names the IMAGE elements refer to.
    TMemPack Pack;
    Pack.Add("btn.bmp", EncodeImage(ButtonFaces()));
    Pack.Add("trk.bmp", EncodeImage(Track()));
    Pack.Add("thm.bmp", EncodeImage(Thumb()));
    Pack.Add("spin.bmp", EncodeImage(Spinner()));
    const auto Tree = ParseSkin(R"X(<SKIN>
        <IMAGE id="Btn" file="btn.bmp"><AREA id="Face" size="28,28" repeat="1,8" mask="Color,Lime"/></IMAGE>
        <IMAGE id="Trk" file="trk.bmp"><AREA id="Line" size="220,10" repeat="1,2"/></IMAGE>
        <IMAGE id="Thm" file="thm.bmp"><AREA id="Knob" size="12,10" repeat="1,2" mask="Color,Lime"/></IMAGE>
        <IMAGE id="Spin" file="spin.bmp"><AREA id="Seq" size="24,24" repeat="1,8"/></IMAGE>
        <FONT id="Sys" type="System" family="DejaVu Sans" size="10"/>
        <FONT id="Small" type="System" family="DejaVu Sans" size="8"/>
        <PANEL id="Main" pos="0,0" size="440,180" BGColor="#202630">
          <BUTTON id="Play" pos="12,12" BG="Btn.Face" link="Player.Play"/>
          <BUTTON id="Pause" pos="46,12" BG="Btn.Face" link="Player.Pause"/>
          <BUTTON id="Off" pos="80,12" BG="Btn.Face" link="Player.Nothing"/>
          <ANIMATION id="Busy" pos="120,14" size="24,24" sequence="Spin.Seq" BGColor="#202630"/>
          <TEXT id="Title" pos="154,12" size="190,16" font="Sys" FGColor="#E8ECF4" text="Valmora — a title far too long to show"/>
          <TEXT id="Time" pos="154,30" size="190,14" font="Small" FGColor="#46A0F0" justify="Right" link="Player.Time"/>
          <SLIDER id="Seek" pos="12,54" size="220,10" Track="Trk.Line" Bar="Thm.Knob" link="Player.Seek"/>
          <SLIDER id="Vol" pos="250,50" size="12,60" axis="Y" Bar="Thm.Knob" link="Audio.Volume" BGColor="#303846"/>
          <LINK id="Home" pos="12,74" size="220,16" BGColor="#E8ECF4" URL="https://valmora.example.org/"/>
          <DIAGRAM id="Load" pos="12,100" size="228,64" link="Stat.Load" BGColor="#101418"/>
          <PANEL id="Side" size="80,0" align="Right" BGColor="#2C3442">
            <RESIZER id="Grip" size="4,0" align="Left" BGColor="#46A0F0"/>
          </PANEL>
        </PANEL>
    </SKIN>)X");
    TEntityManager Entities;
    // Pause holds value 1, so its button shows the state 1 faces with the pause bars; Seek sits at
    // 4200 of 10000 and Volume at -2500 in -10000..0.
    TBaseEntity Play(0, 0, 0), Pause(0, 1, 1), Seek(0, 4200, 10000), Volume(-10000, -2500, 0), Load(0, 0, 100);
    TBaseEntity Timer(0, 0, 0);
    TStringEntity Time("0:01:10 / 0:02:47"), Clock("0:00:00");
    Entities.SetEntity("Player.Play", &Play);
    Entities.SetEntity("Player.Pause", &Pause);
    Entities.SetEntity("Player.Seek", &Seek);
    Entities.SetEntity("Audio.Volume", &Volume);
    Entities.SetEntity("Stat.Load", &Load);
    Entities.SetEntity("Player.Time", &Time);
    Entities.SetEntity("System.Timer", &Timer);
    Entities.SetEntity("System.Time", &Clock);
    TSkinResManager Resources(&Entities);
    Resources.Load(Tree->Root(), &Pack);

    // Mirrors the builder for this picture. Element names choose the class without regard to case,
    // any other name, PANEL included, becomes a plain control, and children are built after their
    // parent has loaded. Being a std::function lets the lambda call itself.
    std::function<TVodaControl*(QWidget*, const TXMLNode&)> Make = [&](QWidget* Parent, const TXMLNode& Element) {
        TVodaControl* Control;
        const std::string& Name = Element.Name;
        if (SameText(Name, "BUTTON"))
            Control = new TVodaButton(Parent);
        else if (SameText(Name, "LINK"))
            Control = new TVodaLink(Parent);
        else if (SameText(Name, "SLIDER"))
            Control = new TVodaSlider(Parent);
        else if (SameText(Name, "TEXT"))
            Control = new TVodaText(Parent);
        else if (SameText(Name, "ANIMATION"))
            Control = new TVodaAnimation(Parent);
        else if (SameText(Name, "DIAGRAM"))
            Control = new TVodaDiagram(Parent);
        else if (SameText(Name, "RESIZER"))
            Control = new TVodaResizer(Parent);
        else
            Control = new TVodaControl(Parent);
        // Set before LoadFromXML, because loading resolves images and fonts through it.
        Control->Resources = &Resources;
        Control->LoadFromXML(Element);
        for (const auto& Child : Element.Children)
            Make(Control, *Child);
        return Control;
    };
    // The Main panel becomes the top-level window; the controls inside it are its Qt children and
    // are deleted with it.
    std::unique_ptr<TVodaControl> Root(Make(nullptr, *Tree->Root()->FindChild("PANEL")));
    Root->setWindowFlag(Qt::FramelessWindowHint);
    Root->move(60, 60);
    Root->show();
    // A little history for the diagram and a few clock ticks.
    for (int I = 0; I < 220; ++I) {
        // Ranges from 30 to 30 + 40 + 25 = 95, inside Load's 0..100. For example, I = 200 gives
        // 7400 % 41 = 20, so 30 + 20 + 25 = 75.
        Load.Value = 30 + (I * 37 % 41) + (I > 150 ? 25 : 0);
        Entities.Notify("System.Time");
    }
    for (int I = 0; I < 5; ++I) {
        ++Timer.Value;
        Entities.Notify("System.Timer");
    }
    // Parks the pointer outside the window, which sits at (60, 60), while the window maps and
    // paints.
    QCursor::setPos(5, 5);
    Settle(700);

    auto* PlayButton = dynamic_cast<TVodaButton*>(Root->FindControl("Play"));
    auto* SeekSlider = dynamic_cast<TVodaSlider*>(Root->FindControl("Seek"));
    const QPoint PlayCentre = PlayButton->mapToGlobal(QPoint(4, 14));
    // Read before the pointer arrives, so it is the normal face.
    const QRgb Normal = ScreenPixel(PlayCentre);

    // The server moves the pointer onto the button: enter and motion.
    QCursor::setPos(PlayCentre);
    Check(WaitFor([&] { return PlayButton->Hover(); }, 2000), "the button is hovered under the pointer");
    // Gives the repaint time to reach the screen before it is read back.
    Settle(100);
    const QRgb Hovered = ScreenPixel(PlayCentre);
    Check(Hovered == qRgb(100, 130, 180), "the screen shows the hover face");
    Check(Normal == qRgb(70, 80, 100), "the screen showed the normal face before");

    // Onto the slider: the thumb shows its hover face.
    QCursor::setPos(SeekSlider->mapToGlobal(QPoint(30, 5)));
    Check(WaitFor([&] { return SeekSlider->Hover; }, 2000), "the slider is hovered under the pointer");
    Check(!PlayButton->Hover(), "the button is no longer hovered");
    // Leaving starts the fade, so the normal face is checked only once the fade has finished.
    Check(WaitFor([&] { return !PlayButton->Fading(); }, 2000), "the fade ends");
    Settle(100);
    Check(ScreenPixel(PlayCentre) == Normal, "the button is back to its normal face");
    const QRect Knob = SeekSlider->ThumbRect();
    // The middle of the knob, inside its ellipse and off the lime mask.
    const QRgb KnobPixel = ScreenPixel(SeekSlider->mapToGlobal(Knob.center()));
    Check(KnobPixel == qRgb(255, 200, 60), "the thumb shows its hover face");

    // Off the window altogether: nothing stays hovered.
    QCursor::setPos(5, 5);
    Check(WaitFor([&] { return !SeekSlider->Hover; }, 2000), "the slider lets go of hover off the window");

    // The picture for a look: the pointer rests over the pause button.
    QCursor::setPos(dynamic_cast<TVodaButton*>(Root->FindControl("Pause"))->mapToGlobal(QPoint(14, 14)));
    Settle(400);
    if (Argc > 1) {
        // The window grown by 20 pixels on each side, so its edges show in the picture.
        const QRect Area = Root->frameGeometry().adjusted(-20, -20, 20, 20);
        QGuiApplication::primaryScreen()->grabWindow(0, Area.x(), Area.y(), Area.width(), Area.height()).save(Argv[1]);
    }
    if (Argc > 2) {
        // A non-numeric argument reads as 0 and holds nothing.
        const int Hold = std::atoi(Argv[2]);
        QElapsedTimer Timer2;
        Timer2.start();
        while (Timer2.elapsed() < Hold * 1000) {
            // Ticks about ten times a second so timer-driven controls keep changing while the
            // window stays up.
            ++Timer.Value;
            Entities.Notify("System.Timer");
            Settle(100);
        }
    }

    // The controls go first, then every entity is detached so the manager keeps no pointers to
    // these stack objects, which are destroyed before it.
    Root.reset();
    for (const char* Name : {"Player.Play", "Player.Pause", "Player.Seek", "Audio.Volume", "Stat.Load", "Player.Time",
                             "System.Timer", "System.Time"})
        Entities.SetEntity(Name, nullptr);
    if (Failures == 0)
        std::printf("skin controls on the X server: all checks passed\n");
    // Any failed check gives exit status 1.
    return Failures == 0 ? 0 : 1;
}
