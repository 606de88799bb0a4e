// skingen: paints the built-in skin and packs it.
//
//   skingen --template interface.xml --out DefSkin.zip
//           [--png DIR]       also write every bitmap as PNG, for a look
//           [--preview DIR]   also draw each window roughly as the skin
//                             engine lays it out, one PNG per window
//           [--lang FILE] [--keys FILE]  captions and shortcuts of the
//                             menus in the preview
//
// The description of the windows is the hand-written template; the tool
// puts the IMAGE resources it painted where the template says, so every
// AREA matches its bitmap to the pixel.
#include "ImagePack.h"
#include "Preview.h"
#include "Sheets.h"
#include "Streams.h"
#include "ZipWriter.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr std::string_view ImagesMarker = "<!--@IMAGES@-->";

bool ReadText(const std::string& Path, std::string& Text)
{
    std::vector<uint8_t> Bytes;
    if (!ReadWholeFile(Path, Bytes))
        return false;
    Text.assign(Bytes.begin(), Bytes.end());
    return true;
}

// The template with the painted IMAGE resources in place of its marker.
bool Compose(const std::string& Template, const std::vector<TSheet>& Sheets, std::string& Description)
{
    const size_t At = Template.find(ImagesMarker);
    if (At == std::string::npos)
        return false;
    std::string Images;
    for (const TSheet& S : Sheets)
        Images += (Images.empty() ? "" : "\n") + S.ToXML();
    // The marker sits on a line of its own; its indentation is replaced too.
    size_t LineStart = Template.rfind('\n', At);
    LineStart = LineStart == std::string::npos ? 0 : LineStart + 1;
    size_t LineEnd = Template.find('\n', At);
    LineEnd = LineEnd == std::string::npos ? Template.size() : LineEnd + 1;
    Description = Template.substr(0, LineStart) + Images + Template.substr(LineEnd);
    return true;
}

// 24-bit Windows bitmaps, which every skin reader can load.
QByteArray EncodeBMP(const QImage& Image)
{
    QByteArray Bytes;
    QBuffer Buffer(&Bytes);
    Buffer.open(QIODevice::WriteOnly);
    Image.convertToFormat(QImage::Format_RGB888).save(&Buffer, "BMP");
    return Bytes;
}

bool WriteArchive(const std::string& Path, const std::string& Description, const std::vector<TSheet>& Sheets)
{
    // Written beside the target and renamed, so a failed run never leaves a
    // half archive that the build would take for finished.
    const std::string Temporary = Path + ".part";
    bool Ok = false;
    {
        auto File = TFileStream::Open(Temporary, TFileMode::Create);
        if (!File)
            return false;
        TZipWriter Zip(File.get());
        Ok = Zip.AddMember("interface.xml", Description, TZipMethod::Deflated);
        // Each sheet and its double-size picture for high-density screens,
        // stored as they are: the player reads them from its own memory at
        // every start, where inflating them cost more than the rest of the
        // skin's load.
        for (const TSheet& S : Sheets)
            for (const auto& [Name, Picture] : {std::pair{S.File, &S.Bitmap}, std::pair{DoubleSizeName(S.File), &S.Double}}) {
                const QByteArray Bytes = EncodeBMP(*Picture);
                Ok = Ok && !Bytes.isEmpty() &&
                     Zip.AddMember(Name, std::string_view(Bytes.constData(), static_cast<size_t>(Bytes.size())), TZipMethod::Stored);
            }
        Ok = Ok && Zip.Finish();
    }
    if (!Ok || std::rename(Temporary.c_str(), Path.c_str()) != 0) {
        std::remove(Temporary.c_str());
        return false;
    }
    return true;
}

int Usage()
{
    std::fprintf(stderr, "usage: skingen --template interface.xml --out DefSkin.zip [--png DIR] [--preview DIR] [--lang FILE] [--keys FILE]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    // Painting needs fonts but no display; the build machine may have none.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication App(argc, argv);

    std::string TemplatePath, OutPath, PngDir, PreviewDir, LanguagePath, KeyboardPath;
    for (int I = 1; I < argc; ++I) {
        const std::string Arg = argv[I];
        if (I + 1 >= argc)
            return Usage();
        const std::string Value = argv[++I];
        if (Arg == "--template")
            TemplatePath = Value;
        else if (Arg == "--out")
            OutPath = Value;
        else if (Arg == "--png")
            PngDir = Value;
        else if (Arg == "--preview")
            PreviewDir = Value;
        else if (Arg == "--lang")
            LanguagePath = Value;
        else if (Arg == "--keys")
            KeyboardPath = Value;
        else
            return Usage();
    }
    if (TemplatePath.empty() || OutPath.empty())
        return Usage();

    std::string Template;
    if (!ReadText(TemplatePath, Template)) {
        std::fprintf(stderr, "skingen: cannot read %s\n", TemplatePath.c_str());
        return 1;
    }
    const std::vector<TSheet> Sheets = BuildSheets();
    std::string Description;
    if (!Compose(Template, Sheets, Description)) {
        std::fprintf(stderr, "skingen: %s has no %s line\n", TemplatePath.c_str(), std::string(ImagesMarker).c_str());
        return 1;
    }
    QDir().mkpath(QFileInfo(QString::fromStdString(OutPath)).absolutePath());
    if (!WriteArchive(OutPath, Description, Sheets)) {
        std::fprintf(stderr, "skingen: cannot write %s\n", OutPath.c_str());
        return 1;
    }
    if (!PngDir.empty()) {
        QDir().mkpath(QString::fromStdString(PngDir));
        for (const TSheet& S : Sheets)
            for (const auto& [File, Picture] : {std::pair{S.File, &S.Bitmap}, std::pair{DoubleSizeName(S.File), &S.Double}}) {
                const QString Name = QString::fromStdString(PngDir + "/" + File).replace(QStringLiteral(".bmp"), QStringLiteral(".png"));
                if (!Picture->save(Name, "PNG")) {
                    std::fprintf(stderr, "skingen: cannot write %s\n", qPrintable(Name));
                    return 1;
                }
            }
    }
    if (!PreviewDir.empty()) {
        QDir().mkpath(QString::fromStdString(PreviewDir));
        if (!WritePreviews(Description, Sheets, PreviewDir, LanguagePath, KeyboardPath))
            return 1;
    }
    return 0;
}
