#include "FullScreenWindow.h"

#include "MultiLog.h"

#include <QGuiApplication>
#include <QWidget>

#ifdef VALMORA_VIDEO_XCB
#include <QtGui/qguiapplication_platform.h>
#include <xcb/xcb.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>
#endif

#ifdef VALMORA_VIDEO_XCB
namespace {

// A window manager lets a withdrawn window go within milliseconds; one that
// hangs must not hang the player.
constexpr auto ReleaseTimeout = std::chrono::milliseconds(500);
constexpr auto ReleasePoll = std::chrono::milliseconds(2);

struct TFreeReply {
    void operator()(void* Reply) const { std::free(Reply); }
};
template <class T>
using TReply = std::unique_ptr<T, TFreeReply>;

xcb_connection_t* Connection()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return nullptr;
    auto* X11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return X11 ? X11->connection() : nullptr;
}

xcb_atom_t Atom(xcb_connection_t* C, const char* Name)
{
    TReply<xcb_intern_atom_reply_t> Reply(
        xcb_intern_atom_reply(C, xcb_intern_atom(C, 0, static_cast<uint16_t>(std::strlen(Name)), Name), nullptr));
    return Reply ? Reply->atom : XCB_ATOM_NONE;
}

// The root and the parent of W; false when W is gone.
bool TreeOf(xcb_connection_t* C, xcb_window_t W, xcb_window_t& Root, xcb_window_t& Parent)
{
    TReply<xcb_query_tree_reply_t> Tree(xcb_query_tree_reply(C, xcb_query_tree(C, W), nullptr));
    if (!Tree)
        return false;
    Root = Tree->root;
    Parent = Tree->parent;
    return true;
}

// Only one client may redirect the root's children: the window manager.
bool WindowManagerRuns(xcb_connection_t* C, xcb_window_t Root)
{
    TReply<xcb_get_window_attributes_reply_t> Attributes(
        xcb_get_window_attributes_reply(C, xcb_get_window_attributes(C, Root), nullptr));
    return Attributes && (Attributes->all_event_masks & XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT);
}

// True once the window manager has let W go: W is a child of the root again
// and no longer marked as a normal or iconic window.
bool Released(xcb_connection_t* C, xcb_window_t W, xcb_atom_t WmState)
{
    xcb_window_t Root = 0, Parent = 0;
    if (!TreeOf(C, W, Root, Parent))
        return true;
    if (Parent != Root)
        return false;
    if (WmState == XCB_ATOM_NONE)
        return true;
    TReply<xcb_get_property_reply_t> State(
        xcb_get_property_reply(C, xcb_get_property(C, 0, W, WmState, WmState, 0, 1), nullptr));
    if (!State || State->type == XCB_ATOM_NONE || xcb_get_property_value_length(State.get()) < 4)
        return true;
    uint32_t Value = 0;
    std::memcpy(&Value, xcb_get_property_value(State.get()), sizeof Value);
    return Value == 0;  // WithdrawnState
}

void WaitUntilReleased(xcb_connection_t* C, xcb_window_t W)
{
    const xcb_atom_t WmState = Atom(C, "WM_STATE");
    const auto Deadline = std::chrono::steady_clock::now() + ReleaseTimeout;
    while (!Released(C, W, WmState)) {
        if (std::chrono::steady_clock::now() >= Deadline) {
            LogWrite("TVideoWindow:the window manager did not let the window go in time");
            return;
        }
        std::this_thread::sleep_for(ReleasePoll);
    }
}

// Withdraws W as the conventions ask: unmapped, and the window manager told
// with a synthetic unmap on the root.
void Withdraw(xcb_connection_t* C, xcb_window_t W, xcb_window_t Root)
{
    xcb_unmap_window(C, W);
    xcb_unmap_notify_event_t Event{};
    Event.response_type = XCB_UNMAP_NOTIFY;
    Event.event = Root;
    Event.window = W;
    Event.from_configure = 0;
    // The event structure is 20 bytes; xcb_send_event sends 32.
    char Bytes[32] = {};
    std::memcpy(Bytes, &Event, sizeof Event);
    xcb_send_event(C, 0, Root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY, Bytes);
    xcb_flush(C);
}

// The stay-on-top wish in the window's state, read by the window manager
// when it takes the window on.
void WriteStayOnTop(xcb_connection_t* C, xcb_window_t W, bool OnTop)
{
    const xcb_atom_t NetState = Atom(C, "_NET_WM_STATE");
    const xcb_atom_t Above = Atom(C, "_NET_WM_STATE_ABOVE");
    if (NetState == XCB_ATOM_NONE || Above == XCB_ATOM_NONE)
        return;
    if (OnTop)
        xcb_change_property(C, XCB_PROP_MODE_REPLACE, W, NetState, XCB_ATOM_ATOM, 32, 1, &Above);
    else
        xcb_delete_property(C, W, NetState);
}

void SwitchManagement(QWidget* Window, bool Bypass, const std::function<void()>& Reshape)
{
    xcb_connection_t* C = Connection();
    const WId Id = Window ? Window->internalWinId() : 0;
    TReply<xcb_get_window_attributes_reply_t> Attributes;
    xcb_window_t Root = 0, Parent = 0;
    if (C && Id) {
        Attributes.reset(xcb_get_window_attributes_reply(C, xcb_get_window_attributes(C, xcb_window_t(Id)), nullptr));
        if (Attributes && !TreeOf(C, xcb_window_t(Id), Root, Parent))
            Attributes.reset();
    }
    if (!Attributes) {
        if (Reshape)
            Reshape();
        return;
    }
    const xcb_window_t W = static_cast<xcb_window_t>(Id);
    const bool Mapped = Attributes->map_state != XCB_MAP_STATE_UNMAPPED;
    const bool WasBypassing = Attributes->override_redirect != 0;
    const bool Manager = WindowManagerRuns(C, Root);
    if (Mapped) {
        if (WasBypassing) {
            xcb_unmap_window(C, W);
            xcb_flush(C);
        } else {
            Withdraw(C, W, Root);
            if (Manager)
                WaitUntilReleased(C, W);
        }
    }
    // Reshaped while nobody manages the window: its configure requests go
    // straight to the server, and the window manager meets the window only
    // at its final geometry.
    const uint32_t On = 1, Off = 0;
    xcb_change_window_attributes(C, W, XCB_CW_OVERRIDE_REDIRECT, &On);
    if (Reshape)
        Reshape();
    if (!Bypass) {
        xcb_change_window_attributes(C, W, XCB_CW_OVERRIDE_REDIRECT, &Off);
        WriteStayOnTop(C, W, Window->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    }
    if (Mapped) {
        xcb_map_window(C, W);
        if (Bypass) {
            const uint32_t Top = XCB_STACK_MODE_ABOVE;
            xcb_configure_window(C, W, XCB_CONFIG_WINDOW_STACK_MODE, &Top);
        }
        // A window manager gives a window it takes on the keyboard itself;
        // anything else gets it from us.
        if (Bypass || !Manager)
            xcb_set_input_focus(C, XCB_INPUT_FOCUS_PARENT, W, XCB_CURRENT_TIME);
    }
    xcb_flush(C);
    LogWrite(std::string("TVideoWindow:") + (Bypass ? "taken from" : "given back to") + " the window manager"
             + (Manager ? "" : " (none runs)"));
}

}  // namespace

void TakeFromWindowManager(QWidget* Window, const std::function<void()>& Reshape)
{
    SwitchManagement(Window, true, Reshape);
}

void GiveToWindowManager(QWidget* Window, const std::function<void()>& Reshape)
{
    SwitchManagement(Window, false, Reshape);
}

bool BypassesWindowManager(QWidget* Window)
{
    xcb_connection_t* C = Connection();
    const WId Id = Window ? Window->internalWinId() : 0;
    if (!C || !Id)
        return false;
    TReply<xcb_get_window_attributes_reply_t> Attributes(
        xcb_get_window_attributes_reply(C, xcb_get_window_attributes(C, xcb_window_t(Id)), nullptr));
    return Attributes && Attributes->override_redirect;
}

bool StackBelow(QWidget* Window, QWidget* Other)
{
    xcb_connection_t* C = Connection();
    const WId Id = Window ? Window->internalWinId() : 0;
    const WId OtherId = Other ? Other->internalWinId() : 0;
    if (!C || !Id || !OtherId)
        return true;
    xcb_window_t Root = 0, Parent = 0;
    if (!TreeOf(C, xcb_window_t(OtherId), Root, Parent))
        return true;
    // Without a window manager a newly shown window is on top already.
    if (!WindowManagerRuns(C, Root))
        return true;
    // The frame the window manager put Other in: its ancestor on the root.
    xcb_window_t Frame = xcb_window_t(OtherId);
    for (int Depth = 0; Parent != Root && Depth < 16; ++Depth) {
        Frame = Parent;
        if (!TreeOf(C, Frame, Root, Parent))
            return true;
    }
    if (Frame == xcb_window_t(OtherId))
        return false;  // not framed yet
    const uint32_t Values[] = {Frame, XCB_STACK_MODE_BELOW};
    xcb_configure_window(C, xcb_window_t(Id), XCB_CONFIG_WINDOW_SIBLING | XCB_CONFIG_WINDOW_STACK_MODE, Values);
    xcb_flush(C);
    return true;
}

void StackOnTop(QWidget* Window)
{
    xcb_connection_t* C = Connection();
    const WId Id = Window ? Window->internalWinId() : 0;
    if (!C || !Id)
        return;
    const uint32_t Top = XCB_STACK_MODE_ABOVE;
    xcb_configure_window(C, xcb_window_t(Id), XCB_CONFIG_WINDOW_STACK_MODE, &Top);
    xcb_set_input_focus(C, XCB_INPUT_FOCUS_PARENT, xcb_window_t(Id), XCB_CURRENT_TIME);
    xcb_flush(C);
}

#else

bool StackBelow(QWidget*, QWidget*) { return true; }

void StackOnTop(QWidget*) {}

void TakeFromWindowManager(QWidget*, const std::function<void()>& Reshape)
{
    if (Reshape)
        Reshape();
}

void GiveToWindowManager(QWidget*, const std::function<void()>& Reshape)
{
    if (Reshape)
        Reshape();
}

bool BypassesWindowManager(QWidget*) { return false; }

#endif
