/*
 * Copies the changeable part of a workspace and puts it back when a command is cancelled. One
 * field list, forEachField, serves both directions: the constructor walks it with a deep copy,
 * RestoreInto with a move. RunRestoringOnCancel takes the snapshot before the command starts and
 * uses it when CancelledException arrives.
 */
#include "WorkspaceSnapshot.h"

#include <type_traits>

#include "core/Progress.h"

namespace vek {

namespace {

// Every field that commands change, listed once for both directions.
template <class W, class F>
void forEachField(W& a, Workspace& b, F&& f) {
    // The first argument is the source and the second the destination. A field that a command
    // changes but that is not listed here would keep its changed value after a cancel.
    f(a.nLM, b.nLM);
    f(a.nRefLM, b.nRefLM);
    f(a.nDataLM, b.nDataLM);
    f(a.nSpec, b.nSpec);
    f(a.SplineRefNo, b.SplineRefNo);
    f(a.TargetNo, b.TargetNo);
    f(a.SplineLmxOf, b.SplineLmxOf);
    f(a.RefSpecimen, b.RefSpecimen);
    f(a.ConsensusIsReference, b.ConsensusIsReference);
    f(a.DataList, b.DataList);
    f(a.AlignedList, b.AlignedList);
    f(a.SplineRefSpec, b.SplineRefSpec);
    f(a.SplineTargetSpec, b.SplineTargetSpec);
    f(a.ref.RefLmx, b.ref.RefLmx);
    f(a.ref.RefLindx, b.ref.RefLindx);
    f(a.ref.RefLinvMx, b.ref.RefLinvMx);
    f(a.ref.RefPrinWarps, b.ref.RefPrinWarps);
    f(a.ref.RefPrinValues, b.ref.RefPrinValues);
    f(a.spline.SplineLmx, b.spline.SplineLmx);
    f(a.spline.SplineLindx, b.spline.SplineLindx);
    f(a.spline.SplineLinvMx, b.spline.SplineLinvMx);
    f(a.spline.PrinWarps, b.spline.PrinWarps);
    f(a.spline.PrinValues, b.spline.PrinValues);
    f(a.spline.SplineEnergy, b.spline.SplineEnergy);
    f(a.data.ProcDistMx, b.data.ProcDistMx);
    f(a.data.AngleMx, b.data.AngleMx);
    f(a.data.WeightMx, b.data.WeightMx);
    f(a.data.ComparisonsReported, b.data.ComparisonsReported);
    f(a.data.WeightsReported, b.data.WeightsReported);
    f(a.links.LinksMx, b.links.LinksMx);
    f(a.links.nLinks, b.links.nLinks);
    f(a.links.LinksFn, b.links.LinksFn);
    f(a.links.SlidersMx, b.links.SlidersMx);
    f(a.links.nSliders, b.links.nSliders);
    f(a.links.SlidersFn, b.links.SlidersFn);
    f(a.links.SliderSet, b.links.SliderSet);
    f(a.links.SlideMethod, b.links.SlideMethod);
    f(a.links.SlideChecked, b.links.SlideChecked);
    f(a.links.SlideEnabled, b.links.SlideEnabled);
    f(a.links.SlidersFileChecked, b.links.SlidersFileChecked);
    f(a.RefFn, b.RefFn);
    f(a.DataFn, b.DataFn);
    f(a.SplineReady, b.SplineReady);
    f(a.PrinWarpsReady, b.PrinWarpsReady);
    f(a.PartialWarpsReady, b.PartialWarpsReady);
    f(a.PrinWarpsReported, b.PrinWarpsReported);
    f(a.controls, b.controls);
}

template <class T>
struct IsOwned : std::false_type {};
// Picks out the fields held by unique_ptr, which cannot be assigned from a const source and so
// need deepCopy.
template <class T>
struct IsOwned<std::unique_ptr<T>> : std::true_type {};

template <class T>
void deepCopy(const std::unique_ptr<T>& from, std::unique_ptr<T>& to) {
    // Clearing first means that a null source gives a null copy. Specimens and data lists are
    // copied through CopyTo, other types by their copy constructor.
    to.reset();
    if (!from) return;
    if constexpr (std::is_same_v<T, TSpecimen> || std::is_same_v<T, TdataList>)
        from->CopyTo(to);
    else
        to = std::make_unique<T>(*from);
}

}  // namespace

WorkspaceSnapshot::WorkspaceSnapshot(const Workspace& ws) {
    forEachField(ws, copy_, [](const auto& from, auto& to) {
        if constexpr (IsOwned<std::decay_t<decltype(to)>>::value)
            deepCopy(from, to);
        else
            to = from;
    });
}

void WorkspaceSnapshot::RestoreInto(Workspace& ws) {
    // Moving replaces the owned objects with the copies, so a pointer or reference to an earlier
    // specimen or matrix of ws is no longer valid after this call.
    forEachField(copy_, ws, [](auto& from, auto& to) { to = std::move(from); });
}

bool RunRestoringOnCancel(Workspace& ws, const std::function<void()>& command) {
    WorkspaceSnapshot before(ws);
    try {
        // Other exceptions pass through to the caller and leave in place whatever the command had
        // changed by then.
        command();
    } catch (const CancelledException&) {
        before.RestoreInto(ws);
        return false;
    }
    return true;
}

}  // namespace vek
