#pragma once
// Named moments of a run, for tests that interrupt a run at a chosen one
// on any machine, fast or slow. With the environment variable
// VEK_TEST_STAGES set, each stage writes "vekwarp: stage NAME" to standard
// error as it is reached; when its value is NAME, the run also waits there
// until a stop signal (SIGINT, SIGTERM or SIGHUP) has come: caught, or held while
// signals are blocked. Without the variable a stage costs one test of a flag.
namespace vek {

void ReachStage(const char* name);

}  // namespace vek
