#pragma once
// Links between landmarks (drawn as segments) and sliders (semilandmarks with
// the neighbours that set their sliding direction), read from matrix files.
#include <memory>
#include <optional>
#include <string>

#include "AnalysisOptions.h"
#include "core/Hooks.h"
#include "core/Matrix.h"
#include "core/Specimen.h"

namespace vek {

struct LinksSliders {
    std::shared_ptr<const Tmatrix> LinksMx;  // nLinks x 2
    int nLinks = 0;
    std::string LinksFn;
    std::shared_ptr<const Tmatrix> SlidersMx;  // nSliders x 3: before, sliding landmark, after
    int nSliders = 0;
    std::string SlidersFn;
    TSetOfByte SliderSet;  // column 2 of SlidersMx, modulo 256

    // A sliders file is loaded (sliding can be switched on).
    bool SlidersLoaded() const { return SlidersMx != nullptr; }
    // Sliding happens only when it is asked for and there are sliders.
    bool SlidingOn(const AnalysisOptions& options) const { return options.slide && nSliders > 0; }
    // "N links, M sliders".
    std::string DefinitionsText() const;

    // A chosen file (or none when the dialog was cancelled). A file that
    // cannot be read ends as a cancel and the error is raised afterwards.
    // With nLM above 0, a row naming a landmark outside 1..nLM is such an
    // error, naming the file, the row and the landmark.
    void LoadLinks(const std::optional<std::string>& fileName, const AddProc& report, int nLM = 0);
    void LoadSliders(const std::optional<std::string>& fileName, const AddProc& report, int nLM = 0);
    void DropLinks();
    void DropSliders();
    // Sliders made by the program (from the curves of fileName), in place of
    // any loaded; rows of before, sliding landmark, after.
    void UseSliders(std::unique_ptr<Tmatrix> sliders, const std::string& fileName);
    // Links that came with the data file, unless a links file is loaded.
    void UseLinks(std::unique_ptr<Tmatrix> links, const std::string& fileName);
};

// Names of the four sliding methods, 1 to 4.
const char* SlideMethodName(unsigned method);

}  // namespace vek
