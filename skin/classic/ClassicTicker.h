// The classic main window's title: a text that, when it is wider than its
// place, scrolls to the left with the program clock, the way classic skins
// show a long title, instead of being cut with "...".
#pragma once

#include "VodaText.h"

#include <cstdint>
#include <string>

class TEntityHolder;

// Text as shown Step steps into its scroll: turned left by Step characters
// (whole UTF-8 sequences), with a separator between its end and its start.
std::string ScrolledText(const std::string& Text, int64_t Step);

class TClassicTicker : public TVodaText {
public:
    explicit TClassicTicker(QWidget* Parent = nullptr);
    ~TClassicTicker() override;

    void LoadFromXML(const TXMLNode& Element) override;

    // One step per two clock ticks: five characters a second.
    static constexpr int TicksPerStep = 2;

protected:
    void Paint(QPainter& Canvas) override;

private:
    void TimerChanged(TEntityHolder* Sender);
    int64_t Step() const;

    TEntityHolder* FTimerHolder = nullptr;
    int64_t FShownStep = -1;
};
