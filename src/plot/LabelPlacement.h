#pragma once
// Where point labels go: beside their dots, overlapping neither each other
// nor any dot nor the edge of their area; a label with no such place
// beside its dot stands a little away with a leader line to it, and one
// with no place nearby either is left out.
#include <string>
#include <vector>

#include "Canvas.h"
#include "Frame.h"

namespace vek {

struct LabelPlace {
    Ticoords at{0, 0};  // top-left corner
    bool shown = false;
    // Away from its dot: a line from the dot's edge (from) to the label's (to).
    bool leader = false;
    Ticoords from{0, 0}, to{0, 0};
};

// The places of the labels (sizes[i] wide and high) of the dots at dots[i]
// of radius r, inside area (right and bottom exclusive), clear of the
// boxes in keepClear too (right and bottom exclusive). Beside its dot
// first: right of it and above, as labels always went, then right, left,
// above, below; labels stay a small gap apart. Labels with the fewest free
// places are placed first; a label that finds none may move a neighbour to
// another of the neighbour's places. Leaders run at most about four label
// heights and cross no label, no other dot and no other leader. Labels of
// no size are not shown. scale: the surface's device scale, for the gaps.
std::vector<LabelPlace> PlaceLabels(const std::vector<Ticoords>& dots, const std::vector<Ticoords>& sizes, int r,
                                    const PixelBox& area, double scale = 1.0,
                                    const std::vector<PixelBox>& keepClear = {});

// Draws the placed labels: the leaders first, thin, in the current font's
// colour, then the texts in that font on a clear brush of the background
// colour.
void DrawPlacedLabels(Canvas& c, const std::vector<LabelPlace>& places, const std::vector<std::string>& texts,
                      TColor background);

}  // namespace vek
