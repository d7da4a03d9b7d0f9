#pragma once
// Counts what point labels overlap in a drawing: the boxes of the texts
// that are labels (as the surface measures them) against each other and
// against the dots' rectangles, and the labels reaching out of an area.
#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "plot/Frame.h"
#include "plot/RecordingCanvas.h"

namespace vek::test {

struct LabelBox {
    std::string text;
    PixelBox box;
};

inline bool Overlap(const PixelBox& a, const PixelBox& b) {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// The texts of the recording that are among names, with their boxes.
inline std::vector<LabelBox> LabelBoxes(RecordingCanvas& c, const std::vector<std::string>& names) {
    const std::set<std::string> wanted(names.begin(), names.end());
    std::vector<LabelBox> out;
    for (const CanvasOp& t : c.OpsOf(CanvasOp::Text)) {
        if (!wanted.count(t.text)) continue;
        c.SetFont(t.font);
        const Ticoords e = c.TextExtent(t.text);
        out.push_back({t.text, {t.x1, t.y1, t.x1 + e.x, t.y1 + e.y}});
    }
    return out;
}

// Dots of radius r at the pixels, as the plots draw them.
inline std::vector<PixelBox> DotBoxes(const std::vector<Ticoords>& pixels, int r) {
    std::vector<PixelBox> out;
    for (const Ticoords& p : pixels) out.push_back({p.x - r, p.y - r, p.x + r, p.y + r});
    return out;
}

struct OverlapCount {
    int labelPairs = 0;   // pairs of labels that overlap
    int labelDots = 0;    // (label, dot) pairs that overlap
    int outside = 0;      // labels not wholly inside the area
    std::vector<std::string> which;  // the first few, for the message
    int Total() const { return labelPairs + labelDots + outside; }
};

inline OverlapCount CountOverlaps(const std::vector<LabelBox>& labels, const std::vector<PixelBox>& dots,
                                  const PixelBox* area = nullptr) {
    OverlapCount n;
    const auto note = [&](const std::string& s) {
        if (n.which.size() < 10) n.which.push_back(s);
    };
    for (std::size_t i = 0; i < labels.size(); ++i) {
        const PixelBox& a = labels[i].box;
        for (std::size_t j = 0; j < i; ++j)
            if (Overlap(a, labels[j].box)) ++n.labelPairs, note(labels[i].text + " on " + labels[j].text);
        for (const PixelBox& d : dots)
            if (Overlap(a, d)) ++n.labelDots, note(labels[i].text + " on a dot");
        if (area && !(a.left >= area->left && a.top >= area->top && a.right <= area->right && a.bottom <= area->bottom))
            ++n.outside, note(labels[i].text + " out of its area");
    }
    return n;
}

inline std::string Joined(const std::vector<std::string>& v) {
    std::string s;
    for (const std::string& x : v) s += (s.empty() ? "" : "; ") + x;
    return s;
}

}  // namespace vek::test
