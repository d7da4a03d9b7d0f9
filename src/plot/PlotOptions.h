#pragma once
// The plot option records: one per plot window, each loaded from and saved
// to its own section of the settings file. The frame fields are run-time
// only and never stored.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "core/SettingsStore.h"

namespace vek {

// 24-bit colour, red in the low byte and blue in the high byte.
using TColor = std::int32_t;

// Pen styles 0..4, shown by name in the option dialogs.
enum TPenStyle : int { psSolid = 0, psDash = 1, psDot = 2, psDashDot = 3, psDashDotDot = 4 };
inline constexpr std::array<const char*, 5> PenStyleNames = {"Solid", "Dash", "Dot", "DashDot", "DashDotDot"};
inline constexpr std::array<int, 5> PenStyles = {psSolid, psDash, psDot, psDashDot, psDashDotDot};

// The stored fields are the keys of the key table (PlotOptionKeys.cpp),
// which holds their defaults; the constructors set them from it.
class TOptions {
public:
    // Every field at its default; name as given, nothing read.
    explicit TOptions(std::string section = {});
    // Loads every base key of the section (defaults for absent keys), each
    // then put into its range. A value that cannot be read keeps its key's
    // default, and only its own: the message naming the file and the key
    // goes to dropped, or without it to a notice (core/Hooks.h).
    TOptions(const TSettingsStore& ini, std::string section, std::vector<std::string>* dropped = nullptr);
    virtual ~TOptions() = default;
    TOptions(const TOptions&) = default;
    TOptions& operator=(const TOptions&) = default;

    // Writes the base keys to section name in the key table's order.
    void Save(TSettingsStore& ini) const;

    std::string name;
    std::int32_t radius{};
    bool PointFill{};
    bool LabelPoints{};
    std::int32_t LabelSize{};
    std::int32_t CurveWidth{};
    int CurveStyle{};
    std::int32_t xMargin{};
    std::int32_t yMargin{};
    TColor BackgroundColor{};
    TColor PointColor{};
    TColor SlidPointColor{};
    TColor CurveColor{};
    double min_x = 0.0, min_y = 0.0, max_x = 0.0, max_y = 0.0;
    double FactX = 0.0, FactY = 0.0;
    double range_x = 0.0, range_y = 0.0;
    // Pixels between each margin and the data rectangle: room for what is
    // drawn around the data points, and the growth of the margins on a
    // device of more pixels per inch (see FitFrame).
    std::int32_t padLeft = 0, padTop = 0, padRight = 0, padBottom = 0;
    bool ShowImage{};

protected:
    void LoadBase(const TSettingsStore& ini, std::vector<std::string>& dropped);
};

class TOptionsGrid : public TOptions {
public:
    explicit TOptionsGrid(std::string section = {});
    // Reads the grid keys first, then the base keys; bad values as TOptions.
    TOptionsGrid(const TSettingsStore& ini, std::string section, std::vector<std::string>* dropped = nullptr);

    // The base keys, then the grid keys, each in the key table's order.
    void Save(TSettingsStore& ini) const;

    std::int32_t GridWidth{};
    TColor GridColor{};
    int GridStyle{};
    std::int32_t nX{};
    std::int32_t nY{};
    bool SquareGrid{};
    bool Vectors{};
    double MaxArrowProp{};
    // The grid reaches beyond the landmarks' box by this fraction of its
    // width and height on every side; 0 is the box itself.
    double GridExtend{};
    // Grid plots also show the first form's landmarks with arrows to where
    // the spline takes them.
    bool ShowSource{};
};

// The four records of the plot windows. The program loads them when it
// starts and saves them when it closes; without a store every field is at
// its default.
struct PlotOptionsSet {
    TOptions PlotSpecimensOp{"PlotSpecimensOp"};
    TOptionsGrid PlotSplineOp{"PlotSplineOp"};
    TOptionsGrid PlotPrinWarpsOp{"PlotPrinWarpsOp"};
    TOptionsGrid PlotPartialWarpsOp{"PlotPartialWarpsOp"};

    PlotOptionsSet() = default;
    // Values that cannot be read are dropped one by one, in one notice.
    explicit PlotOptionsSet(const TSettingsStore& store);
    // Each record to its section; the specimen record has the base keys only.
    void Save(TSettingsStore& store) const;
};

// The paper style: solid black and grey lines, filled dots, a fine light
// grid and print-sized labels and margins. Fields it does not concern (the
// picture, vector mode, arrow size, grid reach) stay as they are.
void SetPaperStyle(TOptions& op);
void SetPaperStyle(TOptionsGrid& op);
// The four records, each at its defaults and then in the paper style.
PlotOptionsSet PaperStyleSet();

// The Defaults command: erases the record's section and reloads the record
// from it, so that every field takes its default; the name is kept.
void RestoreDefaults(TSettingsStore& ini, TOptions& op);
void RestoreDefaults(TSettingsStore& ini, TOptionsGrid& op);

}  // namespace vek
