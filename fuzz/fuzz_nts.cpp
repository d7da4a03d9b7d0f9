// ReadNtsForms in data and reference mode, with either decimal separator: the
// checks of FormsReaderCheck.h on NTS files.
#include <cstddef>
#include <cstdint>
#include <string>

#include "FormsReaderCheck.h"
#include "io/NtsFormat.h"

using namespace vek;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Quiet();
    const std::string text(reinterpret_cast<const char*>(data), size);
    fuzz::CheckFormsReader(
        text, [](TextReader& f, std::unique_ptr<TdataList>& list) { return ReadNtsForms(f, list, NoProgress()); },
        [](TextReader& f, std::unique_ptr<TSpecimen>& ref) { return ReadNtsForms(f, ref, NoProgress()); });
    return 0;
}
