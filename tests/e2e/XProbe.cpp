// What the e2e tests cannot ask the usual X tools:
//   xprobe cursor                    prints "shown" or "hidden": whether the
//                                    pointer's current cursor image has any
//                                    visible pixel (XFixes)
//   xprobe drop WINDOW X Y FILE...   drops the files on WINDOW at the root
//                                    position X,Y as a file manager does
//                                    (XDND, text/uri-list); exits 0 when the
//                                    target accepted and finished the drop
// Exit status 2 for bad arguments or no display, 1 for a refused drop.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

namespace {

// Answers the cursor command. It returns 2 when the server lacks XFixes or gives no cursor image.
// Otherwise it prints the verdict and returns 0 whether the cursor is shown or hidden, so the
// caller must read the printed word.
int CursorShown(Display* X)
{
    int Event = 0, Error = 0;
    if (!XFixesQueryExtension(X, &Event, &Error)) {
        std::fprintf(stderr, "no XFixes\n");
        return 2;
    }
    XFixesCursorImage* Image = XFixesGetCursorImage(X);
    if (!Image) {
        std::fprintf(stderr, "no cursor image\n");
        return 2;
    }
    bool Visible = false;
    // The product is formed in size_t rather than int, so a large width times height is not taken
    // in int arithmetic.
    const size_t Count = size_t(Image->width) * Image->height;
    // Each pixel is ARGB in an unsigned long.
    for (size_t I = 0; I < Count && !Visible; ++I)
        Visible = (Image->pixels[I] >> 24) & 0xff;
    // The image is freed only after the scan, because the pixels live in it.
    XFree(Image);
    std::puts(Visible ? "shown" : "hidden");
    return 0;
}

std::string UriOf(const std::string& Path)
{
    static const char* const Hex = "0123456789ABCDEF";
    std::string Uri = "file://";
    for (unsigned char C : Path) {
        if (std::isalnum(C) || std::strchr("/-_.~", C))
            Uri += char(C);
        else {
            Uri += '%';
            Uri += Hex[C >> 4];
            Uri += Hex[C & 15];
        }
    }
    return Uri;
}

// Sends one XDND message: a 32-bit ClientMessage with five longs, delivered to Target with no
// event mask. The flush pushes it out at once, because the caller then polls and sleeps rather
// than blocking inside Xlib.
void SendClient(Display* X, Window Target, Atom Type, const long (&Data)[5])
{
    XEvent Event{};
    Event.xclient.type = ClientMessage;
    Event.xclient.display = X;
    Event.xclient.window = Target;
    Event.xclient.message_type = Type;
    Event.xclient.format = 32;
    for (int I = 0; I < 5; ++I)
        Event.xclient.data.l[I] = Data[I];
    XSendEvent(X, Target, False, NoEventMask, &Event);
    XFlush(X);
}

// Plays the source side of an XDND drag in one go: read the target's version, send Enter and one
// Position, wait for Status, send Drop, serve the uri-list selection when asked, and finish on
// XdndFinished. It returns 0 only when Finished reports the drop taken. It returns 1 on refusal,
// on a missing XdndAware, or after five seconds without Finished.
int Drop(Display* X, Window Target, int RootX, int RootY, const std::vector<std::string>& Files)
{
    const Atom Aware = XInternAtom(X, "XdndAware", False);
    const Atom Enter = XInternAtom(X, "XdndEnter", False);
    const Atom Position = XInternAtom(X, "XdndPosition", False);
    const Atom StatusAtom = XInternAtom(X, "XdndStatus", False);
    const Atom DropAtom = XInternAtom(X, "XdndDrop", False);
    const Atom Leave = XInternAtom(X, "XdndLeave", False);
    const Atom Finished = XInternAtom(X, "XdndFinished", False);
    const Atom Selection = XInternAtom(X, "XdndSelection", False);
    const Atom Copy = XInternAtom(X, "XdndActionCopy", False);
    const Atom UriList = XInternAtom(X, "text/uri-list", False);

    // The target must speak XDND; its version decides ours.
    Atom Type = None;
    int Format = 0;
    unsigned long Items = 0, After = 0;
    unsigned char* Data = nullptr;
    if (XGetWindowProperty(X, Target, Aware, 0, 1, False, XA_ATOM, &Type, &Format, &Items, &After, &Data) != Success
        || Items == 0) {
        std::fprintf(stderr, "window 0x%lx takes no drops\n", Target);
        return 1;
    }
    // The first atom of XdndAware holds the target's protocol version, and ours is capped at 5. A
    // target of version 3 gets 3; one claiming 7 gets 5.
    const long Version = std::min<long>(5, long(reinterpret_cast<Atom*>(Data)[0]));
    XFree(Data);

    // Each file becomes one URI line ended by CR LF, the line separator of text/uri-list.
    std::string List;
    for (const std::string& File : Files)
        List += UriOf(File) + "\r\n";

    // An unmapped 1x1 window stands for the drag source. It owns XdndSelection, so the target's
    // SelectionRequest comes back to this client, and its id travels in data.l[0] of every
    // message.
    const Window Source = XCreateSimpleWindow(X, DefaultRootWindow(X), 0, 0, 1, 1, 0, 0, 0);
    XSetSelectionOwner(X, Selection, Source, CurrentTime);
    // Enter carries the version in the top byte of l[1] and offers text/uri-list as the only type,
    // in l[2].
    SendClient(X, Target, Enter, {long(Source), Version << 24, long(UriList), 0, 0});
    // Position packs the root coordinates with X in the high 16 bits and Y in the low 16, so X 100
    // and Y 200 give 0x006400C8. Copy is the proposed action.
    SendClient(X, Target, Position, {long(Source), 0, (long(RootX) << 16) | (RootY & 0xffff), CurrentTime, long(Copy)});

    // Events are polled every 5 ms against a steady-clock deadline, so a silent target ends the
    // wait after five seconds instead of blocking in XNextEvent.
    const auto Deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    bool Accepted = false, Dropped = false;
    while (std::chrono::steady_clock::now() < Deadline) {
        if (!XPending(X)) {
            struct timespec Nap {0, 5'000'000};
            nanosleep(&Nap, nullptr);
            continue;
        }
        XEvent Event;
        XNextEvent(X, &Event);
        // Only the first Status is acted on. Once Dropped is set, later Status messages fall
        // through unhandled, so Drop goes out once.
        if (Event.type == ClientMessage && Event.xclient.message_type == StatusAtom && !Dropped) {
            // Bit 0 of l[1] is the target's accept flag.
            Accepted = Event.xclient.data.l[1] & 1;
            if (!Accepted) {
                SendClient(X, Target, Leave, {long(Source), 0, 0, 0, 0});
                std::fprintf(stderr, "the target refused the drop\n");
                return 1;
            }
            SendClient(X, Target, DropAtom, {long(Source), 0, CurrentTime, 0, 0});
            Dropped = true;
        } else if (Event.type == SelectionRequest) {
            // The target asks for the files.
            XSelectionRequestEvent& Request = Event.xselectionrequest;
            XEvent Reply{};
            Reply.xselection.type = SelectionNotify;
            Reply.xselection.requestor = Request.requestor;
            Reply.xselection.selection = Request.selection;
            Reply.xselection.target = Request.target;
            Reply.xselection.time = Request.time;
            Reply.xselection.property = None;
            if (Request.target == UriList) {
                // A requestor that names no property gets the data in a property named after the
                // target atom.
                const Atom Into = Request.property != None ? Request.property : Request.target;
                XChangeProperty(X, Request.requestor, Into, UriList, 8, PropModeReplace,
                                reinterpret_cast<const unsigned char*>(List.data()), int(List.size()));
                // Any other target leaves the property as None in the reply, which tells the
                // requestor the conversion failed.
                Reply.xselection.property = Into;
            }
            XSendEvent(X, Request.requestor, False, NoEventMask, &Reply);
            XFlush(X);
        } else if (Event.type == ClientMessage && Event.xclient.message_type == Finished) {
            // Version 5 says in bit 0 whether the drop was taken.
            const bool Taken = Version < 5 || (Event.xclient.data.l[1] & 1);
            return Taken ? 0 : 1;
        }
    }
    std::fprintf(stderr, "no answer from the target (accepted=%d dropped=%d)\n", Accepted, Dropped);
    return 1;
}

}  // namespace

// The display is opened before the arguments are checked, so a usage error also needs a display;
// Result starts at 2 for that case. The window id is parsed with base 0, so hex with 0x or decimal
// both work, and Argc >= 6 guarantees at least one file.
int main(int Argc, char** Argv)
{
    const std::string Command = Argc > 1 ? Argv[1] : "";
    Display* X = XOpenDisplay(nullptr);
    if (!X) {
        std::fprintf(stderr, "cannot open the display\n");
        return 2;
    }
    int Result = 2;
    if (Command == "cursor" && Argc == 2) {
        Result = CursorShown(X);
    } else if (Command == "drop" && Argc >= 6) {
        std::vector<std::string> Files(Argv + 5, Argv + Argc);
        Result = Drop(X, Window(std::strtoul(Argv[2], nullptr, 0)), std::atoi(Argv[3]), std::atoi(Argv[4]), Files);
    } else {
        std::fprintf(stderr, "usage: %s cursor | drop WINDOW X Y FILE...\n", Argv[0]);
    }
    XCloseDisplay(X);
    return Result;
}
