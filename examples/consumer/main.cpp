// Reads a landmark file (.vek) with the vekWarp engine and prints the GPA
// consensus of its specimens, one landmark per line: x y.
#include <cstdio>
#include <exception>
#include <memory>

#include "analysis/Consensus.h"
#include "core/TextReader.h"
#include "io/LandmarkReader.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: consensus FILE.vek\n");
        return 2;
    }
    try {
        vek::TextReader reader = vek::TextReader::FromFile(argv[1]);
        std::unique_ptr<vek::TdataList> specimens;
        if (!vek::ReadLandmarkFile(reader, specimens, vek::NoProgress()) || !specimens || specimens->Count() == 0) {
            std::fprintf(stderr, "%s: no specimens\n", argv[1]);
            return 1;
        }
        const vek::ConsensusResult gpa = vek::ComputeConsensus(*specimens, vek::NoProgress());
        std::printf("Consensus of %d specimens, %d landmarks\n", specimens->Count(), gpa.consensus->nLM());
        // Landmarks are numbered from 1, as in the files and reports.
        for (int i = 1; i <= gpa.consensus->nLM(); ++i) {
            const vek::Tcoords p = gpa.consensus->GetXY(i);
            std::printf("%.6f %.6f\n", p.x, p.y);
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s: %s\n", argv[1], e.what());
        return 1;
    }
    return 0;
}
