#pragma once
// A request to stop the whole run, made by a signal handler (Ctrl-C,
// SIGTERM): it only stores the signal; long work and the file writers look
// at it and stop with CancelledException.
namespace vek {

// Async-signal-safe.
void RequestStop(int signal);
bool StopRequested();
// The signal of the request (SIGINT when none was named).
int StopSignal();
void ClearStopRequest();

}  // namespace vek
