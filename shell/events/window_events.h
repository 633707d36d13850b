// The shell's own events about its windows, emitted to the window (listeners with target Any,
// or Window or WebviewWindow with the window's label), and the close request that a page may
// hold back. Main thread.
#pragma once

#include <string>

#include "shell/core/command.h"
#include "shell/platform/platform.h"

namespace orvel {

class Shell;

// The event name and payload of a window change.
struct WindowEventMessage {
  std::string event;
  Json payload;
};
WindowEventMessage window_event_message(const platform::WindowEvent& event);

// Emits the change to the window's listeners; failures are ignored.
void emit_window_event(Shell& shell, platform::WindowId window, const platform::WindowEvent& e);

// The user asked to close the window: emits "orvel://close-requested", then destroys the window
// unless a page listens to it with the target Window or WebviewWindow and the window's label.
void request_close(Shell& shell, platform::WindowId window);

// The window is gone: emits "orvel://destroyed" to it, forgets it and its web views (running
// their page hooks), and drops the channel data parked for them.
void window_destroyed(Shell& shell, platform::WindowId window);

// The web view's document has ended (a new one was committed, or its web process ended): what
// the old page left goes with it. The channel data parked for it is dropped, its listeners no
// longer hold back a close request, its handles are released, the page hooks run (the menus
// drop its item channels), and the dialogs and context menus shown for it close, answering as
// dismissed.
void document_ended(Shell& shell, platform::WebViewId view);

// A window and a web view were created: "orvel://window-created" and "orvel://webview-created"
// with their labels, to every listener.
void emit_created(Shell& shell, const std::string& event, const std::string& label);

}  // namespace orvel
