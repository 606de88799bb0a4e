// Test programs that need a real X server: without one they end with status
// 77, which the test runner counts as skipped.
#pragma once

#include <QGuiApplication>

#include <cstdio>
#include <cstdlib>

inline constexpr int SkippedStatus = 77;

// Before the application object: true (and why, on stderr) with no display.
inline bool NoDisplay()
{
    if (std::getenv("DISPLAY"))
        return false;
    std::fprintf(stderr, "no X display: skipped\n");
    return true;
}

// After it: true (and why) when the toolkit does not talk to an X server.
inline bool NotOnXServer()
{
    if (QGuiApplication::platformName() == "xcb")
        return false;
    std::fprintf(stderr, "platform %s is no X server: skipped\n", qPrintable(QGuiApplication::platformName()));
    return true;
}
