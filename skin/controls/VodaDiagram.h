// Diagrams: the last 400 samples of a value, taken once a second, drawn as
// yellow columns with the newest at the right edge. Values are percentages.
#pragma once

#include "VodaCtl.h"

#include <array>
#include <cstdint>
#include <vector>

class TVodaDiagram : public TVodaControl {
public:
    static constexpr size_t HistoryLength = 400;

    explicit TVodaDiagram(QWidget* Parent = nullptr);
    ~TVodaDiagram() override;

    void LoadFromXML(const TXMLNode& Element) override;
    // The clock text's observer: takes a sample.
    void TimeChanged(TEntityHolder* Sender);
    // Shifts the history by one and puts Value in front.
    void AddSample(int64_t Value);

    // The column of every pixel x that shows a sample: rows Top..Bottom
    // (inclusive) of column x. Columns of zero height are left out.
    struct TColumn {
        int X, Top, Bottom;
    };
    std::vector<TColumn> Columns(int Width, int Height) const;

    std::string DiagramLink;
    std::array<int64_t, HistoryLength> History{};  // [0] is the newest

protected:
    void Paint(QPainter& Canvas) override;

private:
    TEntityHolder* FTimeHolder = nullptr;
};
