// Loads an arbitrary skin description into the skin resources and builds
// its windows, then lays them out at a few sizes, paints them, opens the
// menus' rows and draws with the fonts. Input: the description, a zero
// byte, then the bytes of the member "a.bmp"; the member "b.bmp" is always
// a small valid bitmap, so areas, masks and glyph strips get real pixels.
#include "SkinTestUtil.h"

#include "SkinControls.h"

#include <QImageReader>
#include <QPainter>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

// Enough controls for any real window; a fuzzed tree may hold far more.
constexpr int MaxControls = 300;
// Pictures larger than this are not painted: time, not coverage.
constexpr int64_t MaxPaintPixels = 256 * 256;

void Paint(QWidget* Widget)
{
    if (int64_t(Widget->width()) * Widget->height() <= MaxPaintPixels)
        (void)Widget->grab();
}

QImage SampleBitmap()
{
    QImage Image(24, 12, QImage::Format_RGB32);
    for (int Y = 0; Y < 12; ++Y)
        for (int X = 0; X < 24; ++X)
            Image.setPixel(X, Y, (X + Y) % 5 == 0 ? qRgb(0, 255, 0) : Y == 11 && X % 4 == 3 ? qRgb(255, 0, 0) : qRgb(X * 10, Y * 20, 0));
    return Image;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static int Argc = 1;
    static char Name[] = "fuzz_skin";
    static char* Argv[] = {Name, nullptr};
    static QApplication App(Argc, Argv);
    // Decoding a hostile header may not cost more than this (megabytes).
    QImageReader::setAllocationLimit(16);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    static const std::string Sample = EncodeImage(SampleBitmap());
    const std::string_view Input(reinterpret_cast<const char*>(Data), Size);
    const size_t Split = Input.find('\0');
    TMemPack Pack;
    Pack.Add("b.bmp", Sample);
    if (Split != std::string_view::npos)
        Pack.Add("a.bmp", std::string(Input.substr(Split + 1)));
    const auto Tree = ParseSkin(std::string(Input.substr(0, Split)));

    TEntityManager Entities;
    {
        TSkinResManager Resources(&Entities);
        Resources.Load(Tree->Root(), &Pack);

        QImage Canvas(64, 16, QImage::Format_RGB32);
        QPainter Painter(&Canvas);
        for (const auto& Resource : Resources.Resources) {
            if (auto* Font = dynamic_cast<TSkinResFont*>(Resource.get())) {
                (void)Font->TextWidth(Painter, "Ab9:\xd0\x96?");
                Font->DrawText(Painter, QRect(2, 1, 60, 14), "Ab9:\xd0\x96?");
            } else if (auto* Menu = dynamic_cast<TSkinResMenu*>(Resource.get())) {
                Menu->Popup();
                (void)Menu->Menu->sizeHint();
                Paint(Menu->Menu.get());
            } else if (auto* Image = dynamic_cast<TSkinResImage*>(Resource.get())) {
                for (const auto& Area : Image->Packs) {
                    Area->DrawFrame(0, Painter, 0, 0, 40, 12);
                    Area->DrawFrame(1, Painter, 3, 2, 20, 30);
                    Area->BlendFrames(0, 1, Painter, 100);
                    (void)Area->CreateRegion(40, 30);
                }
            }
        }
        Painter.end();

        // Windows are built as a loaded skin builds them: the real control
        // classes, templates included.
        TControlBuilder Builder;
        Builder.RegisterClass("ShiftButton", ShiftButtonClass());
        int Budget = MaxControls;
        int Windows = 0;
        if (Tree->Root())
            for (const auto& Child : Tree->Root()->Children) {
                if (!SameText(Child->Name, "WINDOW") || Budget <= 0 || ++Windows > 3)
                    continue;
                std::unique_ptr<TVodaControl> Built(Builder.Build(nullptr, *Child, Tree->Root(), &Resources, &Budget));
                auto* Window = dynamic_cast<TSkinWindow*>(Built.get());
                if (!Window)
                    continue;
                Window->SkinLoaded();
                Paint(Window->Form.get());
                Window->Form->SetFormSize(Window->Form->width() / 2 + 7, Window->Form->height() / 2 + 3);
                Paint(Window->Form.get());
                Window->Form->SetFormSize(120, 90);
                Paint(Window->Form.get());
                (void)Window->FindControl("Main");
                (void)Window->HintText();
            }
    }
    return 0;
}
