// Painting cost of the skinned controls. A window of 30 controls (buttons,
// shift buttons, animations, sliders, texts, a link, a diagram) lives for
// ten seconds while the program clock ticks ten times a second, as the
// application's main loop drives it: animations step, shift buttons look at
// the keyboard, the seek slider and the time text follow the clock, the
// diagram takes a sample every second. The process's CPU time over the run
// (all threads, from getrusage) is reported as a share of one core; the
// goal is below 1 %. A second benchmark paints the whole window once.
//
// Runs on whatever platform Qt picks: "offscreen" for a machine without a
// display, or a real X server (xvfb-run) to include the transfers to it.
#include "SkinControls.h"
#include "VodaAnimation.h"
#include "VodaButton.h"
#include "VodaDiagram.h"
#include "VodaLink.h"
#include "VodaSlider.h"
#include "VodaText.h"

#include "Entities.h"
#include "SkinRes.h"
#include "StrPack.h"
#include "Streams.h"
#include "XMLTree.h"

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <string>

namespace {

class TMemoryPack : public TStreamPack {
public:
    void Add(const std::string& Name, const QImage& Image)
    {
        QByteArray Bytes;
        QBuffer Buffer(&Bytes);
        Buffer.open(QIODevice::WriteOnly);
        Image.save(&Buffer, "BMP");
        FFiles[Name] = Bytes.toStdString();
    }
    std::unique_ptr<TStream> Open(std::string_view Name) override
    {
        auto It = FFiles.find(std::string(Name));
        return It == FFiles.end() ? nullptr : std::make_unique<TMemoryStream>(It->second);
    }

private:
    std::map<std::string, std::string> FFiles;
};

// A strip of Count frames of W x H in one column, one pixel apart, each a
// gradient so that painting is not a plain fill.
QImage Strip(int Count, int W, int H)
{
    QImage Image(W, Count * (H + 1), QImage::Format_RGB32);
    for (int I = 0; I < Count; ++I)
        for (int Y = 0; Y < H; ++Y)
            for (int X = 0; X < W; ++X)
                Image.setPixel(X, I * (H + 1) + Y, qRgb((X * 7 + I * 40) % 256, (Y * 9) % 256, (I * 60) % 256));
    return Image;
}

const char* SkinText = R"X(<SKIN>
  <IMAGE id="Btn" file="btn.bmp"><AREA id="Face" size="24,24" repeat="1,8"/></IMAGE>
  <IMAGE id="Ani" file="ani.bmp"><AREA id="Spin" size="32,32" repeat="1,8"/></IMAGE>
  <IMAGE id="Trk" file="trk.bmp"><AREA id="Line" size="200,12" repeat="1,2"/></IMAGE>
  <IMAGE id="Thm" file="thm.bmp"><AREA id="Knob" size="10,12" repeat="1,2" mask="Color,Lime"/></IMAGE>
  <FONT id="Sys" type="System" family="DejaVu Sans" size="9"/>
  <PANEL id="Main" pos="0,0" size="480,260" BGColor="#202830">
    <BUTTON id="b1" pos="8,8" BG="Btn.Face" link="Bench.Toggle"/>
    <BUTTON id="b2" pos="36,8" BG="Btn.Face" link="Bench.Toggle"/>
    <BUTTON id="b3" pos="64,8" BG="Btn.Face" link="Bench.Toggle"/>
    <BUTTON id="b4" pos="92,8" BG="Btn.Face" link="Bench.Toggle"/>
    <BUTTON id="b5" pos="120,8" BG="Btn.Face" link="Bench.Toggle"/>
    <BUTTON id="b6" pos="148,8" BG="Btn.Face" link="Bench.Toggle"/>
    <BUTTON id="b7" pos="176,8" BG="Btn.Face" link="Bench.Toggle"/>
    <SHIFTBUTTON id="s1" pos="8,40" size="24,24" BG="Btn.Face" link="Bench.Toggle" Face="Btn.Face" Ctrl_Face="Ani.Spin" Entity="Bench.Toggle" Ctrl_Entity="Bench.Other"/>
    <SHIFTBUTTON id="s2" pos="36,40" size="24,24" BG="Btn.Face" link="Bench.Toggle" Face="Btn.Face" Ctrl_Face="Ani.Spin" Entity="Bench.Toggle" Ctrl_Entity="Bench.Other"/>
    <SHIFTBUTTON id="s3" pos="64,40" size="24,24" BG="Btn.Face" link="Bench.Toggle" Face="Btn.Face" Ctrl_Face="Ani.Spin" Entity="Bench.Toggle" Ctrl_Entity="Bench.Other"/>
    <SHIFTBUTTON id="s4" pos="92,40" size="24,24" BG="Btn.Face" link="Bench.Toggle" Face="Btn.Face" Ctrl_Face="Ani.Spin" Entity="Bench.Toggle" Ctrl_Entity="Bench.Other"/>
    <SHIFTBUTTON id="s5" pos="120,40" size="24,24" BG="Btn.Face" link="Bench.Toggle" Face="Btn.Face" Ctrl_Face="Ani.Spin" Entity="Bench.Toggle" Ctrl_Entity="Bench.Other"/>
    <SHIFTBUTTON id="s6" pos="148,40" size="24,24" BG="Btn.Face" link="Bench.Toggle" Face="Btn.Face" Ctrl_Face="Ani.Spin" Entity="Bench.Toggle" Ctrl_Entity="Bench.Other"/>
    <ANIMATION id="a1" pos="8,72" size="32,32" Sequence="Ani.Spin"/>
    <ANIMATION id="a2" pos="44,72" size="32,32" Sequence="Ani.Spin"/>
    <ANIMATION id="a3" pos="80,72" size="32,32" Sequence="Ani.Spin"/>
    <ANIMATION id="a4" pos="116,72" size="32,32" Sequence="Ani.Spin"/>
    <ANIMATION id="a5" pos="152,72" size="32,32" Sequence="Ani.Spin"/>
    <ANIMATION id="a6" pos="188,72" size="32,32" Sequence="Ani.Spin"/>
    <ANIMATION id="a7" pos="224,72" size="32,32" Sequence="Ani.Spin"/>
    <ANIMATION id="a8" pos="260,72" size="32,32" Sequence="Ani.Spin"/>
    <SLIDER id="seek" pos="8,112" size="200,12" Track="Trk.Line" Bar="Thm.Knob" link="Bench.Seek"/>
    <SLIDER id="vol" pos="8,130" size="200,12" Track="Trk.Line" Bar="Thm.Knob" link="Bench.Volume"/>
    <SLIDER id="bal" pos="8,148" size="200,12" Track="Trk.Line" Bar="Thm.Knob" link="Bench.Volume"/>
    <TEXT id="t1" pos="220,112" size="120,16" font="Sys" FGColor="#E0E0E0" link="Bench.Time"/>
    <TEXT id="t2" pos="220,130" size="120,16" font="Sys" FGColor="#E0E0E0" justify="Right" link="Bench.Time"/>
    <TEXT id="t3" pos="220,148" size="60,16" font="Sys" FGColor="#E0E0E0" text="A title much too long to fit"/>
    <TEXT id="t4" pos="300,8" size="160,16" font="Sys" FGColor="#E0E0E0" justify="Center" text="Valmora"/>
    <LINK id="l1" pos="300,30" size="160,16" URL="https://example.org/"/>
    <DIAGRAM id="d1" pos="8,170" size="460,80" link="Bench.Load" BGColor="#000000"/>
  </PANEL>
</SKIN>)X";

// The window and the entities a player would have registered.
struct TBenchWindow {
    TEntityManager Entities;
    TMemoryPack Pack;
    TXMLTree Tree;
    std::unique_ptr<TSkinResManager> Resources;
    TBaseEntity Timer{0, 0, 0};
    TBaseEntity Toggle{0, 1, 1};
    TBaseEntity Other{0, 0, 0};
    TBaseEntity Seek{0, 0, 36000};
    TBaseEntity Volume{-10000, -2000, 0};
    TBaseEntity Load{0, 0, 100};
    TStringEntity Clock{"0:00:00"};
    TStringEntity Time{"0:00:00"};
    std::unique_ptr<TVodaControl> Root;
    int Controls = 0;

    TBenchWindow()
    {
        Pack.Add("btn.bmp", Strip(8, 24, 24));
        Pack.Add("ani.bmp", Strip(8, 32, 32));
        Pack.Add("trk.bmp", Strip(2, 200, 12));
        QImage Thumb = Strip(2, 10, 12);
        for (int Y = 0; Y < Thumb.height(); ++Y)
            Thumb.setPixel(0, Y, qRgb(0, 255, 0));  // a masked edge
        Pack.Add("thm.bmp", Thumb);
        Entities.SetEntity("System.Timer", &Timer);
        Entities.SetEntity("System.Time", &Clock);
        Entities.SetEntity("Bench.Toggle", &Toggle);
        Entities.SetEntity("Bench.Other", &Other);
        Entities.SetEntity("Bench.Seek", &Seek);
        Entities.SetEntity("Bench.Volume", &Volume);
        Entities.SetEntity("Bench.Load", &Load);
        Entities.SetEntity("Bench.Time", &Time);
        TMemoryStream Stream{std::string(SkinText)};
        Tree.LoadFromStream(&Stream);
        Resources = std::make_unique<TSkinResManager>(&Entities);
        Resources->Load(Tree.Root(), &Pack);
        for (const auto& Child : Tree.Root()->Children)
            if (SameText(Child->Name, "PANEL")) {
                TControlBuilder Builder;
                Builder.RegisterClass("ShiftButton", ShiftButtonClass());
                Root.reset(Builder.Build(nullptr, *Child, Tree.Root(), Resources.get()));
                Controls = static_cast<int>(Root->findChildren<TVodaControl*>().size());
            }
    }
    ~TBenchWindow()
    {
        Root.reset();
        for (const char* Name : {"System.Timer", "System.Time", "Bench.Toggle", "Bench.Other", "Bench.Seek",
                                 "Bench.Volume", "Bench.Load", "Bench.Time"})
            Entities.SetEntity(Name, nullptr);
    }

    // One tick of the main loop's 100 ms timer.
    void Tick()
    {
        ++Timer.Value;
        Entities.Notify("System.Timer");
        // The player moves the seek position and the time text every tick.
        Seek.Value = Timer.Value * 10 % Seek.Max;
        Entities.Notify("Bench.Seek");
        if (Timer.Value % 10 == 0) {
            const int64_t Seconds = Timer.Value / 10;
            Time.Text = std::to_string(Seconds / 3600) + ":" + std::to_string(Seconds / 60 % 60 / 10) +
                        std::to_string(Seconds / 60 % 10) + ":" + std::to_string(Seconds % 60 / 10) +
                        std::to_string(Seconds % 10);
            Entities.Notify("Bench.Time");
            Load.Value = Seconds * 37 % 101;
            Clock.Text = Time.Text;
            Entities.Notify("System.Time");
        }
    }
};

QApplication& App()
{
    static int Argc = 1;
    static char Name[] = "bench_skincontrols";
    static char* Argv[] = {Name, nullptr};
    static QApplication Application(Argc, Argv);
    return Application;
}

double ProcessCpuSeconds()
{
    rusage Usage{};
    getrusage(RUSAGE_SELF, &Usage);
    return double(Usage.ru_utime.tv_sec + Usage.ru_stime.tv_sec) + double(Usage.ru_utime.tv_usec + Usage.ru_stime.tv_usec) / 1e6;
}

// Ten seconds of a shown window ticking at 10 Hz with nothing else to do.
void BM_IdleWindowTenSeconds(benchmark::State& State)
{
    App();
    TBenchWindow Window;
    Window.Root->show();
    QElapsedTimer Settle;
    Settle.start();
    while (Settle.elapsed() < 500)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    int Ticks = 0;
    for (auto _ : State) {
        QTimer Clock;
        Clock.setTimerType(Qt::PreciseTimer);
        QObject::connect(&Clock, &QTimer::timeout, [&] {
            Window.Tick();
            ++Ticks;
        });
        QEventLoop Loop;
        QTimer::singleShot(10000, &Loop, &QEventLoop::quit);
        const double CpuBefore = ProcessCpuSeconds();
        QElapsedTimer Wall;
        Wall.start();
        Clock.start(100);
        Loop.exec();
        Clock.stop();
        const double Cpu = ProcessCpuSeconds() - CpuBefore;
        const double Seconds = double(Wall.elapsed()) / 1000.0;
        State.SetIterationTime(Seconds);
        State.counters["controls"] = Window.Controls;
        State.counters["ticks"] = Ticks;
        State.counters["cpu_ms"] = Cpu * 1000.0;
        State.counters["cpu_percent_of_core"] = 100.0 * Cpu / Seconds;
    }
    State.SetLabel(QGuiApplication::platformName().toStdString());
}
BENCHMARK(BM_IdleWindowTenSeconds)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// One full paint of the window into an off-screen picture, after a tick.
void BM_PaintWholeWindow(benchmark::State& State)
{
    App();
    TBenchWindow Window;
    QImage Picture(Window.Root->size(), QImage::Format_RGB32);
    for (auto _ : State) {
        Window.Tick();
        Window.Root->render(&Picture);
        benchmark::DoNotOptimize(Picture.constBits());
    }
    State.counters["controls"] = Window.Controls;
}
BENCHMARK(BM_PaintWholeWindow)->Unit(benchmark::kMicrosecond);

// One button's hover fade step: a blend of two 24 x 24 faces.
void BM_ButtonFadeFrame(benchmark::State& State)
{
    App();
    TBenchWindow Window;
    auto* Button = dynamic_cast<TVodaButton*>(Window.Root->FindControl("b1"));
    QImage Picture(Button->size(), QImage::Format_RGB32);
    for (auto _ : State) {
        Button->Fade = 128;
        Button->render(&Picture);
        benchmark::DoNotOptimize(Picture.constBits());
    }
    Button->Fade = 0;
}
BENCHMARK(BM_ButtonFadeFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
