/*
 * Moves the options of plot windows between memory and their sections of the settings store.
 * Loading takes the fallback for an absent key from a freshly built record and ends by putting the
 * values into range; saving writes the same keys back. The section is whatever name holds, so a
 * record must keep its name for a later save or restore to reach the same place. Two presets build
 * on this: the paper style changes memory only, while the restore erases a section and loads it
 * again.
 */
#include "PlotOptions.h"

#include <utility>

#include "PlotOptionKeys.h"

namespace vek {

TOptions::TOptions(std::string section) : name(std::move(section)) {}

TOptions::TOptions(const TSettingsStore& ini, std::string section) : name(std::move(section)) { LoadBase(ini); }

void TOptions::LoadBase(const TSettingsStore& ini) {
    // A record built without a store is the one source of defaults, so a changed initialiser in
    // the class reaches loading too.
    const TOptions d;
    radius = IniReadInt(ini, name, "Radius", d.radius);
    PointFill = IniReadBool(ini, name, "PointFill", d.PointFill);
    LabelPoints = IniReadBool(ini, name, "LabelPoints", d.LabelPoints);
    LabelSize = IniReadInt(ini, name, "LabelSize", d.LabelSize);
    CurveWidth = IniReadInt(ini, name, "CurveWidth", d.CurveWidth);
    CurveStyle = IniReadInt(ini, name, "CurveStyle", d.CurveStyle);
    xMargin = IniReadInt(ini, name, "xMargin", d.xMargin);
    yMargin = IniReadInt(ini, name, "yMargin", d.yMargin);
    BackgroundColor = IniReadInt(ini, name, "BackgroundColor", d.BackgroundColor);
    PointColor = IniReadInt(ini, name, "PointColor", d.PointColor);
    SlidPointColor = IniReadInt(ini, name, "SlidPointColor", d.SlidPointColor);
    CurveColor = IniReadInt(ini, name, "CurveColor", d.CurveColor);
    ShowImage = IniReadBool(ini, name, "Image", d.ShowImage);
    ClampToRanges(*this);
}

void TOptions::Save(TSettingsStore& ini) const {
    IniWriteInt(ini, name, "Radius", radius);
    IniWriteBool(ini, name, "PointFill", PointFill);
    IniWriteBool(ini, name, "LabelPoints", LabelPoints);
    IniWriteInt(ini, name, "LabelSize", LabelSize);
    IniWriteInt(ini, name, "CurveWidth", CurveWidth);
    IniWriteInt(ini, name, "CurveStyle", CurveStyle);
    IniWriteInt(ini, name, "xMargin", xMargin);
    IniWriteInt(ini, name, "yMargin", yMargin);
    IniWriteInt(ini, name, "BackgroundColor", BackgroundColor);
    IniWriteInt(ini, name, "PointColor", PointColor);
    IniWriteInt(ini, name, "SlidPointColor", SlidPointColor);
    IniWriteInt(ini, name, "CurveColor", CurveColor);
    IniWriteBool(ini, name, "Image", ShowImage);
}

TOptionsGrid::TOptionsGrid(std::string section) : TOptions(std::move(section)) {}

TOptionsGrid::TOptionsGrid(const TSettingsStore& ini, std::string section) : TOptions(std::move(section)) {
    // This has to be the constructor without a store; building d through the present one would
    // recurse without end.
    const TOptionsGrid d;
    GridColor = IniReadInt(ini, name, "GridColor", d.GridColor);
    GridWidth = IniReadInt(ini, name, "GridWidth", d.GridWidth);
    GridStyle = IniReadInt(ini, name, "GridStyle", d.GridStyle);
    nX = IniReadInt(ini, name, "nX", d.nX);
    nY = IniReadInt(ini, name, "nY", d.nY);
    SquareGrid = IniReadBool(ini, name, "SquareGrid", d.SquareGrid);
    Vectors = IniReadBool(ini, name, "Vectors", d.Vectors);
    MaxArrowProp = IniReadFloat(ini, name, "MaxArrowProp", d.MaxArrowProp);
    GridExtend = IniReadFloat(ini, name, "GridExtend", d.GridExtend);
    ShowSource = IniReadBool(ini, name, "ShowSource", d.ShowSource);
    LoadBase(ini);
    // LoadBase hands itself on as a plain TOptions; this call passes the full grid type, with the
    // fields read above.
    ClampToRanges(*this);
}

// Save is not virtual: a call through a TOptions reference writes the base keys alone, even for a
// grid record.
void TOptionsGrid::Save(TSettingsStore& ini) const {
    TOptions::Save(ini);
    IniWriteInt(ini, name, "GridColor", GridColor);
    IniWriteInt(ini, name, "GridWidth", GridWidth);
    IniWriteInt(ini, name, "GridStyle", GridStyle);
    IniWriteInt(ini, name, "nX", nX);
    IniWriteInt(ini, name, "nY", nY);
    IniWriteBool(ini, name, "SquareGrid", SquareGrid);
    IniWriteBool(ini, name, "Vectors", Vectors);
    IniWriteFloat(ini, name, "MaxArrowProp", MaxArrowProp);
    IniWriteFloat(ini, name, "GridExtend", GridExtend);
    IniWriteBool(ini, name, "ShowSource", ShowSource);
}

void SetPaperStyle(TOptions& op) {
    op.radius = 4;
    op.PointFill = true;
    op.LabelSize = 12;
    op.CurveWidth = 2;
    op.CurveStyle = psSolid;
    op.xMargin = 40;
    op.yMargin = 40;
    op.BackgroundColor = 0xFFFFFF;
    op.PointColor = 0x000000;
    op.SlidPointColor = 0x606060;
    op.CurveColor = 0x808080;
}

void SetPaperStyle(TOptionsGrid& op) {
    // The cast picks the base overload; without it this function would call itself without end.
    SetPaperStyle(static_cast<TOptions&>(op));
    // Grey-green, light enough that the landmarks stay in front.
    op.GridColor = 0x8CAA8C;
    op.GridWidth = 1;
    op.GridStyle = psSolid;
    op.nX = 20;
    op.nY = 20;
    op.SquareGrid = true;
}

PlotOptionsSet PaperStyleSet() {
    PlotOptionsSet set;
    SetPaperStyle(set.PlotSpecimensOp);
    SetPaperStyle(set.PlotSplineOp);
    SetPaperStyle(set.PlotPrinWarpsOp);
    SetPaperStyle(set.PlotPartialWarpsOp);
    return set;
}

// The section must go before the reload, or the stored values would come straight back. The
// constructor takes its section by value, so the name is copied before op is overwritten. The
// assignment also puts the frame fields back to zero.
void RestoreDefaults(TSettingsStore& ini, TOptions& op) {
    ini.EraseSection(op.name);
    op = TOptions(ini, op.name);
}

// A grid record needs this overload: through a TOptions reference the other one would erase the
// grid keys too, yet reset just the base fields in memory.
void RestoreDefaults(TSettingsStore& ini, TOptionsGrid& op) {
    ini.EraseSection(op.name);
    op = TOptionsGrid(ini, op.name);
}

// These names must equal the initialisers in the struct, since Save writes wherever name points.
PlotOptionsSet::PlotOptionsSet(const TSettingsStore& store)
    : PlotSpecimensOp(store, "PlotSpecimensOp"),
      PlotSplineOp(store, "PlotSplineOp"),
      PlotPrinWarpsOp(store, "PlotPrinWarpsOp"),
      PlotPartialWarpsOp(store, "PlotPartialWarpsOp") {}

void PlotOptionsSet::Save(TSettingsStore& store) const {
    PlotSpecimensOp.Save(store);
    PlotSplineOp.Save(store);
    PlotPrinWarpsOp.Save(store);
    PlotPartialWarpsOp.Save(store);
}

}  // namespace vek
