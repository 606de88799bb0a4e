// Animations: the frames of an area shown in turn with the program clock,
// which ticks ten times a second.
#pragma once

#include "VodaCtl.h"

#include <cstdint>

// The frame shown at clock value Timer (read as a 32-bit number) for an
// area of Count frames; never negative, also when the clock has wrapped.
int AnimationFrame(int64_t Timer, int Count);

class TVodaAnimation : public TVodaControl {
public:
    explicit TVodaAnimation(QWidget* Parent = nullptr);
    ~TVodaAnimation() override;

    void LoadFromXML(const TXMLNode& Element) override;
    // The clock's observer.
    void TimerChanged(TEntityHolder* Sender);
    // The frame for the clock's current value; -1 without frames.
    int CurrentFrame() const;

    TImagePack* Sequence = nullptr;  // not owned

protected:
    void Paint(QPainter& Canvas) override;

private:
    TEntityHolder* FTimerHolder = nullptr;
    int FShownFrame = -1;
};
