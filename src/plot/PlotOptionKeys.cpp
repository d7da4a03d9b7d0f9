/*
 * Ties each stored plot option to a table row with a name, type, range, default and two accessors,
 * and answers look-ups over that table. Values pass through the accessors as doubles, so loading,
 * saving, clamping and comparing can walk the rows without knowing a field's own type. Rows marked
 * grid reach into TOptionsGrid, so the walks here skip them unless the caller says the record or
 * section is a grid one. Records are also saved in row order.
 */
#include "PlotOptionKeys.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>

#include "core/Format.h"

namespace vek {

namespace {

// The cast is unchecked: o must really be a TOptionsGrid, or the accessors of the grid rows have
// undefined behaviour. Test a row's grid flag against the record's kind before calling them.
const TOptionsGrid& G(const TOptions& o) { return static_cast<const TOptionsGrid&>(o); }
TOptionsGrid& G(TOptions& o) { return static_cast<TOptionsGrid&>(o); }

// Rounds to the nearest whole number, halves away from zero: 2.5 gives 3, where a bare cast would
// cut it to 2.
int asInt(double v) { return static_cast<int>(std::lround(v)); }

// Each macro expands to two lambdas, the get and set members that end a row. They capture nothing,
// so they convert to the plain function pointers PlotOptionKey holds, and naming the field once
// keeps both on the same field.
#define VEK_BASE_INT(field) \
    [](const TOptions& o) { return static_cast<double>(o.field); }, [](TOptions& o, double v) { o.field = asInt(v); }
// Reads as exactly 1 or 0, but any non-zero value sets the field to true.
#define VEK_BASE_BOOL(field) \
    [](const TOptions& o) { return o.field ? 1.0 : 0.0; }, [](TOptions& o, double v) { o.field = v != 0; }
#define VEK_GRID_INT(field)                                            \
    [](const TOptions& o) { return static_cast<double>(G(o).field); }, \
        [](TOptions& o, double v) { G(o).field = asInt(v); }
#define VEK_GRID_BOOL(field) \
    [](const TOptions& o) { return G(o).field ? 1.0 : 0.0; }, [](TOptions& o, double v) { G(o).field = v != 0; }
#define VEK_GRID_REAL(field) [](const TOptions& o) { return G(o).field; }, [](TOptions& o, double v) { G(o).field = v; }

using T = PlotKeyType;

// Widths are 1..9 in every dialog; a pen wider than that hides the plot.
const PlotOptionKey kKeys[] = {
    {"Radius", T::Int, 1, 99, 3, false, "radius of the landmark dots, in pixels", VEK_BASE_INT(radius)},
    {"PointFill", T::Bool, 0, 1, 0, false, "landmarks as filled dots", VEK_BASE_BOOL(PointFill)},
    {"LabelPoints", T::Bool, 0, 1, 0, false, "landmark numbers beside the dots", VEK_BASE_BOOL(LabelPoints)},
    {"LabelSize", T::Int, 3, 72, 10, false, "size of the landmark numbers, in points", VEK_BASE_INT(LabelSize)},
    {"CurveWidth", T::Int, 1, 9, 1, false, "width of curves and links, in pixels", VEK_BASE_INT(CurveWidth)},
    {"CurveStyle", T::PenStyle, 0, 4, psDot, false, "line style of curves and links", VEK_BASE_INT(CurveStyle)},
    {"xMargin", T::Int, 0, 99, 5, false, "left and right margin", VEK_BASE_INT(xMargin)},
    {"yMargin", T::Int, 0, 99, 5, false, "top and bottom margin", VEK_BASE_INT(yMargin)},
    {"BackgroundColor", T::Colour, 0, 0xFFFFFF, 0xFFFFFF, false, "colour of the plot area",
     VEK_BASE_INT(BackgroundColor)},
    {"PointColor", T::Colour, 0, 0xFFFFFF, 0x000000, false, "colour of the landmarks", VEK_BASE_INT(PointColor)},
    {"SlidPointColor", T::Colour, 0, 0xFFFFFF, 0xFF0000, false, "colour of slid semilandmarks",
     VEK_BASE_INT(SlidPointColor)},
    {"CurveColor", T::Colour, 0, 0xFFFFFF, 0x0000FF, false, "colour of curves and links", VEK_BASE_INT(CurveColor)},
    {"Image", T::Bool, 0, 1, 0, false, "the specimen's picture behind the plot", VEK_BASE_BOOL(ShowImage)},
    {"GridColor", T::Colour, 0, 0xFFFFFF, 0x008000, true, "colour of the grid lines or arrows",
     VEK_GRID_INT(GridColor)},
    {"GridWidth", T::Int, 1, 9, 1, true, "width of the grid lines or arrows, in pixels", VEK_GRID_INT(GridWidth)},
    {"GridStyle", T::PenStyle, 0, 4, psDot, true, "line style of the grid", VEK_GRID_INT(GridStyle)},
    {"nX", T::Int, 2, 100, 10, true, "number of grid lines across (with SquareGrid: along the longer side)",
     VEK_GRID_INT(nX)},
    {"nY", T::Int, 2, 100, 10, true, "number of grid lines down (without SquareGrid)", VEK_GRID_INT(nY)},
    {"SquareGrid", T::Bool, 0, 1, 1, true, "square grid cells: the longer side gets nX lines, the other as many as fit",
     VEK_GRID_BOOL(SquareGrid)},
    {"Vectors", T::Bool, 0, 1, 0, true, "arrows at the landmarks instead of a grid", VEK_GRID_BOOL(Vectors)},
    {"MaxArrowProp", T::Decimal, 0, 0.5, 0.03, true, "arrowhead size as a fraction of the plot",
     VEK_GRID_REAL(MaxArrowProp)},
    {"GridExtend", T::Decimal, 0, 1, 0, true,
     "how far the grid reaches beyond the landmarks, as a fraction of their box", VEK_GRID_REAL(GridExtend)},
    {"ShowSource", T::Bool, 0, 1, 0, true, "also the first form's landmarks, with arrows to their images",
     VEK_GRID_BOOL(ShowSource)},
};

#undef VEK_BASE_INT
#undef VEK_BASE_BOOL
#undef VEK_GRID_INT
#undef VEK_GRID_BOOL
#undef VEK_GRID_REAL

// The length test comes first because std::equal is given no end for b and would read past a
// shorter one. The casts are needed since toupper is undefined for negative char values.
bool sameName(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::toupper(static_cast<unsigned char>(x)) == std::toupper(static_cast<unsigned char>(y));
           });
}

void clampKeys(TOptions& op, bool grid) {
    for (const PlotOptionKey& k : kKeys) {
        if (k.grid && !grid) continue;
        // An nX of 500 comes back as 100 and a radius of 0 as 1.
        const double v = k.get(op);
        // NaN from a hand-edited file becomes the default.
        const double c = std::isnan(v) ? k.def : std::clamp(v, k.min, k.max);
        // NaN differs from everything, so this test also lets the default replace it.
        if (c != v) k.set(op, c);
    }
}

}  // namespace

// The rows live as long as the program, so pointers to them stay valid, and subtracting data()
// from one gives its row number.
std::span<const PlotOptionKey> PlotOptionKeys() { return kKeys; }

// Any name but the first counts as a grid section, an unknown one too.
bool IsGridSection(std::string_view section) { return !sameName(section, PlotOptionSections[0]); }

std::vector<const PlotOptionKey*> PlotOptionKeysOf(std::string_view section) {
    const bool grid = IsGridSection(section);
    std::vector<const PlotOptionKey*> keys;
    for (const PlotOptionKey& k : kKeys)
        if (grid || !k.grid) keys.push_back(&k);
    return keys;
}

// A grid key asked for with grid false gives null just like an unknown name; ReadPlotOptionsFile
// asks again with true to tell the two apart.
const PlotOptionKey* FindPlotOptionKey(std::string_view name, bool grid) {
    for (const PlotOptionKey& k : kKeys)
        if ((grid || !k.grid) && sameName(name, k.name)) return &k;
    return nullptr;
}

const char* PlotKeyTypeName(PlotKeyType type) {
    switch (type) {
        case PlotKeyType::Int: return "integer";
        case PlotKeyType::Colour: return "colour";
        case PlotKeyType::PenStyle: return "pen style";
        case PlotKeyType::Bool: return "boolean";
        case PlotKeyType::Decimal: return "decimal";
    }
    return "";
}

std::string PlotKeyValueText(const PlotOptionKey& key, double value) {
    switch (key.type) {
        case PlotKeyType::Colour: {
            const int c = asInt(value);
            char text[8];
            // Red sits in the low byte and is printed first, so CurveColor's default 0x0000FF
            // shows as #FF0000. The masks hold each part to two digits, which with # and the end
            // mark fill the 8 chars.
            std::snprintf(text, sizeof text, "#%02X%02X%02X", c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
            return text;
        }
        case PlotKeyType::PenStyle: {
            const int s = asInt(value);
            return s >= 0 && s < static_cast<int>(PenStyleNames.size()) ? PenStyleNames[s] : std::to_string(s);
        }
        case PlotKeyType::Bool: return value != 0 ? "True" : "False";
        case PlotKeyType::Int: return std::to_string(asInt(value));
        case PlotKeyType::Decimal: {
            std::string text;
            AppendGeneral(text, value, 15, '.');
            return text;
        }
    }
    return {};
}

// The overload follows the static type: a TOptionsGrid passed as TOptions& has its base keys
// clamped and its grid keys left alone.
void ClampToRanges(TOptions& op) { clampKeys(op, false); }
void ClampToRanges(TOptionsGrid& op) { clampKeys(op, true); }

// With grid true both records must be TOptionsGrid. The name and the frame fields have no rows and
// so do not count; decimals must match exactly.
bool SameStoredOptions(const TOptions& a, const TOptions& b, bool grid) {
    for (const PlotOptionKey& k : kKeys) {
        if (k.grid && !grid) continue;
        if (k.get(a) != k.get(b)) return false;
    }
    return true;
}

}  // namespace vek
