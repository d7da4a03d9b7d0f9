// The relative-warps command on a workspace: where its aligned specimens
// come from, its report and state, its refusals and Cancel, and the shape
// along a component with its spline.
#include <gtest/gtest.h>

#include <cmath>

#include "SessionTestSupport.h"
#include "analysis/Spline.h"
#include "core/EvekException.h"
#include "core/Format.h"
#include "session/RelativeWarpsCommand.h"

namespace vek {
namespace {

// VEK_EXAMPLES is a macro that the build has to define as the directory of the example data.
std::string example(const char* name) { return std::string(VEK_EXAMPLES) + "/" + name; }

// Cancels at the first progress point when asked to.
class CancellingUi : public test::RecordingSessionUi {
public:
    // The test sets the flag directly; progress values are ignored. The bar is a member of the UI,
    // so the pointer from Progress() stays valid as long as the UI does.
    struct Bar : ProgressCallback {
        bool cancel = false;
        void Update(int) override {}
        bool IsCancelRequested() const override { return cancel; }
    } bar;
    std::vector<std::string> messages;
    ProgressCallback* Progress() override { return &bar; }
    void SetMessage(const std::string& text) override { messages.push_back(text); }
};

// A session whose reference is computed from the data. The options are set before the data load
// because the alignment happens there, and report and messages are emptied afterwards so that
// tests see just what the relative-warps command writes.
struct Loaded {
    test::Session<CancellingUi> s;
    Loaded(bool useAligned, bool keepAligned) {
        s.options.computeReference = true;
        s.options.useAlignedData = useAligned;
        s.options.keepAlignedList = keepAligned;
        s.flow.Start();
        EXPECT_TRUE(s.flow.DataCommand(example("fish.vek")));
        s.ui.report.clear();
        s.ui.messages.clear();
    }
};

TEST(RelativeWarpsCommand, TheAlignedSpecimensGiveTheSameWarpsWhereverTheyComeFrom) {
    // In turn: the data themselves are replaced by aligned ones, the aligned list is kept beside
    // them, or neither is available.
    Loaded data(true, false), kept(false, true), neither(false, false);
    const auto a = RunRelativeWarps(data.s.state, data.s.options, 1.0, data.s.ui);
    const auto b = RunRelativeWarps(kept.s.state, kept.s.options, 1.0, kept.s.ui);
    // Without the GPA's list the data are fitted once more onto the consensus.
    const auto c = RunRelativeWarps(neither.s.state, neither.s.options, 1.0, neither.s.ui);
    ASSERT_EQ(a->components, 29);
    // The first two sources must agree to the last bit. The refitted third one is compared within
    // 1e-5, and by percentages alone.
    EXPECT_EQ(a->scores, b->scores);
    ASSERT_EQ(c->components, a->components);
    for (int j = 0; j < a->components; ++j) EXPECT_NEAR(c->percent[j], a->percent[j], 1e-5);
    // The workspace holds the very result that was returned, not an equal copy.
    EXPECT_EQ(data.s.state.data.RelWarps, a);
    // The report section and the message line, cleared at the end.
    const std::vector<std::string>& report = data.s.ui.report;
    // Also guards the index size() - 2 below, which would wrap around on a report that is too
    // short.
    ASSERT_GE(report.size(), 35u);
    EXPECT_NE(std::find(report.begin(), report.end(), "@HRelative warps (alpha = 1)"), report.end());
    EXPECT_EQ(report[report.size() - 2],
              Format("Uniform component: %.2f%% of the total shape variation", a->uniformPercent));
    ASSERT_EQ(data.s.ui.messages.size(), 2u);
    EXPECT_EQ(data.s.ui.messages[0], "Computing relative warps ...");
    EXPECT_EQ(data.s.ui.messages[1], " ");
}

TEST(RelativeWarpsCommand, RefusalsAndCancelLeaveTheStateAsItWas) {
    // Reference mode: no consensus to work about.
    test::Session<CancellingUi> ref;
    ref.flow.Start();
    ASSERT_TRUE(ref.flow.ReferenceCommand(example("fish-reference.vek")));
    ASSERT_TRUE(ref.flow.DataCommand(example("fish.vek")));
    ref.ui.report.clear();
    // Written out instead of EXPECT_THROW because the text of the error is checked as well.
    try {
        RunRelativeWarps(ref.state, ref.options, 0.0, ref.ui);
        ADD_FAILURE() << "no error";
    } catch (const EvekException& e) {
        EXPECT_NE(std::string(e.what()).find("consensus"), std::string::npos) << e.what();
    }
    EXPECT_FALSE(ref.state.data.RelWarps);
    EXPECT_TRUE(ref.ui.report.empty());

    Loaded l(false, true);
    // A successful run first, so there is a result and a report that the failing runs could
    // damage.
    const auto first = RunRelativeWarps(l.s.state, l.s.options, 0.0, l.s.ui);
    const std::size_t lines = l.s.ui.report.size();
    // An alpha that is not a number is refused. This comes before the cancel flag is set, so the
    // two refusals are tested separately.
    EXPECT_THROW(RunRelativeWarps(l.s.state, l.s.options, std::nan(""), l.s.ui), EvekException);
    l.s.ui.bar.cancel = true;
    EXPECT_THROW(RunRelativeWarps(l.s.state, l.s.options, 1.0, l.s.ui), CancelledException);
    // The earlier result must still be the same object, which shows that a cancelled run does not
    // replace it halfway.
    EXPECT_EQ(l.s.state.data.RelWarps, first);
    EXPECT_EQ(l.s.ui.report.size(), lines);
    // The message line is cleared on the way out of a cancelled run too.
    EXPECT_EQ(l.s.ui.messages.back(), " ");
}

TEST(RelativeWarpsCommand, TheShapeAlongAComponentIsTheSplinesTarget) {
    Loaded l(false, true);
    const auto rw = RunRelativeWarps(l.s.state, l.s.options, -1.0, l.s.ui);
    // Components count from 0 here, and the distance along them may be negative.
    for (const auto& [j, sd] : {std::pair{0, 2.0}, std::pair{3, -1.5}}) {
        const RelativeWarpShape shape = ShapeAlongRelativeWarp(*rw, j, sd);
        const auto expected = rw->ShapeAt(j, sd);
        for (int i = 1; i <= rw->landmarks; ++i) {
            const Tcoords c = shape.consensus->GetXY(i), t = shape.shape->GetXY(i), e = expected->GetXY(i);
            // Exact equality: the spline's target is the shape itself, while the mapped landmarks
            // below carry the rounding of the solution.
            EXPECT_EQ(t.x, e.x);
            EXPECT_EQ(t.y, e.y);
            const Tcoords mapped = EvalSpline(*shape.consensus, shape.coefs.get(), c);
            EXPECT_NEAR(mapped.x, t.x, 1e-9);
            EXPECT_NEAR(mapped.y, t.y, 1e-9);
        }
    }
    // The last valid index is components - 1, so the count itself is already out of range, as is
    // -1.
    EXPECT_THROW(ShapeAlongRelativeWarp(*rw, rw->components, 1.0), EvekException);
    EXPECT_THROW(ShapeAlongRelativeWarp(*rw, -1, 1.0), EvekException);
}

}  // namespace
}  // namespace vek
