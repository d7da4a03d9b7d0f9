#include "CliApp.h"

#include <QCommandLineParser>

#include "SpecimenListing.h"
#include "app/DataFiles.h"
#include "core/EvekException.h"
#include "core/Format.h"
#include "core/Hooks.h"

namespace vek {

namespace {

struct UsageError {
    std::string message;
};

void setupParser(QCommandLineParser& parser) {
    parser.setApplicationDescription(
        "vekwarp-cli: thin-plate-spline morphometrics of 2-D landmark data, without windows.\n\n"
        "Example:\n"
        "  vekwarp-cli --data examples/fish.vek --list");
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addOption({"data", "Specimens (.vek or .dxm).", "FILE"});
    parser.addOption({"list", "List the specimens of --data: number, ID, landmarks, centroid size."});
    parser.addOption({"decimal-separator",
                      "Decimal separator for reading and writing numbers (default: the locale's).", "C"});
}

}  // namespace

int RunCli(const QStringList& arguments, std::ostream& out, std::ostream& err) {
    QCommandLineParser parser;
    setupParser(parser);
    if (!parser.parse(arguments)) {
        err << parser.errorText().toStdString() << "\nTry --help.\n";
        return 2;
    }
    if (parser.isSet("help")) {
        out << parser.helpText().toStdString();
        return 0;
    }
    if (parser.isSet("version")) {
        out << "vekwarp-cli " << VEK_VERSION << "\n";
        return 0;
    }
    if (!parser.positionalArguments().isEmpty()) {
        err << "Unexpected argument: " << parser.positionalArguments().first().toStdString() << "\nTry --help.\n";
        return 2;
    }

    SetDecimalSeparator(LocaleDecimalSeparator());
    if (parser.isSet("decimal-separator")) {
        const QString sep = parser.value("decimal-separator");
        if (sep.size() != 1 || sep[0].unicode() > 127) {
            err << "--decimal-separator takes one character, such as . or ,\n";
            return 2;
        }
        SetDecimalSeparator(sep[0].toLatin1());
    }
    if (parser.isSet("list") && !parser.isSet("data")) {
        err << "--list needs --data FILE\nTry --help.\n";
        return 2;
    }
    if (!parser.isSet("data")) {
        err << "Nothing to do: give --data FILE (see --help).\n";
        return 2;
    }

    SetNoticeHook([&err](const std::string& message) { err << message << "\n"; });
    try {
        const std::string dataFile = parser.value("data").toStdString();
        std::unique_ptr<TdataList> data = ReadDataFile(dataFile);
        if (parser.isSet("list")) ListSpecimens(dataFile, *data, [&out](const std::string& line) { out << line << "\n"; });
    } catch (const std::exception& e) {
        err << e.what() << "\n";
        return 1;
    }
    return 0;
}

}  // namespace vek
