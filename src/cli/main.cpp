#include <QCoreApplication>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <cstring>
#include <iostream>
#include <memory>

#include "CliApp.h"
#include "CliOptions.h"
#include "CliUi.h"
#include "core/MemoryCheck.h"

namespace {

// Drawing needs fonts, hence a GUI application; a run without figures starts
// faster without one.
bool drawsFigures(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        if (std::strcmp(a, "--plot") == 0 || std::strcmp(a, "-plot") == 0 || std::strncmp(a, "--plot=", 7) == 0 ||
            std::strncmp(a, "-plot=", 6) == 0)
            return true;
    }
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    vek::KeepWithinAddressLimit();
    vek::InstallInterruptHandler();
    // Taken before the application object, which removes the options it
    // knows itself (such as --style) from the list it gives back; as bytes,
    // so that any file name reaches the file system as it was given.
    QStringList arguments;
    for (int i = 0; i < argc; ++i) arguments << vek::ArgumentFromBytes(argv[i]);
    std::unique_ptr<QCoreApplication> app;
    QTemporaryDir runtime;
    if (drawsFigures(argc, argv)) {
        // No display is needed: figures are drawn off screen.
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        // A private runtime folder where the session has none (batch jobs, containers).
        if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR") && runtime.isValid())
            qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
        app = std::make_unique<QGuiApplication>(argc, argv);
    } else {
        app = std::make_unique<QCoreApplication>(argc, argv);
    }
    QCoreApplication::setApplicationName("vekwarp-cli");
    QCoreApplication::setApplicationVersion(VEK_VERSION);
    return vek::RunCli(arguments, std::cout, std::cerr);
}
