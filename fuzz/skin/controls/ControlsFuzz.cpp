// Builds an arbitrary skin description into the real controls (buttons,
// shift buttons, links, sliders, texts, animations, diagrams, resizers),
// ticks the clocks, paints every control and sends it presses, drags and
// releases. Input: the description, a zero byte, then up to 24 bytes giving
// Min, Value and Max of the value entity "F.Value" (little-endian int64),
// so that extreme ranges reach the sliders and buttons. The member "b.bmp"
// is a small valid bitmap with eight frames of 8 x 8.
#include "SkinTestUtil.h"

#include "SkinControls.h"
#include "VodaAnimation.h"
#include "VodaButton.h"
#include "VodaDiagram.h"
#include "VodaLink.h"
#include "VodaResizer.h"
#include "VodaSlider.h"
#include "VodaText.h"

#include <QImageReader>
#include <QMouseEvent>
#include <QPainter>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr int MaxControls = 200;
constexpr int64_t MaxPaintPixels = 256 * 256;

void Mouse(QWidget* Widget, QEvent::Type Type, QPoint Point, Qt::MouseButton Button, Qt::MouseButtons Buttons)
{
    QMouseEvent Event(Type, Point, Widget->mapToGlobal(Point), Button, Buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(Widget, &Event);
}

QImage Frames()
{
    QImage Image(8, 8 * 9, QImage::Format_RGB32);
    for (int Y = 0; Y < Image.height(); ++Y)
        for (int X = 0; X < 8; ++X)
            Image.setPixel(X, Y, (X + Y) % 7 == 0 ? qRgb(0, 255, 0) : qRgb(X * 30, Y * 3, 90));
    return Image;
}

struct TCallSink {
    int Calls = 0;
    void Handle(TEntityHolder*) { ++Calls; }
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static int Argc = 1;
    static char Name[] = "fuzz_skincontrols";
    static char* Argv[] = {Name, nullptr};
    // Kept to the very end of the process: the pointing device the mouse
    // events bring into being is torn down after static objects, and must
    // still find the application then.
    [[maybe_unused]] static QApplication* App = new QApplication(Argc, Argv);
    QImageReader::setAllocationLimit(16);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    static const std::string Sample = EncodeImage(Frames());
    const std::string_view Input(reinterpret_cast<const char*>(Data), Size);
    const size_t Split = Input.find('\0');
    int64_t Numbers[3] = {0, 500, 1000};
    if (Split != std::string_view::npos) {
        const std::string_view Tail = Input.substr(Split + 1);
        std::memcpy(Numbers, Tail.data(), std::min(Tail.size(), sizeof(Numbers)));
    }
    TMemPack Pack;
    Pack.Add("b.bmp", Sample);
    const auto Tree = ParseSkin(std::string(Input.substr(0, Split)));

    TEntityManager Entities;
    TCallSink Sink;
    TBaseEntity Value(Numbers[0], Numbers[1], Numbers[2], TEntityEvent(&Sink, &TCallSink::Handle));
    TBaseEntity Timer(0, Numbers[1], 0);
    TStringEntity Text("F.Text \xd0\x96 long enough to be cut somewhere", TEntityEvent(&Sink, &TCallSink::Handle));
    TStringEntity Clock("0:00:00");
    Entities.SetEntity("F.Value", &Value);
    Entities.SetEntity("F.Text", &Text);
    Entities.SetEntity("System.Timer", &Timer);
    Entities.SetEntity("System.Time", &Clock);
    {
        TSkinResManager Resources(&Entities);
        Resources.Load(Tree->Root(), &Pack);
        if (Tree->Root()) {
            std::unique_ptr<TVodaControl> Root(new TVodaControl());
            Root->Resources = &Resources;
            Root->SetBounds(0, 0, 200, 120);
            // Built as a loaded skin builds windows, templates included.
            TControlBuilder Builder;
            Builder.RegisterClass("ShiftButton", ShiftButtonClass());
            int Budget = MaxControls;
            for (const auto& Child : Tree->Root()->Children)
                Builder.Build(Root.get(), *Child, Tree->Root(), &Resources, &Budget);
            Root->SkinLoaded();
            const QList<TVodaControl*> All = Root->findChildren<TVodaControl*>();
            for (int I = 0; I < 3; ++I) {
                // The clock wraps rather than overflows here.
                Timer.Value = static_cast<int64_t>(static_cast<uint64_t>(Timer.Value) + 1);
                Entities.Notify("System.Timer");
                Entities.Notify("System.Time");
            }
            for (TVodaControl* Control : All) {
                if (int64_t(Control->width()) * Control->height() <= MaxPaintPixels)
                    (void)Control->grab();
                const QPoint Inside(Control->width() / 2, Control->height() / 2);
                Mouse(Control, QEvent::MouseMove, Inside, Qt::NoButton, Qt::NoButton);
                Mouse(Control, QEvent::MouseButtonPress, Inside, Qt::LeftButton, Qt::LeftButton);
                Mouse(Control, QEvent::MouseMove, QPoint(-50, Control->height() + 30), Qt::NoButton, Qt::LeftButton);
                Mouse(Control, QEvent::MouseMove, QPoint(Control->width() + 400, -7), Qt::NoButton, Qt::LeftButton);
                Mouse(Control, QEvent::MouseButtonRelease, Inside, Qt::LeftButton, Qt::NoButton);
                if (auto* Button = dynamic_cast<TVodaButton*>(Control))
                    while (Button->Fading())
                        Button->FadeTick();
                if (int64_t(Control->width()) * Control->height() <= MaxPaintPixels)
                    (void)Control->grab();
            }
        }
    }
    for (const char* Name : {"F.Value", "F.Text", "System.Timer", "System.Time"})
        Entities.SetEntity(Name, nullptr);
    return 0;
}
