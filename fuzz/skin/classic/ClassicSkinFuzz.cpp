// The classic-skin reader on arbitrary bytes, three ways: as the ".wsz" ZIP
// archive itself; as "region.txt" and "pledit.txt" beside a valid main
// sheet, so the whole skin is built; and as a sheet ("cbuttons.bmp") when
// it looks like a bitmap, so the decoding and the cutting see broken pictures.
#include "ClassicSkin.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QImageReader>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

std::string MainSheet()
{
    QImage Image(275, 116, QImage::Format_RGB32);
    Image.fill(qRgb(48, 80, 160));
    QByteArray Bytes;
    QBuffer Buffer(&Bytes);
    Buffer.open(QIODevice::WriteOnly);
    Image.save(&Buffer, "BMP");
    return std::string(Bytes.constData(), size_t(Bytes.size()));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static int Argc = 1;
    static char Name[] = "fuzz_classic_skin";
    static char* Argv[] = {Name, nullptr};
    static QGuiApplication App(Argc, Argv);
    // Decoding a hostile header may not cost more than this (megabytes).
    QImageReader::setAllocationLimit(16);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    static const std::string Main = MainSheet();
    const std::string Input(reinterpret_cast<const char*>(Data), Size);

    TMemoryStream Archive(Input);
    (void)TClassicSkinPack::FromArchive(Archive);

    TClassicMembers Members{{"main.bmp", Main}, {"region.txt", Input}, {"pledit.txt", Input}};
    if (Input.size() >= 2 && Input[0] == 'B' && Input[1] == 'M')
        Members["cbuttons.bmp"] = Input;
    TClassicSkinPack Pack(std::move(Members));
    if (auto Description = Pack.Open("interface.xml"))
        (void)Description->Size();
    return 0;
}
