#include <QCoreApplication>
#include <iostream>

#include "CliApp.h"

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName("vekwarp-cli");
    QCoreApplication::setApplicationVersion(VEK_VERSION);
    return vek::RunCli(QCoreApplication::arguments(), std::cout, std::cerr);
}
