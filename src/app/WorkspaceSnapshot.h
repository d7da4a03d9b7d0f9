#pragma once
// A copy of everything a command may change in the workspace, so that a
// cancelled command leaves nothing half-built: the workspace returns to the
// state it had before the command began.
#include <functional>

#include "Workspace.h"

namespace vek {

class WorkspaceSnapshot {
public:
    explicit WorkspaceSnapshot(const Workspace& ws);
    // Puts the copied state back into ws (the services, report sink and
    // settings store, stay as they are); the snapshot is used up.
    void RestoreInto(Workspace& ws);

private:
    Workspace copy_;
};

// Runs command; when it is cancelled (CancelledException), the workspace is
// put back as it was and the answer is false.
bool RunRestoringOnCancel(Workspace& ws, const std::function<void()>& command);

}  // namespace vek
