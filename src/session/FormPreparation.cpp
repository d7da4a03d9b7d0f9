/*
 * Turns a list of specimens as read into one the analyses accept, in a fixed order: negative
 * coordinates are marked missing, curves are made landmarks, and only then are missing landmarks
 * looked for and estimated or refused. Each step works on the list the one before left. New lists
 * replace the caller's, and the rest of each step's result is returned.
 */
#include "FormPreparation.h"

#include <cmath>
#include <map>

#include "core/EvekException.h"
#include "core/Format.h"
#include "core/TextUtil.h"

namespace vek {

namespace {

// One negative coordinate makes the whole landmark missing: (-1, 35) becomes (NaN, NaN). Forms
// that are not two-dimensional are left as read.
void negativeAsMissing(TdataList& list) {
    const double nan = std::nan("");
    for (int k = 0; k < list.Count(); ++k) {
        TSpecimen& s = list[k];
        if (s.nDims() != 2) continue;
        bool changed = false;
        for (int i = 1; i <= s.nLM(); ++i) {
            const Tcoords p = s.GetXY(i);
            if (p.x < 0.0 || p.y < 0.0) {
                s.PutXY(i, {nan, nan});
                changed = true;
            }
        }
        // Values derived from the coordinates are worked out again only for specimens that lost a
        // landmark.
        if (changed) {
            s.Centroids();
            s.MinMax();
        }
    }
}

[[noreturn]] void refuseMissing(const TdataList& list, const std::vector<MissingLandmark>& missing,
                                const std::string& fileName) {
    // The map puts a specimen's landmarks on one line and the specimens in ascending order.
    std::map<int, std::vector<int>> bySpecimen;
    for (const MissingLandmark& m : missing) bySpecimen[m.specimen].push_back(m.landmark);
    std::string text = Format("Missing landmarks in %s: the analyses need every landmark of every specimen", fileName);
    int shown = 0;
    for (const auto& [k, landmarks] : bySpecimen) {
        // With 23 specimens concerned, 20 are listed and the line "... and 3 more specimens" ends
        // the list.
        if (++shown > 20) {
            text += Format("\n... and %d more specimens", static_cast<int>(bySpecimen.size()) - 20);
            break;
        }
        // Specimens are numbered from 1 in the message and from 0 in the list.
        const std::string id(Trim(list[k - 1].ID()));
        text += id.empty() ? Format("\nspecimen %d: landmark", k) : Format("\nspecimen %d (ID=%s): landmark", k, id);
        if (landmarks.size() > 1) text += "s";
        for (std::size_t j = 0; j < landmarks.size(); ++j) text += (j ? ", " : " ") + std::to_string(landmarks[j]);
    }
    text += "\nAsk for them to be estimated (from the mean of the complete specimens) to go on.";
    throw EvekException(text);
}

}  // namespace

PreparedForms PrepareForms(std::unique_ptr<TdataList>& list, const AnalysisOptions& options,
                           const std::string& fileName, ProgressSpan progress) {
    PreparedForms prepared;
    if (!list || list->Count() == 0) return prepared;
    if (options.negativeMissing) negativeAsMissing(*list);
    if (options.curvesAsSemilandmarks) {
        SemilandmarkForms curves = WithContext([&] { return "making the curves of " + fileName + " semilandmarks"; },
                                               [&] { return CurvesToSemilandmarks(*list, options.resampleCurves); });
        // The wireframe must be copied before the next line, which destroys the old list.
        curves.forms->setWireframe(list->Wireframe());
        list = std::move(curves.forms);
        prepared.curves = std::move(curves);
    }
    const std::vector<MissingLandmark> missing = FindMissingLandmarks(*list);
    if (missing.empty()) return prepared;
    // Does not return. The list keeps the changes made above when this raises.
    if (!options.estimateMissing) refuseMissing(*list, missing, fileName);
    MissingEstimate estimate = WithContext([&] { return "in " + fileName; },
                                           [&] { return EstimateMissingLandmarks(*list, progress); });
    // The completed list goes to the caller first, so the estimate returned no longer holds it.
    list = std::move(estimate.completed);
    prepared.missing = std::move(estimate);
    return prepared;
}

}  // namespace vek
