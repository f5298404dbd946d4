#pragma once
// Waiting in a test the way the program waits: the event loop runs (objects deleted later
// go too) until a condition holds or the time is over.
#include <functional>

// Runs the event loop until `done` holds or `timeoutMs` passed; returns `done()`.
bool WaitUntil(const std::function<bool()>& done, int timeoutMs = 5000);
// Runs the event loop for `ms`.
void Spin(int ms);
