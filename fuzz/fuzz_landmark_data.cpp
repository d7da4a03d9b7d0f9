// ReadLandmarkFile in data and reference mode, with either decimal
// separator. Beyond crashes and leaks it checks what the loading workflow
// relies on (FormsReaderCheck.h): every specimen has the same landmark count
// (at least 3), and reference mode reads the same first specimen.
#include <cstddef>
#include <cstdint>
#include <string>

#include "FormsReaderCheck.h"
#include "io/LandmarkReader.h"

using namespace vek;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Quiet();
    const std::string text(reinterpret_cast<const char*>(data), size);
    fuzz::CheckFormsReader(
        text, [](TextReader& f, std::unique_ptr<TdataList>& list) { return ReadLandmarkFile(f, list, NoProgress()); },
        [](TextReader& f, std::unique_ptr<TSpecimen>& ref) { return ReadLandmarkFile(f, ref, NoProgress()); });
    return 0;
}
