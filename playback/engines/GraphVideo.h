// What the two graph engines (files and DVD folders) share: a graph helper
// made from the engine's context, the program's video window, and handing
// the graph's picture to that window and taking it back.
#pragma once

#include "GraphHelper.h"
#include "Player.h"

#include <functional>
#include <memory>

class TEntityManager;
class TVideoWindow;

// A graph helper that alerts and reads settings as the engine does.
std::unique_ptr<TGraphHelper> MakeGraphHelper(const TPlayerContext& Context);

// The program's video window, or null while it has none.
TVideoWindow* FindVideoWindow(TEntityManager& Entities);

// The overlay draws into the window's native window; otherwise the window
// shows each frame the graph hands over.
void AttachGraphVideo(TGraphHelper& Graph, TVideoWindow* Window);

// On closing: the picture leaves the window (its logo shows again, when
// there was a picture) and the graph is released.
void CloseGraphVideo(TGraphHelper& Graph, bool HasVideo, TEntityManager& Entities);

// The window places the picture on a resize (Place), attaches it again to a
// new native window (Attach) and takes it back from one it loses; then it is
// laid out for the graph's video size.
void HookGraphVideo(TVideoWindow& Window, TGraphHelper& Graph, std::function<void()> Place,
                    std::function<void()> Attach);

// Undoes HookGraphVideo; the graph no longer draws into any window.
void UnhookGraphVideo(TGraphHelper& Graph, TEntityManager& Entities);
