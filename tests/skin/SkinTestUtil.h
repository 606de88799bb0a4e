// Shared pieces of the skin tests: the application object widgets need, an
// in-memory stream pack, tiny generated bitmaps and a small builder that
// turns a skin description into controls the way the skin loader does.
#pragma once

#include "Entities.h"
#include "SkinControls.h"
#include "SkinRes.h"
#include "SkinWnd.h"
#include "StrPack.h"
#include "VodaCtl.h"
#include "XMLTree.h"

#include <QApplication>
#include <QBuffer>
#include <QImage>

#include <map>
#include <memory>
#include <string>

// The application object widgets need. A test program with its own entry
// makes it there; otherwise one is made on first use and deliberately never
// destroyed: torn down among the toolkit's own statics at exit it crashes.
inline QApplication& TestApp()
{
    if (!QCoreApplication::instance()) {
        static int Argc = 1;
        static char Name[] = "skin_tests";
        static char* Argv[] = {Name, nullptr};
        new QApplication(Argc, Argv);
    }
    return *static_cast<QApplication*>(QCoreApplication::instance());
}

// Members held in memory. A missing member gives none, as a folder does, or
// an empty stream, as a ZIP archive does.
class TMemPack : public TStreamPack {
public:
    explicit TMemPack(bool LikeZip = false) : FLikeZip(LikeZip) {}
    void Add(const std::string& Name, std::string Bytes) { FFiles[Name] = std::move(Bytes); }
    std::unique_ptr<TStream> Open(std::string_view Name) override
    {
        auto It = FFiles.find(std::string(Name));
        if (It == FFiles.end())
            return FLikeZip ? std::make_unique<TMemoryStream>() : nullptr;
        return std::make_unique<TMemoryStream>(It->second);
    }

private:
    bool FLikeZip;
    std::map<std::string, std::string> FFiles;
};

inline std::string EncodeImage(const QImage& Image, const char* Format = "BMP")
{
    QByteArray Bytes;
    QBuffer Buffer(&Bytes);
    Buffer.open(QIODevice::WriteOnly);
    Image.save(&Buffer, Format);
    return Bytes.toStdString();
}

inline std::unique_ptr<TXMLTree> ParseSkin(const std::string& Text)
{
    auto Tree = std::make_unique<TXMLTree>();
    TMemoryStream Stream(Text);
    Tree->LoadFromStream(&Stream);
    return Tree;
}

// A control and everything under it, built as a loaded skin builds them:
// the engine's element classes, GROUP templates found under Root.
inline TVodaControl* BuildSkinControl(TVodaControl* Parent, const TXMLNode& Element, TSkinResManager* Resources,
                                      const TXMLNode* Root = nullptr)
{
    return TControlBuilder().Build(Parent, Element, Root, Resources);
}

// The WINDOW with that id under Root, built and told the skin is loaded;
// none when there is no such window.
inline std::unique_ptr<TSkinWindow> BuildSkinWindow(const TXMLNode* Root, std::string_view Id,
                                                    TSkinResManager* Resources)
{
    if (!Root)
        return nullptr;
    for (const auto& Child : Root->Children)
        if (SameText(Child->Name, "WINDOW") && SameText(Child->AttributeValue("id"), Id)) {
            std::unique_ptr<TSkinWindow> Window(static_cast<TSkinWindow*>(BuildSkinControl(nullptr, *Child, Resources, Root)));
            Window->SkinLoaded();
            return Window;
        }
    return nullptr;
}
