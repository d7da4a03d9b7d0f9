#include "PlotOptions.h"

#include <utility>

#include "PlotOptionKeys.h"

namespace vek {

namespace {

// The records hold the key table's keys: the base keys in TOptions, the
// grid keys in TOptionsGrid. Each half is set, read and written here in
// the table's order.
template <class Each>
void forKeys(bool grid, Each each) {
    for (const PlotOptionKey& k : PlotOptionKeys())
        if (k.grid == grid) each(k);
}

void setDefaults(TOptions& op, bool grid) {
    forKeys(grid, [&](const PlotOptionKey& k) { k.set(op, k.def); });
}

// Absent keys take the table's default; a bad number raises the store's
// conversion error.
void load(const TSettingsStore& ini, TOptions& op, bool grid) {
    forKeys(grid, [&](const PlotOptionKey& k) {
        switch (k.type) {
            case PlotKeyType::Bool: k.set(op, IniReadBool(ini, op.name, k.name, k.def != 0) ? 1.0 : 0.0); break;
            case PlotKeyType::Decimal: k.set(op, IniReadFloat(ini, op.name, k.name, k.def)); break;
            default: k.set(op, IniReadInt(ini, op.name, k.name, static_cast<int>(k.def))); break;
        }
    });
}

void save(TSettingsStore& ini, const TOptions& op, bool grid) {
    forKeys(grid, [&](const PlotOptionKey& k) {
        const double v = k.get(op);
        switch (k.type) {
            case PlotKeyType::Bool: IniWriteBool(ini, op.name, k.name, v != 0); break;
            case PlotKeyType::Decimal: IniWriteFloat(ini, op.name, k.name, v); break;
            default: IniWriteInt(ini, op.name, k.name, static_cast<int>(v)); break;
        }
    });
}

}  // namespace

TOptions::TOptions(std::string section) : name(std::move(section)) { setDefaults(*this, false); }

TOptions::TOptions(const TSettingsStore& ini, std::string section) : TOptions(std::move(section)) { LoadBase(ini); }

void TOptions::LoadBase(const TSettingsStore& ini) {
    load(ini, *this, false);
    ClampToRanges(*this);
}

void TOptions::Save(TSettingsStore& ini) const { save(ini, *this, false); }

TOptionsGrid::TOptionsGrid(std::string section) : TOptions(std::move(section)) { setDefaults(*this, true); }

TOptionsGrid::TOptionsGrid(const TSettingsStore& ini, std::string section) : TOptionsGrid(std::move(section)) {
    load(ini, *this, true);
    LoadBase(ini);
    ClampToRanges(*this);
}

void TOptionsGrid::Save(TSettingsStore& ini) const {
    TOptions::Save(ini);
    save(ini, *this, true);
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

void RestoreDefaults(TSettingsStore& ini, TOptions& op) {
    ini.EraseSection(op.name);
    op = TOptions(ini, op.name);
}

void RestoreDefaults(TSettingsStore& ini, TOptionsGrid& op) {
    ini.EraseSection(op.name);
    op = TOptionsGrid(ini, op.name);
}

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
