#pragma once

namespace vek::ui {

// Registers the compiled-in style sheets and help pages. A static library's
// resources are not registered by themselves; every user calls this first.
void EnsureUiResources();

}  // namespace vek::ui
