/*
 * Holds the workspace operations that touch several of its parts at once: finding a form by
 * number, clearing state before new input, moving the plot options to and from the settings, and
 * releasing everything at close. InitForNewReference drops the reference together with the data,
 * whereas ResetDataBtn drops the data list and returns its labels and buttons to the unloaded
 * state.
 */
#include "Workspace.h"

#include "Settings.h"

#include <exception>
#include "core/EvekException.h"

namespace vek {

const TSpecimen& Workspace::Form(int k) const {
    if (k == 0) {
        if (!RefSpecimen) throw EvekException("No reference loaded");
        return *RefSpecimen;
    }
    if (!DataList || k < 1 || k > DataList->Count())
        throw EvekException("subscript out of bounds in\nDataList: " + std::to_string(k));
    // Forms count from 1 and the list from 0, so form 1 is element 0; with 30 specimens, 31 has
    // already been refused above.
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

void Workspace::LoadPlotOptions(const TSettingsStore* store) {
    // The record type is taken from the pointer passed in, so the same lambda builds both TOptions
    // and TOptionsGrid records.
    auto load = [store](auto& record, const char* section) {
        using Record = typename std::decay_t<decltype(record)>::element_type;
        record = store ? std::make_unique<Record>(*store, section) : std::make_unique<Record>(section);
    };
    load(PlotSpecimensOp, "PlotSpecimensOp");
    load(PlotSplineOp, "PlotSplineOp");
    load(PlotPrinWarpsOp, "PlotPrinWarpsOp");
    load(PlotPartialWarpsOp, "PlotPartialWarpsOp");
}

void Workspace::SavePlotOptions(TSettingsStore& store) const {
    if (PlotSpecimensOp) PlotSpecimensOp->Save(store);
    for (const auto* grid : {PlotSplineOp.get(), PlotPrinWarpsOp.get(), PlotPartialWarpsOp.get()})
        if (grid) grid->Save(store);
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
    // A settings file that cannot be written must not keep the rest from
    // being released; its error follows.
    std::exception_ptr saveError;
    try {
        // Must run before the records are released: SavePlotOptions skips null records, so after
        // the resets it would write nothing.
        if (IniFile) SavePlotOptions(*IniFile);
    } catch (...) {
        saveError = std::current_exception();
    }
    PlotSpecimensOp.reset();
    PlotSplineOp.reset();
    PlotPrinWarpsOp.reset();
    PlotPartialWarpsOp.reset();
    links.DropLinks();
    if (saveError) std::rethrow_exception(saveError);
}

}  // namespace vek
