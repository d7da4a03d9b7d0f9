// ReadSpecimenTable in data and reference mode, with either decimal separator: the
// checks of FormsReaderCheck.h on tables of specimens (MorphoJ).
#include <cstddef>
#include <cstdint>
#include <string>

#include "FormsReaderCheck.h"
#include "io/MorphoJTable.h"

using namespace vek;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Quiet();
    const std::string text(reinterpret_cast<const char*>(data), size);
    fuzz::CheckFormsReader(
        text, [](TextReader& f, std::unique_ptr<TdataList>& list) { return ReadSpecimenTable(f, list, NoProgress()); },
        [](TextReader& f, std::unique_ptr<TSpecimen>& ref) { return ReadSpecimenTable(f, ref, NoProgress()); });
    return 0;
}
