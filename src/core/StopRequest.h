#pragma once
// A request to stop the whole run, made by a signal handler (Ctrl-C,
// SIGTERM, SIGHUP): it only stores the signal; long work and the file
// writers look at it and stop with CancelledException. A read that waits
// for a pipe or a FIFO waits on StopRequestFd() too, so that the request
// ends it whichever thread took the signal.
namespace vek {

// Async-signal-safe.
void RequestStop(int signal);
bool StopRequested();
// The signal of the request (SIGINT when none was named).
int StopSignal();
void ClearStopRequest();

// A descriptor that becomes readable once a stop is requested (the read end
// of a pipe the request writes to); -1 when no pipe could be made.
int StopRequestFd();

}  // namespace vek
