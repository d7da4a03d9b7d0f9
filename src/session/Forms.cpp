/*
 * Maps one run of numbers onto the reference, the specimens and the group means, and gives each
 * number its form, its caption and its choice text. GroupMeanForms decides whether there are means
 * at all, and the other functions build on it, so they agree on which numbers exist.
 */
#include "Forms.h"

#include "StatisticsCommand.h"
#include "core/EvekException.h"
#include "core/Format.h"
#include "core/TextUtil.h"

namespace vek {

std::vector<std::string> GroupMeanForms(const SessionState& s) {
    if (!s.ConsensusIsReference || !s.RefSpecimen || !s.DataList || !s.Variables) return {};
    const SpecimenVariables::Column* g = s.Variables->Group();
    // The factor must have one level for each specimen of the present data; otherwise there are no
    // group means.
    if (!g || static_cast<int>(g->level.size()) != s.DataList->Count()) return {};
    return g->levels;
}

int LastForm(const SessionState& s) {
    const int specimens = s.DataList ? s.DataList->Count() : 0;
    return specimens + static_cast<int>(GroupMeanForms(s).size());
}

std::shared_ptr<const TSpecimen> FormOf(const SessionState& s, const AnalysisOptions& options, int k) {
    const int specimens = s.DataList ? s.DataList->Count() : 0;
    if (k <= specimens) return s.SharedForm(k);
    const std::vector<std::string> groups = GroupMeanForms(s);
    // Checked before the means are asked for, as the index below needs a number in range.
    if (k > specimens + static_cast<int>(groups.size()))
        throw EvekException(Format("Forms are numbered 0 (the reference) to %d", LastForm(s)));
    // With 30 specimens and groups A and B, form 32 has index 32 - 30 - 1 = 1, the mean of B. This
    // relies on GroupMeansOf keeping the order of the levels.
    return GroupMeansOf(s, options)[static_cast<std::size_t>(k - specimens - 1)];
}

// A number past the last group mean gives the bare number instead of raising as FormOf does.
std::string FormName(const SessionState& s, int k) {
    const int specimens = s.DataList ? s.DataList->Count() : 0;
    if (k > specimens) {
        const std::vector<std::string> groups = GroupMeanForms(s);
        if (k - specimens <= static_cast<int>(groups.size()))
            return "the mean of " + groups[static_cast<std::size_t>(k - specimens - 1)];
        return std::to_string(k);
    }
    const std::string id(Trim(s.Form(k).ID()));
    // In consensus mode the reference's own ID is not shown.
    if (k == 0) return s.ConsensusIsReference ? "0 (the consensus)" : id.empty() ? "0 (the reference)" : "0 (" + id + ")";
    return id.empty() ? std::to_string(k) : Format("%d (%s)", k, id);
}

std::string GroupMeanChoice(const std::string& group) { return "mean:" + group; }

// With 30 specimens and groups A and B, 30 gives "30" and 31 gives "mean:A".
std::string FormChoice(const SessionState& s, int k) {
    const int specimens = s.DataList ? s.DataList->Count() : 0;
    const std::vector<std::string> groups = k > specimens ? GroupMeanForms(s) : std::vector<std::string>();
    if (k > specimens && k - specimens <= static_cast<int>(groups.size()))
        return GroupMeanChoice(groups[static_cast<std::size_t>(k - specimens - 1)]);
    return std::to_string(k);
}

}  // namespace vek
