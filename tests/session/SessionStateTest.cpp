#include <gtest/gtest.h>

#include <memory>

#include "core/EvekException.h"
#include "session/SessionState.h"

namespace {

TEST(SessionState, ResetsWorkOnAnEmptyStateAndKeepTheSliders) {
    vek::SessionState s;
    s.InitForNewReference();
    s.ResetDataBtn();
    EXPECT_FALSE(s.RefSpecimen || s.DataList || s.ref.RefLmx);
    EXPECT_FALSE(s.SplineLmxOf.has_value());

    s.RefSpecimen = std::make_shared<vek::TSpecimen>(3, 2);
    s.ConsensusIsReference = true;
    s.DataList = std::make_shared<vek::TdataList>();
    s.links.LinksMx = std::make_shared<vek::Tmatrix>("Links matrix", vek::Tkind::Rectangular, 1, 2);
    s.links.nLinks = 1;
    s.links.SlidersMx = std::make_shared<vek::Tmatrix>("Sliders matrix", vek::Tkind::Rectangular, 1, 3);
    s.links.nSliders = 1;
    s.nRefLM = 3;
    s.SplineLmxOf = 0;
    s.InitForNewReference();
    EXPECT_EQ(s.Consensus(), nullptr);
    EXPECT_FALSE(s.RefSpecimen || s.DataList);
    EXPECT_EQ(s.nRefLM, 0);
    EXPECT_EQ(s.links.nLinks, 0);
    EXPECT_FALSE(s.links.LinksMx);
    EXPECT_EQ(s.links.nSliders, 1);  // a new reference keeps the sliders
    EXPECT_TRUE(s.links.SlidersMx);
    EXPECT_FALSE(s.SplineLmxOf.has_value());
}

// A command works on a copy: whatever it replaces, the state it was copied
// from keeps its own parts, and a form handed out stays valid after the
// state has let its list go.
TEST(SessionState, CopiesShareTheLargePartsAndChangeIndependently) {
    vek::SessionState s;
    auto list = std::make_shared<vek::TdataList>();
    list->Add(std::make_unique<vek::TSpecimen>(4, 2)).setID("first");
    list->Add(std::make_unique<vek::TSpecimen>(4, 2)).setID("second");
    s.DataList = list;
    s.RefSpecimen = std::make_shared<vek::TSpecimen>(4, 2);
    s.data.RefEnergies = {1.0, 2.0};
    s.CentroidSizesAsRead = {3.0, 4.0};
    s.status.referenceNote = "4 landmarks";
    list.reset();

    vek::SessionState copy = s;
    EXPECT_EQ(copy.DataList.get(), s.DataList.get());
    copy.InitForNewReference();
    copy.data.RefEnergies.clear();
    copy.CentroidSizesAsRead.push_back(5.0);
    copy.status.referenceNote.clear();
    ASSERT_TRUE(s.DataList && s.RefSpecimen);
    EXPECT_EQ(s.DataList->Count(), 2);
    EXPECT_EQ(s.data.RefEnergies.size(), 2u);
    EXPECT_EQ(s.CentroidSizesAsRead.size(), 2u);
    EXPECT_EQ(s.status.referenceNote, "4 landmarks");

    std::shared_ptr<const vek::TSpecimen> second = s.SharedForm(2);
    s = copy;  // the command's copy replaces the state
    EXPECT_FALSE(s.DataList);
    EXPECT_EQ(second->ID(), "second");
    EXPECT_THROW(s.SharedForm(1), vek::EvekException);
}

}  // namespace
