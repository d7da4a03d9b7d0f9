#pragma once
// The specimens' variables: a table of factors (texts) and covariates
// (numbers) with one row per specimen, read from a file or made from the
// specimens' IDs; the factor that forms the groups; the group means of the
// pooled superimposition.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/Specimen.h"
#include "io/CsvTable.h"

namespace vek {

struct SpecimenVariables {
    struct Column {
        std::string name;
        // A factor's levels in sorted order and each specimen's level
        // (0-based); a covariate's values. Specimens in file order.
        std::vector<std::string> levels;
        std::vector<int> level;
        std::vector<double> value;
        bool IsFactor() const { return !levels.empty(); }
    };
    std::vector<Column> columns;
    std::string source;  // the file, or "IDs matching REGEX"
    int group = -1;      // the column that forms the groups; -1: no factor

    const Column* Find(const std::string& name) const;
    const Column* Group() const { return group >= 0 ? &columns[static_cast<std::size_t>(group)] : nullptr; }
    std::vector<std::string> Names() const;
    // Each specimen's group name; empty without a factor.
    std::vector<std::string> GroupOfSpecimens() const;
};

// Reads a table for the specimens of data (or the labels and groups of a
// file of forms that carries them, such as Morphologika's [labels] and
// [groups], matched by the names of its specimens, or by their order when
// the names are not all there and distinct): a header row, a column "id"
// matched to the specimens' IDs or a column "index" (1..N, file order),
// every other column a covariate when all its fields are numbers and a
// factor otherwise. The group is the first factor. Raises EvekException
// naming the file and line for: no id or index column, a specimen the table
// lacks, a specimen named twice, a row that names no specimen, an empty
// field.
SpecimenVariables ReadVariablesTable(const std::string& fileName, const TdataList& data);
// The same from a table already read; source names it in messages.
SpecimenVariables VariablesFromTable(CsvTable table, const std::string& source, const TdataList& data);
// The table of the labels of labelled (TdataList::LabelNames and each
// specimen's LabelValues): a column id (or index) and one per label.
CsvTable LabelTable(const TdataList& labelled);

// A factor "group" from the first capture group of a regular expression
// (ECMAScript) searched in each ID. Raises for an expression that does not
// compile or has no capture group, and for an ID it does not match.
SpecimenVariables VariablesFromIds(const std::string& pattern, const TdataList& data);

// Makes the factor of that name the group; raises, listing the factors,
// when there is none of that name.
void ChooseGroup(SpecimenVariables& variables, const std::string& name);

// The mean of each group's aligned specimens (the pooled superimposition),
// named by its group, groups in level order.
std::vector<std::shared_ptr<const TSpecimen>> GroupMeans(const TdataList& aligned, const SpecimenVariables::Column& group);

// The group mean of that name; raises, listing the groups, when there is none.
std::shared_ptr<const TSpecimen> GroupMeanNamed(const std::vector<std::shared_ptr<const TSpecimen>>& means,
                                                const std::string& name);

}  // namespace vek
