/*
 * Registers the program's Qt resources once per run.
 */
#include "UiResources.h"

#include <QtGlobal>

// Q_INIT_RESOURCE does not work inside a namespace.
static void initVekUiResources() { Q_INIT_RESOURCE(vek_ui); }

namespace vek::ui {

void EnsureUiResources() {
    static const bool done = (initVekUiResources(), true);
    (void)done;
}

}  // namespace vek::ui
