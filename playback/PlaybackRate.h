// The speeds a film plays at. The setting "Video.SpeedPlayRate" keeps a step
// number, 13 being normal speed (what every settings file written so far
// holds); thirteen steps from 7 to 19 run from a quarter of the speed to four
// times it. Rates set from outside (the desktop's media controls) may lie
// between steps: they play as asked and are kept as the nearest step.
#pragma once

#include <span>
#include <string>

inline constexpr int NormalSpeedStep = 13;
inline constexpr int SlowestSpeedStep = 7;
inline constexpr int FastestSpeedStep = 19;
inline constexpr double SlowestRate = 0.25;
inline constexpr double FastestRate = 4.0;

// The rate of each step from SlowestSpeedStep to FastestSpeedStep.
std::span<const double> SpeedStepRates();
// The rate of a stored step; steps beyond the ends take the nearest end.
double RateOfSpeedStep(int Step);
// The step nearest to a rate (by ratio, so 0.3 is nearer 1/3 than 1/4).
int SpeedStepOfRate(double Rate);
// A rate the player can play: clamped to SlowestRate..FastestRate; 1 for
// anything that is not a positive finite number.
double PlayableRate(double Rate);
// "2x", "0.5x", "1.25x": the rate as the on-screen display says it.
std::string SpeedText(double Rate);
