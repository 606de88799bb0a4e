#include "PlaybackRate.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <charconv>

namespace {

// Pairs around 1 are reciprocals, so "faster" then "slower" comes back.
constexpr std::array<double, FastestSpeedStep - SlowestSpeedStep + 1> Rates = {
    0.25, 1.0 / 3, 0.5, 2.0 / 3, 0.8, 0.9, 1.0, 10.0 / 9, 1.25, 1.5, 2.0, 3.0, 4.0};

}  // namespace

std::span<const double> SpeedStepRates()
{
    return Rates;
}

double RateOfSpeedStep(int Step)
{
    Step = std::clamp(Step, SlowestSpeedStep, FastestSpeedStep);
    return Rates[static_cast<size_t>(Step - SlowestSpeedStep)];
}

int SpeedStepOfRate(double Rate)
{
    Rate = PlayableRate(Rate);
    int Best = NormalSpeedStep;
    double BestDistance = INFINITY;
    for (size_t I = 0; I < Rates.size(); ++I) {
        const double Distance = std::fabs(std::log(Rate / Rates[I]));
        if (Distance < BestDistance - 1e-9) {
            BestDistance = Distance;
            Best = SlowestSpeedStep + static_cast<int>(I);
        }
    }
    return Best;
}

double PlayableRate(double Rate)
{
    if (!std::isfinite(Rate) || Rate <= 0)
        return 1.0;
    return std::clamp(Rate, SlowestRate, FastestRate);
}

std::string SpeedText(double Rate)
{
    // Two decimals at most, without trailing zeros: 0.25x, 0.33x, 1.1x, 2x.
    // Not printf: it follows the process's locale, where the decimal mark
    // may be a comma.
    char Buffer[32];
    const auto Result = std::to_chars(Buffer, Buffer + sizeof Buffer, PlayableRate(Rate), std::chars_format::fixed, 2);
    std::string Text(Buffer, Result.ptr);
    while (!Text.empty() && Text.back() == '0')
        Text.pop_back();
    if (!Text.empty() && Text.back() == '.')
        Text.pop_back();
    return Text + "x";
}
