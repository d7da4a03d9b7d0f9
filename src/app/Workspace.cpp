#include "Workspace.h"

#include "core/EvekException.h"

namespace vek {

const TSpecimen& Workspace::Form(int k) const {
    if (k == 0) {
        if (!RefSpecimen) throw EvekException("No reference loaded");
        return *RefSpecimen;
    }
    if (!DataList || k < 1 || k > DataList->Count())
        throw EvekException("subscript out of bounds in\nDataList: " + std::to_string(k));
    return (*DataList)[k - 1];
}

void Workspace::InitForNewReference() {
    controls.SavereferenceMenu = false;
    ref.RefLindx.reset();
    RefSpecimen.reset();  // the consensus, when it was one, goes with it
    ConsensusIsReference = false;
    nRefLM = 0;
    links.DropLinks();
    AlignedList.reset();
    DataList.reset();
    ref.Release();
    data.WeightMx.reset();
    data.ProcDistMx.reset();
    data.AngleMx.reset();
    SplineLmxOf = 999;
}

void Workspace::ResetDataBtn() {
    DataList.reset();
    controls.Data_lab = "<-select file";
    controls.Data_lab2.clear();
    controls.PlotDataButton = false;
    controls.SplinesButton = false;
    controls.SavereferenceMenu = false;
}

void Workspace::ReleaseAtClose() {
    RefSpecimen.reset();
    ConsensusIsReference = false;
    DataList.reset();
    spline.SplineLindx.reset();
    AlignedList.reset();
    ref.Release();
    data.WeightMx.reset();
    data.ProcDistMx.reset();
    data.AngleMx.reset();
    links.DropLinks();
}

}  // namespace vek
