/*
 * Stores, copies and reflects outlines in whichever representation their kind calls for. The
 * constructor allocates the storage of its own kind, and the setters throw when the storage they
 * write to is absent. Positions are 1-based, and writing past Fn raises Fn to that position, so Fn
 * follows the furthest entry written. CopyTo, CreateCopy and CreateCopyRefl can fill an existing
 * destination through copyEntriesTo, which moves the entries and then settles the count.
 */
#include "Outline.h"

#include "EvekException.h"

namespace vek {

TOutline::TOutline(int max, int x1, int y1, TOutlineKind kind, double xBar, double yBar)
    : Fmax(max), Fx1(x1), Fy1(y1), FxBar(xBar), FyBar(yBar), FOutlineKind(kind) {
    if (max < 0) throw ERangeError("Range check error: negative outline size");
    switch (kind) {
        case TOutlineKind::OutlineChain:
            if (max > MaxChainCodes) throw ERangeError("Range check error: more than 12000 chain codes");
            pChain.assign(static_cast<std::size_t>(max), 0);
            break;
        case TOutlineKind::OutlineRadii: Fradii = std::make_unique<TVect>(max); break;
        case TOutlineKind::OutlineRadiiXY: FradiiXY = std::make_unique<Tixy>(max); break;
        case TOutlineKind::OutlineXY: Fpoints = std::make_unique<Tixy>(max); break;
    }
}

TOutline::TOutline(const TOutline& other)
    : Fn(other.Fn),
      Fmax(other.Fmax),
      Fx1(other.Fx1),
      Fy1(other.Fy1),
      FxBar(other.FxBar),
      FyBar(other.FyBar),
      FOutlineKind(other.FOutlineKind),
      pChain(other.pChain),
      Fpoints(other.Fpoints ? std::make_unique<Tixy>(*other.Fpoints) : nullptr),
      Fradii(other.Fradii ? std::make_unique<TVect>(*other.Fradii) : nullptr),
      FradiiXY(other.FradiiXY ? std::make_unique<Tixy>(*other.FradiiXY) : nullptr),
      Fclockwise(other.Fclockwise),
      FhObj(other.FhObj) {}

// Copies first and swaps after, so an allocation that throws leaves this outline as it was; the
// old storage goes with the local copy.
TOutline& TOutline::operator=(const TOutline& other) {
    if (this != &other) {
        TOutline copy(other);
        std::swap(Fn, copy.Fn);
        std::swap(Fmax, copy.Fmax);
        std::swap(Fx1, copy.Fx1);
        std::swap(Fy1, copy.Fy1);
        std::swap(FxBar, copy.FxBar);
        std::swap(FyBar, copy.FyBar);
        std::swap(FOutlineKind, copy.FOutlineKind);
        std::swap(pChain, copy.pChain);
        std::swap(Fpoints, copy.Fpoints);
        std::swap(Fradii, copy.Fradii);
        std::swap(FradiiXY, copy.FradiiXY);
        std::swap(Fclockwise, copy.Fclockwise);
        std::swap(FhObj, copy.FhObj);
    }
    return *this;
}

void TOutline::checkChainPosition(int i) const {
    // Beyond the allocated codes is outside the chain as well.
    if (i < 1 || i > MaxChainCodes || i > static_cast<int>(pChain.size()))
        throw ERangeError("Range check error: chain position " + std::to_string(i));
}

// A position past Fn reads as 0 without an error, even beyond the capacity; a position below 1
// throws.
int TOutline::geti(int i) const {
    if (i > Fn) return 0;
    checkChainPosition(i);
    return pChain[static_cast<std::size_t>(i - 1)];
}

// Codes are kept in one byte, so -1 is stored as 255; ChainStep takes both to step 7, as 255 % 8
// is 7 and -1 + 8 is 7.
void TOutline::Puti(int i, int code) {
    checkChainPosition(i);
    pChain[static_cast<std::size_t>(i - 1)] = static_cast<std::uint8_t>(code);
    if (i > Fn) Fn = i;
}

void TOutline::add(int code) {
    // When the outline is full Fn stays put and the last code is overwritten: with Fmax 3, a
    // fourth add replaces code 3.
    if (Fn < Fmax) ++Fn;
    if (Fn < 1) return;  // an outline of no capacity keeps nothing
    Puti(Fn, code);
}

Ticoords TOutline::ChainStep(int code) {
    static const Ticoords steps[8] = {{1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}, {0, -1}, {1, -1}};
    int c = code % 8;
    // C++ gives a negative remainder for a negative code: -3 % 8 is -3, and adding 8 gives 5, the
    // step (-1, -1).
    if (c < 0) c += 8;
    return steps[c];
}

double TOutline::getri(int i) const {
    if (i > Fn) return 0.0;
    if (!Fradii) throw EvekException("Wrong outline kind in getri");
    return Fradii->geti(i);
}

void TOutline::putri(int i, double r) {
    if (!Fradii) throw EvekException("Wrong outline kind in putri");
    Fradii->Puti(i, r);
    if (i > Fn) Fn = i;
}

int TOutline::getRij(int i, int j) const {
    if (i > Fn) return 0;
    if (!FradiiXY) throw EvekException("Wrong outline kind in getRij");
    return FradiiXY->Getij(i, j);
}

void TOutline::putRij(int i, int j, int v) {
    if (!FradiiXY) throw EvekException("Wrong outline kind in putRij");
    FradiiXY->Putij(i, j, v);
    if (i > Fn) Fn = i;
}

int TOutline::getPij(int i, int j) const {
    if (!Fpoints) throw EvekException("Wrong outline kind in getPij");
    return Fpoints->Getij(i, j);
}

void TOutline::putPij(int i, int j, int v) {
    if (!Fpoints) throw EvekException("Wrong outline kind in putPij");
    Fpoints->Putij(i, j, v);
    if (i > Fn) Fn = i;
}

void TOutline::copyEntriesTo(TOutline& other) const {
    const int count = Fn;
    if (!pChain.empty() || FOutlineKind == TOutlineKind::OutlineChain)
        for (int i = 1; i <= count; ++i) other.Puti(i, pChain[static_cast<std::size_t>(i - 1)]);
    if (Fradii)
        for (int i = 1; i <= count; ++i) other.putri(i, Fradii->geti(i));
    if (FradiiXY)
        for (int i = 1; i <= count; ++i) other.FradiiXY ? other.FradiiXY->PutXY(i, FradiiXY->GetXY(i)) : void();
    if (Fpoints)
        for (int i = 1; i <= count; ++i) other.Fpoints ? other.Fpoints->PutXY(i, Fpoints->GetXY(i)) : void();
    // The setters can only raise Fn, so a destination that held more entries gets the shorter
    // count here.
    other.Fn = Fn;
    other.FhObj = FhObj;
}

void TOutline::CopyTo(std::unique_ptr<TOutline>& other) const {
    if (!other) other = std::make_unique<TOutline>(Fmax, Fx1, Fy1, FOutlineKind, FxBar, FyBar);
    other->Fclockwise = Fclockwise;
    copyEntriesTo(*other);
}

// Unlike CopyTo, this leaves the direction flag of the destination alone. In both, an existing
// destination keeps its own capacity, origin and centre.
void TOutline::CreateCopy(std::unique_ptr<TOutline>& another) const {
    if (!another) another = std::make_unique<TOutline>(Fmax, Fx1, Fy1, FOutlineKind, FxBar, FyBar);
    copyEntriesTo(*another);
}

void TOutline::CreateCopyRefl(std::unique_ptr<TOutline>& another, double base) const {
    // Reflect into a scratch copy first so that a range error leaves another as it was.
    auto copy = std::make_unique<TOutline>(*this);
    if (copy->Fpoints)
        for (int i = 1; i <= copy->Fpoints->n(); ++i) {
            Ticoords p = copy->Fpoints->GetXY(i);
            // Mirrors y about base / 2: with base 100, y 30 becomes 70.
            p.y = RoundToInt32(base - p.y);
            copy->Fpoints->PutXY(i, p);
        }
    if (!another) {
        another = std::move(copy);
        return;
    }
    copy->CopyTo(another);
}

void TOutline::TruncateRadii(int nNew) {
    auto fresh = std::make_unique<TVect>(nNew);
    // getri gives 0 past Fn, so asking for more radii than there are pads with zeros: from 5 to 8,
    // entries 6 to 8 are 0.
    for (int i = 1; i <= nNew; ++i) fresh->Puti(i, getri(i));
    Fradii = std::move(fresh);
    Fn = nNew;
    Fmax = nNew;
}

}  // namespace vek
