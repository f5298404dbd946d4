#pragma once
// Waiting in a test the way the program waits: the event loop runs (objects deleted later
// go too) until a condition holds or the time is over.
#include <functional>

// Runs the event loop until `done` holds or `timeoutMs` passed; returns `done()`.
bool WaitUntil(const std::function<bool()>& done, int timeoutMs = 5000);
// Runs the event loop until what was posted to it before the call (queued calls, zero
// timers) has run: a marker posted now comes after them. False when it did not come.
bool RunPosted(int timeoutMs = 5000);
// For a behaviour that is itself a delay: runs the event loop until a timer of `ms` started
// now has fired, and with it every timer of at most `ms` started before.
void PassTimersOf(int ms);
// Runs the event loop for `ms`.
void Spin(int ms);
