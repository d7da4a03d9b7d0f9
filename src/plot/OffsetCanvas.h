#pragma once
// A canvas that draws on another one, moved by (dx, dy): two plots side by
// side on one surface, each drawn as if it had the surface to itself. A dry
// run draws nothing and only measures text on the other canvas: how large a
// plot comes out, before it is placed.
#include "Canvas.h"

namespace vek {

class OffsetCanvas : public Canvas {
public:
    OffsetCanvas(Canvas& target, int dx, int dy, bool dryRun = false)
        : target_(target), dx_(dx), dy_(dy), dry_(dryRun) {
        const TPen pen = target.Pen();
        const TBrush brush = target.Brush();
        const TFont font = target.Font();
        SetDeviceScale(target.DeviceScale());
        SetPen(pen);
        SetBrush(brush);
        SetFont(font);
    }

    Ticoords TextExtent(const std::string& text) override { return target_.TextExtent(text); }
    void MoveTo(int x, int y) override {
        if (!dry_) target_.MoveTo(x + dx_, y + dy_);
    }
    void LineTo(int x, int y) override {
        if (!dry_) target_.LineTo(x + dx_, y + dy_);
    }
    void FillRect(int left, int top, int right, int bottom) override {
        if (!dry_) target_.FillRect(left + dx_, top + dy_, right + dx_, bottom + dy_);
    }
    void Ellipse(int left, int top, int right, int bottom) override {
        if (!dry_) target_.Ellipse(left + dx_, top + dy_, right + dx_, bottom + dy_);
    }
    void TextOut(int x, int y, const std::string& text) override {
        if (!dry_) target_.TextOut(x + dx_, y + dy_, text);
    }
    void StretchDraw(int left, int top, int right, int bottom, const RgbImage& picture) override {
        if (!dry_) target_.StretchDraw(left + dx_, top + dy_, right + dx_, bottom + dy_, picture);
    }
    void ClipTo(int left, int top, int right, int bottom) override {
        if (!dry_) target_.ClipTo(left + dx_, top + dy_, right + dx_, bottom + dy_);
    }
    void Unclip() override {
        if (!dry_) target_.Unclip();
    }

protected:
    void PenChanged() override { target_.SetPen(Pen()); }
    void BrushChanged() override { target_.SetBrush(Brush()); }
    void FontChanged() override {
        target_.SetDeviceScale(DeviceScale());
        target_.SetFont(Font());
    }

private:
    Canvas& target_;
    int dx_, dy_;
    bool dry_;
};

}  // namespace vek
