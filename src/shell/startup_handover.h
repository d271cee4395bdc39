// The hand-over of a second start to the program already running. Windows
// found the first instance's frame by its class; on Linux two starts are two
// processes, so the first instance listens on a Unix-domain socket (in
// $XDG_RUNTIME_DIR, or the settings directory when that is unset; one
// socket per settings directory, so that each settings directory has its
// own instance) and a
// later start connects to it: the first brings its frame to the front and
// the later one ends. A socket left behind by a crashed instance answers
// no connection; the next start removes it and listens in its place.
#pragma once

#include <string>

#include "windows.h"

// Where the socket lives; empty when no usable path can be formed.
std::string HandOverSocketPath();
// True when a running instance took the hand-over (this start must end).
bool HandOverToRunningInstance();
// Starts listening for later starts. False when no socket could be made;
// the program then runs without hand-overs.
bool ListenForLaterStarts();
// Takes every waiting hand-over; each brings `frame` to the front. Returns
// how many were taken.
int AcceptHandOvers(HWND frame);
// Stops listening and removes the socket.
void StopListening();
// While a display can deliver input, a timer of the program looks for
// hand-overs twice a second (a headless run, which ends once idle, does
// not listen by timer).
void StartHandOverTimer();
