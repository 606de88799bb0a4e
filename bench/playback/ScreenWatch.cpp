// Watches the X screen from outside the players, so every player in a
// benchmark is timed by what reaches the screen and in the same way:
//
//   bench_screen_watch bars   --since US [--pid PID] [--timeout MS]
//       milliseconds from US (wall clock in microseconds, as bash's
//       EPOCHREALTIME) until the colour bars show anywhere on the screen
//   bench_screen_watch window --since US --pid PID [--name TEXT] [--timeout MS]
//       milliseconds from US until PID has a viewable top-level window whose
//       name holds TEXT
//   bench_screen_watch moving [--timeout MS]
//       "X Y W H" of the screen area where a picture keeps moving
//   bench_screen_watch seek   --region X,Y,W,H [--timeout MS] -- COMMAND...
//       waits until the region holds still, runs COMMAND (the key that
//       seeks), and prints the milliseconds from its end until the picture
//       in the region changes
//
// Exit status: 0 found, 1 time-out, 2 bad use or no display, 3 the watched
// process ended, 4 the picture did not hold still before a seek.
// The screen is read with XGetImage of a few rows at a time, every 1-2 ms;
// watching for the bars on a 1280x800 screen costs the watcher and the X
// server together about a sixth of one core, the same for every player.
#include "ScreenPatterns.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using bench::TBox;
using bench::TRgb;
using Clock = std::chrono::steady_clock;

int64_t WallMicroseconds()
{
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

double MillisecondsSince(Clock::time_point Start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - Start).count();
}

void SleepMilliseconds(int Milliseconds)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(Milliseconds));
}

// A process that ended but was not yet reaped by its parent counts as ended.
bool ProcessAlive(pid_t Pid)
{
    if (Pid <= 0)
        return true;
    std::ifstream Stat("/proc/" + std::to_string(Pid) + "/stat");
    std::string Text;
    if (!std::getline(Stat, Text))
        return false;
    const size_t NameEnd = Text.rfind(") ");
    return NameEnd != std::string::npos && NameEnd + 2 < Text.size() && Text[NameEnd + 2] != 'Z'
        && Text[NameEnd + 2] != 'X';
}

// Windows come and go while the tree is walked; a vanished one is no error.
int IgnoreXError(Display*, XErrorEvent*)
{
    return 0;
}

struct TImageDeleter {
    void operator()(XImage* Image) const { XDestroyImage(Image); }
};
using TImage = std::unique_ptr<XImage, TImageDeleter>;

// The root window of the default screen, read back a few rows at a time.
class TScreen {
public:
    TScreen() : Dpy(XOpenDisplay(nullptr))
    {
        if (!Dpy)
            return;
        XSetErrorHandler(IgnoreXError);
        Root = DefaultRootWindow(Dpy.get());
        ScreenWidth = DisplayWidth(Dpy.get(), DefaultScreen(Dpy.get()));
        ScreenHeight = DisplayHeight(Dpy.get(), DefaultScreen(Dpy.get()));
    }
    bool Open() const { return Dpy != nullptr; }
    Display* Handle() const { return Dpy.get(); }
    Window RootId() const { return Root; }
    int Width() const { return ScreenWidth; }
    int Height() const { return ScreenHeight; }

    // Appends the pixels of row Y from X to X + Width - 1, every Step-th one.
    bool AppendRow(int X, int Y, int Width, int Step, std::vector<TRgb>& Out) const
    {
        TImage Image(XGetImage(Dpy.get(), Root, X, Y, unsigned(Width), 1, AllPlanes, ZPixmap));
        if (!Image)
            return false;
        const Channel Red(Image->red_mask), Green(Image->green_mask), Blue(Image->blue_mask);
        for (int I = 0; I < Width; I += Step) {
            const unsigned long Pixel = XGetPixel(Image.get(), I, 0);
            Out.push_back({Red.Of(Pixel), Green.Of(Pixel), Blue.Of(Pixel)});
        }
        return true;
    }

private:
    // One colour channel of a TrueColor pixel, scaled to 8 bits.
    struct Channel {
        explicit Channel(unsigned long Mask) : Mask(Mask)
        {
            while (Mask && !((Mask >> Shift) & 1))
                ++Shift;
            while ((Mask >> (Shift + Bits)) & 1)
                ++Bits;
        }
        uint8_t Of(unsigned long Pixel) const
        {
            if (Bits == 0)
                return 0;
            const unsigned long Value = (Pixel & Mask) >> Shift;
            return Bits >= 8 ? uint8_t(Value >> (Bits - 8)) : uint8_t(Value << (8 - Bits));
        }
        unsigned long Mask;
        int Shift = 0;
        int Bits = 0;
    };
    struct TDisplayCloser {
        void operator()(Display* D) const { XCloseDisplay(D); }
    };
    std::unique_ptr<Display, TDisplayCloser> Dpy;
    Window Root = 0;
    int ScreenWidth = 0;
    int ScreenHeight = 0;
};

struct TOptions {
    std::string Mode;
    int64_t Since = 0;
    pid_t Pid = 0;
    int TimeoutMs = 15000;
    std::string Name;
    TBox Region;
    std::vector<char*> Command;
};

std::optional<TOptions> ParseOptions(int Argc, char** Argv)
{
    if (Argc < 2)
        return std::nullopt;
    TOptions Options;
    Options.Mode = Argv[1];
    for (int I = 2; I < Argc; ++I) {
        const std::string Arg = Argv[I];
        if (Arg == "--") {
            Options.Command.assign(Argv + I + 1, Argv + Argc);
            break;
        }
        if (I + 1 >= Argc)
            return std::nullopt;
        const char* Value = Argv[++I];
        if (Arg == "--since")
            Options.Since = std::strtoll(Value, nullptr, 10);
        else if (Arg == "--pid")
            Options.Pid = pid_t(std::strtol(Value, nullptr, 10));
        else if (Arg == "--timeout")
            Options.TimeoutMs = int(std::strtol(Value, nullptr, 10));
        else if (Arg == "--name")
            Options.Name = Value;
        else if (Arg == "--region") {
            TBox& R = Options.Region;
            if (std::sscanf(Value, "%d,%d,%d,%d", &R.X, &R.Y, &R.Width, &R.Height) != 4)
                return std::nullopt;
        } else
            return std::nullopt;
    }
    return Options;
}

void PrintElapsedSince(int64_t Since)
{
    std::printf("%.1f\n", double(WallMicroseconds() - Since) / 1000.0);
}

// Every other pixel of rows 40 px apart across the whole screen: a 640x480
// film shown at half size still has its bars (the upper two thirds, each bar
// 45 px wide) crossed by three of them.
int WatchBars(const TScreen& Screen, const TOptions& Options)
{
    const auto Start = Clock::now();
    std::vector<TRgb> Row;
    while (MillisecondsSince(Start) < Options.TimeoutMs) {
        for (int Y = 20; Y < Screen.Height(); Y += 40) {
            Row.clear();
            if (Screen.AppendRow(0, Y, Screen.Width(), 2, Row) && bench::RowCrossesBars(Row, 4)) {
                PrintElapsedSince(Options.Since);
                return 0;
            }
        }
        if (!ProcessAlive(Options.Pid)) {
            std::fprintf(stderr, "the process ended before the colour bars showed\n");
            return 3;
        }
        SleepMilliseconds(2);
    }
    std::fprintf(stderr, "no colour bars on the screen after %d ms\n", Options.TimeoutMs);
    return 1;
}

std::optional<long> WindowPid(Display* Dpy, Window W)
{
    static const Atom PidAtom = XInternAtom(Dpy, "_NET_WM_PID", False);
    Atom Type = 0;
    int Format = 0;
    unsigned long Count = 0, After = 0;
    unsigned char* Data = nullptr;
    if (XGetWindowProperty(Dpy, W, PidAtom, 0, 1, False, XA_CARDINAL, &Type, &Format, &Count, &After,
                           &Data) != Success
        || !Data)
        return std::nullopt;
    std::optional<long> Pid;
    if (Format == 32 && Count == 1)
        Pid = *reinterpret_cast<long*>(Data);
    XFree(Data);
    return Pid;
}

bool WindowNameHolds(Display* Dpy, Window W, const std::string& Text)
{
    if (Text.empty())
        return true;
    char* Name = nullptr;
    bool Holds = false;
    if (XFetchName(Dpy, W, &Name) && Name) {
        Holds = std::strstr(Name, Text.c_str()) != nullptr;
        XFree(Name);
    }
    return Holds;
}

// A viewable window of the process, looked for among the top-level windows
// and, where a window manager reparents them, one level further down.
bool HasViewableWindow(Display* Dpy, Window Parent, const TOptions& Options, int Depth)
{
    Window RootReturn = 0, ParentReturn = 0, *Children = nullptr;
    unsigned int Count = 0;
    if (!XQueryTree(Dpy, Parent, &RootReturn, &ParentReturn, &Children, &Count))
        return false;
    bool Found = false;
    for (unsigned int I = 0; I < Count && !Found; ++I) {
        XWindowAttributes Attributes;
        if (!XGetWindowAttributes(Dpy, Children[I], &Attributes) || Attributes.map_state != IsViewable)
            continue;
        const std::optional<long> Pid = WindowPid(Dpy, Children[I]);
        if (Pid && *Pid == Options.Pid && WindowNameHolds(Dpy, Children[I], Options.Name))
            Found = true;
        else if (Depth > 0)
            Found = HasViewableWindow(Dpy, Children[I], Options, Depth - 1);
    }
    if (Children)
        XFree(Children);
    return Found;
}

int WatchWindow(const TScreen& Screen, const TOptions& Options)
{
    const auto Start = Clock::now();
    while (MillisecondsSince(Start) < Options.TimeoutMs) {
        if (HasViewableWindow(Screen.Handle(), Screen.RootId(), Options, 1)) {
            PrintElapsedSince(Options.Since);
            return 0;
        }
        if (!ProcessAlive(Options.Pid)) {
            std::fprintf(stderr, "the process ended without a window\n");
            return 3;
        }
        SleepMilliseconds(1);
    }
    std::fprintf(stderr, "no window \"%s\" of process %d after %d ms\n", Options.Name.c_str(),
                 int(Options.Pid), Options.TimeoutMs);
    return 1;
}

// Points every Step px in X and every RowStep px in Y inside Box.
bool SamplePoints(const TScreen& Screen, const TBox& Box, int Step, int RowStep, std::vector<TRgb>& Out)
{
    Out.clear();
    for (int Y = Box.Y; Y < Box.Y + Box.Height; Y += RowStep)
        if (!Screen.AppendRow(Box.X, Y, Box.Width, Step, Out))
            return false;
    return true;
}

// Samples a 16 px grid of the whole screen nine times, 250 ms apart: a film
// changes between every two samples, a clock beside it once a second.
int WatchMoving(const TScreen& Screen, const TOptions& Options)
{
    constexpr int Step = 16, Samples = 9;
    const auto Start = Clock::now();
    const TBox Whole{Step / 2, Step / 2, Screen.Width() - Step / 2, Screen.Height() - Step / 2};
    bench::TMotionGrid Grid;
    Grid.Left = Whole.X;
    Grid.Top = Whole.Y;
    Grid.Step = Step;
    Grid.Columns = (Whole.Width + Step - 1) / Step;
    Grid.Rows = (Whole.Height + Step - 1) / Step;
    std::vector<TRgb> Previous, Current;
    do {
        Grid.Intervals = 0;
        Grid.Changes.assign(size_t(Grid.Rows) * size_t(Grid.Columns), 0);
        if (!SamplePoints(Screen, Whole, Step, Step, Previous))
            return 2;
        for (int I = 1; I < Samples; ++I) {
            SleepMilliseconds(250);
            if (!SamplePoints(Screen, Whole, Step, Step, Current) || Current.size() != Grid.Changes.size())
                return 2;
            for (size_t P = 0; P < Current.size(); ++P)
                Grid.Changes[P] += bench::PixelsDiffer(Previous[P], Current[P], 24) ? 1 : 0;
            ++Grid.Intervals;
            Previous.swap(Current);
        }
        const TBox Box = bench::MovingBox(Grid, 12);
        if (!Box.Empty()) {
            std::printf("%d %d %d %d\n", Box.X, Box.Y, Box.Width, Box.Height);
            return 0;
        }
    } while (MillisecondsSince(Start) < Options.TimeoutMs);
    std::fprintf(stderr, "nothing moves on the screen after %d ms\n", Options.TimeoutMs);
    return 1;
}

// Runs the command to its end; false when it could not run or failed.
bool RunCommand(const std::vector<char*>& Command)
{
    std::vector<char*> Argv = Command;
    Argv.push_back(nullptr);
    const pid_t Child = fork();
    if (Child < 0)
        return false;
    if (Child == 0) {
        execvp(Argv[0], Argv.data());
        _exit(127);
    }
    int ExitStatus = 0;
    while (waitpid(Child, &ExitStatus, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(ExitStatus) && WEXITSTATUS(ExitStatus) == 0;
}

// The inner 80 % of the region, 8 px apart along 32 px rows: thousands of
// points, so one changed frame moves far more than the threshold.
int WatchSeek(const TScreen& Screen, const TOptions& Options)
{
    constexpr int Step = 8, RowStep = 32, Tolerance = 40;
    constexpr double StillShare = 0.01, ChangedShare = 0.10;
    const TBox& R = Options.Region;
    const TBox Inner{R.X + R.Width / 10, R.Y + R.Height / 10, R.Width * 8 / 10, R.Height * 8 / 10};
    if (Options.Command.empty() || Inner.Empty() || Inner.X < 0 || Inner.Y < 0
        || Inner.X + Inner.Width > Screen.Width() || Inner.Y + Inner.Height > Screen.Height()) {
        std::fprintf(stderr, "seek needs a region inside the screen and a command\n");
        return 2;
    }

    std::vector<TRgb> Before, After;
    const auto Settle = Clock::now();
    for (;;) {
        if (!SamplePoints(Screen, Inner, Step, RowStep, Before))
            return 2;
        SleepMilliseconds(150);
        if (!SamplePoints(Screen, Inner, Step, RowStep, After))
            return 2;
        if (bench::ChangedShare(Before, After, Tolerance) < StillShare)
            break;
        if (MillisecondsSince(Settle) > 3000) {
            std::fprintf(stderr, "the picture does not hold still: the player is not paused\n");
            return 4;
        }
    }

    if (!RunCommand(Options.Command)) {
        std::fprintf(stderr, "the key command failed: %s\n", Options.Command[0]);
        return 2;
    }
    const auto KeySent = Clock::now();
    while (MillisecondsSince(KeySent) < Options.TimeoutMs) {
        if (!SamplePoints(Screen, Inner, Step, RowStep, After))
            return 2;
        if (bench::ChangedShare(Before, After, Tolerance) >= ChangedShare) {
            std::printf("%.1f\n", MillisecondsSince(KeySent));
            return 0;
        }
        SleepMilliseconds(1);
    }
    std::fprintf(stderr, "the picture did not change within %d ms of the key\n", Options.TimeoutMs);
    return 1;
}

void PrintUse()
{
    std::fprintf(stderr,
                 "use: bench_screen_watch bars --since US [--pid PID] [--timeout MS]\n"
                 "     bench_screen_watch window --since US --pid PID [--name TEXT] [--timeout MS]\n"
                 "     bench_screen_watch moving [--timeout MS]\n"
                 "     bench_screen_watch seek --region X,Y,W,H [--timeout MS] -- COMMAND...\n");
}

}  // namespace

int main(int Argc, char** Argv)
{
    const std::optional<TOptions> Options = ParseOptions(Argc, Argv);
    if (!Options) {
        PrintUse();
        return 2;
    }
    const TScreen Screen;
    if (!Screen.Open()) {
        std::fprintf(stderr, "cannot open the X display\n");
        return 2;
    }
    if (Options->Mode == "bars")
        return WatchBars(Screen, *Options);
    if (Options->Mode == "window" && Options->Pid > 0)
        return WatchWindow(Screen, *Options);
    if (Options->Mode == "moving")
        return WatchMoving(Screen, *Options);
    if (Options->Mode == "seek")
        return WatchSeek(Screen, *Options);
    PrintUse();
    return 2;
}
