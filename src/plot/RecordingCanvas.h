#pragma once
// A surface that keeps every operation with the pen, brush and font in
// force: the test double of the plots, and the display list a figure is
// drawn from once its extent is known.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Canvas.h"

namespace vek {

struct CanvasOp {
    enum Kind { Move, Line, FillRect, Ellipse, Text, Picture, Clip, Unclip };
    Kind kind;
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;  // point (x1, y1), or a rectangle
    std::string text;
    TPen pen;
    TBrush brush;
    TFont font;
    std::shared_ptr<const RgbImage> picture;  // a copy of the picture drawn
};

// One polyline: a move and the lines that follow it.
struct Polyline {
    TPen pen;
    std::vector<Ticoords> points;
};

class RecordingCanvas : public Canvas {
public:
    void MoveTo(int x, int y) override;
    void LineTo(int x, int y) override;
    void FillRect(int left, int top, int right, int bottom) override;
    void Ellipse(int left, int top, int right, int bottom) override;
    void TextOut(int x, int y, const std::string& text) override;
    void StretchDraw(int left, int top, int right, int bottom, const RgbImage& picture) override;
    void ClipTo(int left, int top, int right, int bottom) override;
    void Unclip() override;
    // Measured by the function when one is set (the surface it will be
    // replayed on knows its fonts), else estimated.
    Ticoords TextExtent(const std::string& text) override;
    using TextMeasure = std::function<Ticoords(const TFont& font, double scale, const std::string& text)>;
    void SetTextMeasure(TextMeasure measure) { measure_ = std::move(measure); }

    const std::vector<CanvasOp>& Ops() const { return ops_; }
    std::vector<CanvasOp> OpsOf(CanvasOp::Kind kind) const;
    // The moves and lines grouped as polylines, in drawing order.
    std::vector<Polyline> Polylines() const;
    // Draws the recording on another surface, which takes its device scale.
    void Replay(Canvas& target) const;
    void Clear() { ops_.clear(); }

private:
    void record(CanvasOp::Kind kind, int x1, int y1, int x2, int y2, std::string text = {});
    std::vector<CanvasOp> ops_;
    TextMeasure measure_;
};

}  // namespace vek
