#pragma once
// Connectivity probe: can a TCP connection to host:port be opened? Stands in
// for the operating system's reachability check of the web service.
#include <string>

// Keeps trying to connect to host:porta on a thread of its own while the
// caller waits espera_ms, then returns the answer of the last attempt that
// finished within the wait (false when none did). Blocks the caller for the
// whole wait, so a slow network cannot stretch or shorten it. Each call has
// its own state: an attempt still under way when the wait ends is abandoned
// and its answer never reaches this or any later call.
bool sonda_alcanca(const std::string& host, int porta, int espera_ms);

// Probe threads still running (for diagnostics and tests).
int sonda_threads_vivas();
