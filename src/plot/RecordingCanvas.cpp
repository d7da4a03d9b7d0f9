/*
 * Appends drawing calls to one list, each with the pen, brush and font current at that moment, so
 * that the list can be filtered, grouped into polylines or played back on another canvas. Playback
 * keeps the recorded order, since later shapes cover earlier ones and a line starts where the move
 * or line before it ended.
 */
#include "RecordingCanvas.h"

#include "core/Progress.h"
#include "core/StopRequest.h"

#include <utility>

namespace vek {

void RecordingCanvas::record(CanvasOp::Kind kind, int x1, int y1, int x2, int y2, std::string text) {
    // The pen, brush and font are copied into the operation here, so changing them later leaves
    // recorded operations as they were.
    CanvasOp op{kind, x1, y1, x2, y2, std::move(text), Pen(), Brush(), Font(), nullptr};
    ops_.push_back(std::move(op));
}

void RecordingCanvas::MoveTo(int x, int y) { record(CanvasOp::Move, x, y, x, y); }
void RecordingCanvas::LineTo(int x, int y) { record(CanvasOp::Line, x, y, x, y); }
void RecordingCanvas::FillRect(int left, int top, int right, int bottom) {
    record(CanvasOp::FillRect, left, top, right, bottom);
}
void RecordingCanvas::Ellipse(int left, int top, int right, int bottom) {
    record(CanvasOp::Ellipse, left, top, right, bottom);
}
void RecordingCanvas::TextOut(int x, int y, const std::string& text) { record(CanvasOp::Text, x, y, x, y, text); }
void RecordingCanvas::StretchDraw(int left, int top, int right, int bottom, const RgbImage& picture) {
    record(CanvasOp::Picture, left, top, right, bottom);
    // record has just appended the operation, so back() is this one. It gets its own copy of the
    // picture, so the caller may free the original; copies of the operation share it.
    ops_.back().picture = std::make_shared<const RgbImage>(picture);
}

void RecordingCanvas::ClipTo(int left, int top, int right, int bottom) {
    record(CanvasOp::Clip, left, top, right, bottom);
}
void RecordingCanvas::Unclip() { record(CanvasOp::Unclip, 0, 0, 0, 0); }

std::vector<CanvasOp> RecordingCanvas::OpsOf(CanvasOp::Kind kind) const {
    std::vector<CanvasOp> out;
    for (const CanvasOp& op : ops_)
        if (op.kind == kind) out.push_back(op);
    return out;
}

std::vector<Polyline> RecordingCanvas::Polylines() const {
    std::vector<Polyline> out;
    bool open = false;
    // Fills, texts and clips in between do not break a polyline; a move starts a new one. The pen
    // kept is that of the operation that started it.
    for (const CanvasOp& op : ops_) {
        if (op.kind == CanvasOp::Move) {
            out.push_back({op.pen, {{op.x1, op.y1}}});
            open = true;
        } else if (op.kind == CanvasOp::Line) {
            if (!open) {  // a line from wherever the pen was: start a polyline there
                out.push_back({op.pen, {}});
                open = true;
            }
            out.back().points.push_back({op.x1, op.y1});
        }
    }
    return out;
}

Ticoords RecordingCanvas::TextExtent(const std::string& text) {
    return measure_ ? measure_(Font(), DeviceScale(), text) : Canvas::TextExtent(text);
}

void RecordingCanvas::Replay(Canvas& target) const {
    if (target.DeviceScale() != DeviceScale()) target.SetDeviceScale(DeviceScale());
    // Counts operations so that a stop request is looked for at each 1024th only, when the low ten
    // bits are zero.
    std::size_t done = 0;
    for (const CanvasOp& op : ops_) {
        // A large figure takes a while to paint: a stop request ends it.
        if ((++done & 1023) == 0 && StopRequested()) throw CancelledException();
        // State is sent only where it differs from the target's, which spares calls over long runs
        // with one pen.
        if (!(target.Pen() == op.pen)) target.SetPen(op.pen);
        if (!(target.Brush() == op.brush)) target.SetBrush(op.brush);
        if (!(target.Font() == op.font)) target.SetFont(op.font);
        switch (op.kind) {
            case CanvasOp::Move: target.MoveTo(op.x1, op.y1); break;
            case CanvasOp::Line: target.LineTo(op.x1, op.y1); break;
            case CanvasOp::FillRect: target.FillRect(op.x1, op.y1, op.x2, op.y2); break;
            case CanvasOp::Ellipse: target.Ellipse(op.x1, op.y1, op.x2, op.y2); break;
            case CanvasOp::Text: target.TextOut(op.x1, op.y1, op.text); break;
            case CanvasOp::Picture: target.StretchDraw(op.x1, op.y1, op.x2, op.y2, *op.picture); break;
            case CanvasOp::Clip: target.ClipTo(op.x1, op.y1, op.x2, op.y2); break;
            case CanvasOp::Unclip: target.Unclip(); break;
        }
    }
}

}  // namespace vek
