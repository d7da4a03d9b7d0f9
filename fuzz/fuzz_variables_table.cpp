// A table of the specimens' variables, read as CSV and as TSV and matched to
// five specimens. Beyond crashes and leaks it checks that what is accepted
// has a value for every specimen, levels in range and finite covariates.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "FuzzSupport.h"
#include "core/EvekException.h"
#include "core/TextReader.h"
#include "io/CsvTable.h"
#include "session/Variables.h"

using namespace vek;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Quiet();
    const std::string text(reinterpret_cast<const char*>(data), size);
    fuzz::HeapBound bound(size);
    TdataList specimens;
    for (const char* id : {"a", "b", "c", "d", "e"}) {
        auto s = std::make_unique<TSpecimen>(3, 2);
        s->setID(id);
        specimens.Add(std::move(s));
    }
    for (const char separator : {',', '\t'}) {
        try {
            TextReader f = TextReader::FromText(text);
            const SpecimenVariables v = VariablesFromTable(ReadCsvTable(f, separator), "table", specimens);
            for (const SpecimenVariables::Column& c : v.columns) {
                if (c.IsFactor()) {
                    VEK_FUZZ_CHECK(c.level.size() == 5, "a level for every specimen");
                    for (int l : c.level) VEK_FUZZ_CHECK(l >= 0 && l < static_cast<int>(c.levels.size()), "level");
                } else {
                    VEK_FUZZ_CHECK(c.value.size() == 5, "a value for every specimen");
                    for (double x : c.value) VEK_FUZZ_CHECK(std::isfinite(x), "finite covariate");
                }
            }
            VEK_FUZZ_CHECK(v.group < static_cast<int>(v.columns.size()), "group");
        } catch (const EvekException&) {
        }
    }
    return 0;
}
