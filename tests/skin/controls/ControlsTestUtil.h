// Shared pieces of the control tests: a skin built from a description with
// the real control classes, a window that real mouse events reach (through
// the platform, so hover, the press grab and leave events are the
// toolkit's own), strips of coloured frames and pixel probes.
#pragma once

// Mouse events go through the window system layer: enter and leave events,
// the implicit grab of a press and the leave after a release off the
// control happen as they do on a desktop.
#define QTEST_QPA_MOUSE_HANDLING

#include "../SkinTestUtil.h"

#include "SkinControls.h"
#include "VodaAnimation.h"
#include "VodaButton.h"
#include "VodaDiagram.h"
#include "VodaLink.h"
#include "VodaResizer.h"
#include "VodaSlider.h"
#include "VodaText.h"

#include <QPainter>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

// The colour of frame Index in the strips below: distinct for every frame.
inline QRgb FrameColor(int Index) { return qRgb(20 + 25 * Index, 200 - 15 * Index, (60 * Index) % 256); }

// Count frames of W x H laid out as an AREA with repeat "1,Count" and
// pos "0,0" reads them: one column, frames one pixel apart.
inline QImage FrameStrip(int Count, int W, int H)
{
    QImage Image(W, Count * (H + 1), QImage::Format_RGB32);
    Image.fill(qRgb(0, 0, 0));
    for (int I = 0; I < Count; ++I)
        for (int Y = 0; Y < H; ++Y)
            for (int X = 0; X < W; ++X)
                Image.setPixel(X, I * (H + 1) + Y, FrameColor(I));
    return Image;
}

// The controls of an element as a loaded skin builds them: the engine's
// classes with the application's "ShiftButton", templates included.
inline TVodaControl* BuildControls(const TXMLNode& Element, const TXMLNode* Root, TSkinResManager* Resources)
{
    TControlBuilder Builder;
    Builder.RegisterClass("ShiftButton", ShiftButtonClass());
    return Builder.Build(nullptr, Element, Root, Resources);
}

class ControlsTest : public ::testing::Test {
protected:
    void SetUp() override { TestApp(); }

    void AddImage(const std::string& File, const QImage& Image) { Pack.Add(File, EncodeImage(Image)); }

    // Builds the first PANEL under the skin's root as a top-level window
    // with the resources before it; Show puts it on the (offscreen) screen
    // so that paints and mouse events reach it.
    TVodaControl* Build(const std::string& Xml, bool Show = true)
    {
        Tree = ParseSkin(Xml);
        Resources = std::make_unique<TSkinResManager>(&Entities);
        Resources->Load(Tree->Root(), &Pack);
        for (const auto& Child : Tree->Root()->Children)
            if (SameText(Child->Name, "PANEL")) {
                Root.reset(BuildControls(*Child, Tree->Root(), Resources.get()));
                Root->SkinLoaded();
                if (Show) {
                    Root->move(100, 100);
                    Root->show();
                    EXPECT_TRUE(QTest::qWaitForWindowExposed(Root.get()));
                }
                return Root.get();
            }
        return nullptr;
    }

    template <class T>
    T* Find(std::string_view Id) const
    {
        return dynamic_cast<T*>(Root ? Root->FindControl(Id) : nullptr);
    }

    // Real pointer events through the window system, at a point of Control.
    QWindow* Window() const { return Root->windowHandle(); }
    QPoint InWindow(QWidget* Control, QPoint Point) const { return Control->mapTo(Root.get(), Point); }
    void MoveTo(QWidget* Control, QPoint Point)
    {
        EnterWindow(Control, Point);
        QTest::mouseMove(Window(), InWindow(Control, Point));
    }
    void Press(QWidget* Control, QPoint Point, Qt::MouseButton Button = Qt::LeftButton)
    {
        EnterWindow(Control, Point);
        QTest::mousePress(Window(), Button, {}, InWindow(Control, Point));
    }
    void Release(QWidget* Control, QPoint Point, Qt::MouseButton Button = Qt::LeftButton)
    {
        QTest::mouseRelease(Window(), Button, {}, InWindow(Control, Point));
    }
    // The pointer crosses into the window: the window system's enter event
    // tells the window, which passes it to the control under the pointer.
    void EnterWindow(QWidget* Control, QPoint Point)
    {
        if (FInWindow)
            return;
        FInWindow = true;
        const QPoint Local = InWindow(Control, Point);
        QEnterEvent Enter(Local, Local, Root->mapToGlobal(Local));
        QCoreApplication::sendEvent(Window(), &Enter);
    }
    // The pointer leaves the window altogether.
    void LeaveWindow()
    {
        FInWindow = false;
        QEvent Leave(QEvent::Leave);
        QCoreApplication::sendEvent(Window(), &Leave);
        QCoreApplication::processEvents();
    }

    static QRgb PixelOf(QWidget* Control, QPoint Point) { return Control->grab().toImage().pixel(Point); }

    // A value entity the test owns, attached under Name.
    TBaseEntity* AddValue(const std::string& Name, int64_t Min, int64_t Value, int64_t Max, TEntityEvent OnExecute = {})
    {
        Values.push_back(std::make_unique<TBaseEntity>(Min, Value, Max, OnExecute));
        Entities.SetEntity(Name, Values.back().get());
        return Values.back().get();
    }
    TStringEntity* AddText(const std::string& Name, std::string Text, TEntityEvent OnExecute = {})
    {
        Texts.push_back(std::make_unique<TStringEntity>(std::move(Text), OnExecute));
        Entities.SetEntity(Name, Texts.back().get());
        return Texts.back().get();
    }

    // Records every link executed under a name (the entity's handler).
    struct TRecorder {
        std::vector<std::string> Calls;
        void Handle(TEntityHolder* Sender)
        {
            const auto* Text = dynamic_cast<const TStringEntity*>(Sender->Entity);
            Calls.push_back(Sender->Name + (Text ? "(" + Text->Text + ")" : ""));
        }
        TEntityEvent Event() { return TEntityEvent(this, &TRecorder::Handle); }
    };

    TEntityManager Entities;
    TMemPack Pack;
    std::vector<std::unique_ptr<TBaseEntity>> Values;
    std::vector<std::unique_ptr<TStringEntity>> Texts;
    std::unique_ptr<TXMLTree> Tree;
    std::unique_ptr<TSkinResManager> Resources;
    std::unique_ptr<TVodaControl> Root;  // before the entities and resources go
    bool FInWindow = false;

    void TearDown() override
    {
        Root.reset();
        // Observers must be gone before the entities they watch.
        for (const auto& Value : Values)
            for (const auto& Holder : Entities.Holders())
                if (Holder->Entity == Value.get())
                    Entities.SetEntity(Holder->Name, nullptr);
        for (const auto& Text : Texts)
            for (const auto& Holder : Entities.Holders())
                if (Holder->Entity == Text.get())
                    Entities.SetEntity(Holder->Name, nullptr);
    }
};
