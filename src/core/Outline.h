/*
 * Declares one outline type for four representations, told apart by a kind that has no setter.
 * Each representation has its own accessors and its own storage member, so callers look at kind()
 * before choosing among them. The count, direction flag and hObj can be changed afterwards through
 * setters.
 */
#pragma once
// Outlines of a specimen: chain codes, radii from a centre, x-y radii pairs,
// or plain integer points.
#include <cstdint>
#include <memory>
#include <vector>

#include "Vectors.h"

namespace vek {

enum class TOutlineKind { OutlineChain = 0, OutlineRadii = 1, OutlineRadiiXY = 2, OutlineXY = 3 };

constexpr int MaxChainCodes = 12000;

class TOutline {
public:
    TOutline(int max, int x1, int y1, TOutlineKind kind, double xBar, double yBar);
    // The unique_ptr members rule out a generated copy, so both copy operations are declared. That
    // also suppresses the implicit moves: a std::move of an outline still copies.
    TOutline(const TOutline& other);
    TOutline& operator=(const TOutline& other);

    int n() const { return Fn; }
    // Changes the count alone; it neither compares it with max() nor touches the stored entries.
    void setN(int n) { Fn = n; }
    int max() const { return Fmax; }
    int x1() const { return Fx1; }
    int y1() const { return Fy1; }
    double xBar() const { return FxBar; }
    double yBar() const { return FyBar; }
    TOutlineKind kind() const { return FOutlineKind; }
    bool clockwise() const { return Fclockwise; }
    void setClockwise(bool v) { Fclockwise = v; }
    int hObj() const { return FhObj; }
    void setHObj(int v) { FhObj = v; }

    // Chain codes.
    int geti(int i) const;
    void Puti(int i, int code);
    void add(int code);
    // Step (dx, dy) of a chain code, reduced modulo 8.
    static Ticoords ChainStep(int code);
    // Radii.
    double getri(int i) const;
    void putri(int i, double r);
    // x-y radii pairs.
    int getRij(int i, int j) const;
    void putRij(int i, int j, int v);
    // Points.
    int getPij(int i, int j) const;
    void putPij(int i, int j, int v);

    void CopyTo(std::unique_ptr<TOutline>& other) const;
    void CreateCopy(std::unique_ptr<TOutline>& another) const;
    void CreateCopyRefl(std::unique_ptr<TOutline>& another, double base) const;
    void TruncateRadii(int nNew);

    // These pointers stay owned by the outline and are null when it has no such storage; they must
    // not be kept beyond its life.
    const Tixy* points() const { return Fpoints.get(); }
    const TVect* radii() const { return Fradii.get(); }
    const Tixy* radiiXY() const { return FradiiXY.get(); }

private:
    void checkChainPosition(int i) const;
    void copyEntriesTo(TOutline& other) const;

    int Fn = 0;
    int Fmax = 0;
    int Fx1 = 0;
    int Fy1 = 0;
    double FxBar = 0.0;
    double FyBar = 0.0;
    TOutlineKind FOutlineKind;
    // One byte an entry, so a stored code lies in 0..255.
    std::vector<std::uint8_t> pChain;
    std::unique_ptr<Tixy> Fpoints;
    std::unique_ptr<TVect> Fradii;
    std::unique_ptr<Tixy> FradiiXY;
    bool Fclockwise = false;
    int FhObj = -1;
};

using TOutlineList = TOwningList<TOutline>;

}  // namespace vek
