/*
 * Hands out the forms of a session and clears what a newly chosen file makes stale. A new
 * reference drops the data and the results along with the old one, whereas ResetDataBtn leaves the
 * reference in place.
 */
#include "SessionState.h"

#include "io/FileIdentity.h"

#include "core/EvekException.h"

namespace vek {

const char* StageName(Stage s) {
    switch (s) {
        case Stage::R0: return "R0";
        case Stage::R1: return "R1";
        case Stage::R2: return "R2";
        case Stage::C0: return "C0";
        case Stage::C1: return "C1";
    }
    return "";
}

// The temporary pointer ends here, so the reference is valid just as long as the state, or another
// owner, keeps the form.
const TSpecimen& SessionState::Form(int k) const { return *SharedForm(k); }

std::shared_ptr<const TSpecimen> SessionState::SharedForm(int k) const {
    if (k == 0) {
        if (!RefSpecimen) throw EvekException("No reference loaded");
        return RefSpecimen;
    }
    if (!DataList || k < 1 || k > DataList->Count())
        throw EvekException("subscript out of bounds in\nDataList: " + std::to_string(k));
    // Points at one specimen but shares ownership of the whole list, so the specimen outlives a
    // change of data. Forms count from 1, the list from 0: form 1 is element 0.
    return std::shared_ptr<const TSpecimen>(DataList, &(*DataList)[k - 1]);
}

void SessionState::InitForNewReference() {
    RefSpecimen.reset();  // the consensus, when it was one, goes with it
    ConsensusIsReference = false;
    nRefLM = 0;
    links.DropLinks();
    AlignedList.reset();
    DataList.reset();
    ref.Release();
    data.WeightMx.reset();
    data.RelWarps.reset();
    data.Statistics.reset();
    data.ProcDistMx.reset();
    data.AngleMx.reset();
    SplineLmxOf.reset();
}

void SessionState::ResetDataBtn() {
    DataList.reset();
    Variables.reset();
    data.Statistics.reset();
    status.dataFile = "<-select file";
    status.dataNote.clear();
}

std::optional<std::string> SavingOverLoadedFile(const SessionState& s, const std::string& fileName) {
    const std::pair<const std::string*, const char*> loaded[] = {
        {&s.RefFn, "reference"}, {&s.DataFn, "data"}, {&s.links.LinksFn, "links"}, {&s.links.SlidersFn, "sliders"}};
    for (const auto& [file, what] : loaded)
        if (SameFile(fileName, *file))
            return fileName + " is the " + what + " file loaded now; saving over it would lose it. Choose another name.";
    return std::nullopt;
}

}  // namespace vek
