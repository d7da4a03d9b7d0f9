#include "PlotOptions.h"

#include <utility>

#include "PlotOptionKeys.h"
#include "PlotOptionsFile.h"
#include "core/Hooks.h"
#include "core/TextUtil.h"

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

// Absent keys keep the table's default, and so does a value that is not of
// its key's type, alone. Values are read as a plot options file reads them:
// colours also as #RRGGBB, pen styles also by name, decimals with a full
// stop or a comma.
void load(const TSettingsStore& ini, TOptions& op, bool grid, std::vector<std::string>& dropped) {
    const std::string absent("\x01");
    forKeys(grid, [&](const PlotOptionKey& k) {
        const std::string text = ini.ReadString(op.name, k.name, absent);
        if (text == absent) return;
        double value = 0.0;
        if (ParsePlotOptionValue(k, Trim(text), value)) {
            k.set(op, value);
            return;
        }
        dropped.push_back(DroppedSettingMessage(ini, op.name, k.name, text, PlotKeyTypeHint(k.type),
                                                "its default " + PlotKeyValueText(k, k.def)));
    });
}

void report(const std::vector<std::string>& dropped, std::vector<std::string>* to) {
    if (to) {
        to->insert(to->end(), dropped.begin(), dropped.end());
        return;
    }
    std::string text;
    for (const std::string& d : dropped) text += (text.empty() ? "" : "\n") + d;
    if (!text.empty()) ShowNotice(text);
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

TOptions::TOptions(const TSettingsStore& ini, std::string section, std::vector<std::string>* dropped)
    : TOptions(std::move(section)) {
    std::vector<std::string> bad;
    LoadBase(ini, bad);
    report(bad, dropped);
}

void TOptions::LoadBase(const TSettingsStore& ini, std::vector<std::string>& dropped) {
    load(ini, *this, false, dropped);
    ClampToRanges(*this);
}

void TOptions::Save(TSettingsStore& ini) const { save(ini, *this, false); }

TOptionsGrid::TOptionsGrid(std::string section) : TOptions(std::move(section)) { setDefaults(*this, true); }

TOptionsGrid::TOptionsGrid(const TSettingsStore& ini, std::string section, std::vector<std::string>* dropped)
    : TOptionsGrid(std::move(section)) {
    std::vector<std::string> bad;
    load(ini, *this, true, bad);
    LoadBase(ini, bad);
    ClampToRanges(*this);
    report(bad, dropped);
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
    // A tenth beyond the landmarks on every side, so the outer ones sit inside the grid.
    op.GridExtend = 0.1;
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

PlotOptionsSet::PlotOptionsSet(const TSettingsStore& store) {
    std::vector<std::string> dropped;
    PlotSpecimensOp = TOptions(store, "PlotSpecimensOp", &dropped);
    PlotSplineOp = TOptionsGrid(store, "PlotSplineOp", &dropped);
    PlotPrinWarpsOp = TOptionsGrid(store, "PlotPrinWarpsOp", &dropped);
    PlotPartialWarpsOp = TOptionsGrid(store, "PlotPartialWarpsOp", &dropped);
    report(dropped, nullptr);
}

void PlotOptionsSet::Save(TSettingsStore& store) const {
    PlotSpecimensOp.Save(store);
    PlotSplineOp.Save(store);
    PlotPrinWarpsOp.Save(store);
    PlotPartialWarpsOp.Save(store);
}

}  // namespace vek
