/*
 * Reads landmark files outside the interactive workflow. Both functions check the extension, open
 * the file, pick the landmark or the matrix reader, and turn an unusable result into an exception,
 * so a caller that gets a pointer back has at least one specimen.
 */
#include "DataFiles.h"

#include "core/EvekException.h"
#include "core/TextReader.h"
#include "core/TextUtil.h"
#include "io/LandmarkReader.h"
#include "io/MatrixReader.h"

namespace vek {

namespace {

std::string checkedExtension(const std::string& fileName) {
    const std::string ext = UpperExtension(fileName);
    if (ext != ".VEK" && ext != ".DXM") throw EvekException("Unknown file extension: " + ext);
    return ext;
}

[[noreturn]] void noSpecimens(const std::string& fileName) {
    throw EvekException("No specimens found in file\n" + fileName);
}

}  // namespace

std::unique_ptr<TdataList> ReadDataFile(const std::string& fileName) {
    // Checked before opening, so an unknown extension is reported even when the file does not
    // exist.
    const std::string ext = checkedExtension(fileName);
    TextReader f = TextReader::FromFile(fileName);
    std::unique_ptr<TdataList> list;
    bool ok = ext == ".VEK" ? ReadLandmarkFile(f, list) : ReadMatrixCoordinates(f, list);
    // A reader can succeed and still deliver nothing, hence the tests on the list as well as on
    // ok.
    if (!ok || !list || list->Count() == 0) {
        if (ext == ".VEK" && !ok) throw EvekException("Error reading file\n" + fileName + "\na count is missing");
        noSpecimens(fileName);
    }
    return list;
}

std::unique_ptr<TSpecimen> ReadReferenceFile(const std::string& fileName) {
    const std::string ext = checkedExtension(fileName);
    TextReader f = TextReader::FromFile(fileName);
    std::unique_ptr<TSpecimen> specimen;
    bool ok = ext == ".VEK" ? ReadLandmarkFile(f, specimen) : ReadMatrixCoordinates(f, specimen);
    if (!ok || !specimen) {
        // The missing-count message belongs to the landmark reader; a failed matrix read is
        // reported as holding no specimens.
        if (ext == ".VEK" && !ok) throw EvekException("Error reading file\n" + fileName + "\na count is missing");
        noSpecimens(fileName);
    }
    return specimen;
}

}  // namespace vek
