/*
 * Gives every specimen its factors and covariates, and averages aligned specimens by group. Tables
 * from a file and tables made of a form file's labels both pass through VariablesFromTable, which
 * matches rows to specimens and puts the values into specimen order. VariablesFromIds instead cuts
 * one factor out of the IDs. Both set the group column, which ChooseGroup can change afterwards.
 * GroupMeans then takes a factor column and relies on its levels being in the order of the aligned
 * list. Input that cannot be matched in full raises an EvekException rather than leaving gaps.
 */
#include "Variables.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>
#include <regex>
#include <set>

#include "core/EvekException.h"
#include "core/Format.h"
#include "core/TextReader.h"
#include "core/TextUtil.h"
#include "io/FileFormats.h"
#include "io/ReadLocation.h"

namespace vek {

namespace {

// Carriage returns are cut too, so text with Windows line ends compares equal. A text of blanks
// alone returns early, because substr from npos would throw.
std::string trimmed(const std::string& s) {
    const std::size_t a = s.find_first_not_of(" \t\r");
    if (a == std::string::npos) return {};
    return s.substr(a, s.find_last_not_of(" \t\r") - a + 1);
}

// The whole text must be one finite number: 1.5 passes, while an empty text, 1.5mm, inf and nan do
// not. from_chars ignores the locale, so the decimal sign is a point on every system.
std::optional<double> number(const std::string& text) {
    double v = 0.0;
    const char* end = text.data() + text.size();
    const auto res = std::from_chars(text.data(), end, v);
    if (res.ec != std::errc() || res.ptr != end || !std::isfinite(v)) return std::nullopt;
    return v;
}

std::string specimenName(const TdataList& data, int k) {
    const std::string id(Trim(data[k].ID()));
    return id.empty() ? Format("specimen %d", k + 1) : Format("specimen %d (%s)", k + 1, id);
}

// A column of texts, one per specimen: a covariate when every text is a number.
SpecimenVariables::Column column(const std::string& name, const std::vector<std::string>& texts) {
    // A column gets either values or levels, never both, since IsFactor tells the two kinds apart
    // by whether levels is empty. One text that is no number makes the whole column a factor.
    SpecimenVariables::Column c;
    c.name = name;
    bool numbers = !texts.empty();
    for (const std::string& t : texts)
        if (!number(t)) numbers = false;
    if (numbers) {
        for (const std::string& t : texts) c.value.push_back(*number(t));
        return c;
    }
    // Sorting and removing repeats gives the distinct levels, in which lower_bound then finds each
    // text's position. The texts b, a, b give the levels a, b and the level numbers 1, 0, 1.
    c.levels = texts;
    std::sort(c.levels.begin(), c.levels.end());
    c.levels.erase(std::unique(c.levels.begin(), c.levels.end()), c.levels.end());
    for (const std::string& t : texts)
        c.level.push_back(static_cast<int>(std::lower_bound(c.levels.begin(), c.levels.end(), t) - c.levels.begin()));
    return c;
}

// Returns a position rather than a pointer, as that is what the group field holds. The value -1
// stands for no factor.
int firstFactor(const SpecimenVariables& v) {
    for (std::size_t k = 0; k < v.columns.size(); ++k)
        if (v.columns[k].IsFactor()) return static_cast<int>(k);
    return -1;
}

}  // namespace

// The pointer leads into columns, so it holds only until that vector changes.
const SpecimenVariables::Column* SpecimenVariables::Find(const std::string& name) const {
    for (const Column& c : columns)
        if (c.name == name) return &c;
    return nullptr;
}

std::vector<std::string> SpecimenVariables::Names() const {
    std::vector<std::string> names;
    for (const Column& c : columns) names.push_back(c.name);
    return names;
}

// Turns the level numbers back into names, one per specimen in the specimens' order.
std::vector<std::string> SpecimenVariables::GroupOfSpecimens() const {
    std::vector<std::string> out;
    if (const Column* g = Group())
        for (int l : g->level) out.push_back(g->levels[static_cast<std::size_t>(l)]);
    return out;
}

CsvTable LabelTable(const TdataList& labelled) {
    CsvTable t;
    std::set<std::string> ids;
    bool named = true;
    for (int k = 0; k < labelled.Count(); ++k) {
        const std::string id(Trim(labelled[k].ID()));
        // insert reports false for an ID seen before. A single empty or repeated ID makes the
        // whole table use index, since a key column must identify every row.
        named = named && !id.empty() && ids.insert(id).second;
    }
    t.names.push_back(named ? "id" : "index");
    for (const std::string& n : labelled.LabelNames()) t.names.push_back(n);
    for (int k = 0; k < labelled.Count(); ++k) {
        std::vector<std::string> row{named ? std::string(Trim(labelled[k].ID())) : std::to_string(k + 1)};
        const std::vector<std::string>& values = labelled[k].LabelValues();
        // A specimen with fewer values than there are label names gets empty fields, which
        // VariablesFromTable then refuses by column name.
        for (std::size_t c = 0; c < labelled.LabelNames().size(); ++c) row.push_back(c < values.size() ? values[c] : "");
        t.rows.push_back(std::move(row));
        // lines runs parallel to rows. A 0 says that the row has no line in a file, and the
        // messages then leave the line out.
        t.lines.push_back(0);
    }
    return t;
}

// A format that reads tables takes precedence. Only when there is none is the file tried as forms,
// and its labels are then turned into a table, so both ways end in the same checks.
SpecimenVariables ReadVariablesTable(const std::string& fileName, const TdataList& data) {
    // A file of forms that carries its specimens' labels serves as well.
    if (!FindFileFormat(fileName, FileUse::ReadTable))
        if (const FileFormat* forms = FindFileFormat(fileName, FileUse::ReadForms)) {
            TextReader f = TextReader::FromFile(fileName);
            std::optional<std::unique_ptr<TdataList>> list =
                WithReadLocation(fileName, f, [&] { return forms->readData(f, NoProgress()); });
            // The order of the tests matters: the optional and the pointer in it must both be
            // filled before the label names can be asked for.
            if (!list || !*list || (*list)->LabelNames().empty()) {
                EvekException e("The file holds no labels or groups of its specimens.");
                e.AddContext("in " + fileName);
                throw e;
            }
            return VariablesFromTable(LabelTable(**list), fileName, data);
        }
    const FileFormat& format = FileFormatToRead(fileName, FileUse::ReadTable);
    TextReader f = TextReader::FromFile(fileName);
    return VariablesFromTable(WithReadLocation(fileName, f, [&] { return format.readTable(f); }), fileName, data);
}

// The table is taken by value because its header and fields are trimmed in place. Matching runs
// first and columns are built last, so no column is made from a table with missing or repeated
// rows.
SpecimenVariables VariablesFromTable(CsvTable table, const std::string& fileName, const TdataList& data) {
    // Tables made of labels have no lines (0).
    const auto where = [&](int line) { return Format("in %s, line %d", fileName, line); };
    const auto refuse = [&](const std::string& message, int line) {
        EvekException e(message);
        e.AddContext(line > 0 ? where(line) : "in " + fileName);
        return e;
    };
    // Trimmed before the search below, so that a heading with blanks around it is still found as
    // id or index.
    for (std::string& n : table.names) n = trimmed(n);
    if (table.names.empty()) throw refuse("The table has no header row.", 0);
    const auto idColumn = std::find(table.names.begin(), table.names.end(), "id");
    const auto indexColumn = std::find(table.names.begin(), table.names.end(), "index");
    if (idColumn == table.names.end() && indexColumn == table.names.end())
        throw refuse("The table has no column id or index to match its rows to the specimens.", 1);
    // With both columns present id wins, and the index column is neither used for matching nor
    // kept as a variable.
    const bool byId = idColumn != table.names.end();
    const std::size_t key = static_cast<std::size_t>((byId ? idColumn : indexColumn) - table.names.begin());
    const int n = data.Count();

    std::map<std::string, int> specimenOfId;
    // IDs must be distinct only when rows are matched by them. Two empty IDs count as shared too.
    if (byId)
        for (int k = 0; k < n; ++k) {
            const auto [it, fresh] = specimenOfId.emplace(std::string(Trim(data[k].ID())), k);
            if (!fresh)
                throw refuse(Format("Specimens %d and %d share the ID %s: match the table by a column index instead.",
                                    it->second + 1, k + 1, it->first),
                             0);
        }
    // The row of each specimen.
    std::vector<int> rowOf(static_cast<std::size_t>(n), -1);
    for (std::size_t r = 0; r < table.rows.size(); ++r) {
        const int line = table.lines[r];
        for (std::string& field : table.rows[r]) field = trimmed(field);
        // Fields are read by their position in the header, so each row needs at least as many
        // fields as the header has names.
        const std::string& name = table.rows[r][key];
        int k = -1;
        // An index is read as a number, so 2 and 2.0 both name the second specimen, while 2.5, 0
        // and n + 1 leave k at -1. The range is tested before the cast to int.
        if (byId) {
            const auto it = specimenOfId.find(name);
            if (it != specimenOfId.end()) k = it->second;
        } else if (const std::optional<double> v = number(name); v && *v == std::floor(*v) && *v >= 1 && *v <= n) {
            k = static_cast<int>(*v) - 1;
        }
        if (k < 0)
            throw refuse(byId ? Format("The row names no specimen: there is no specimen with the ID %s.", name)
                              : Format("The row names no specimen: index %s is not one of 1 to %d.", name, n),
                         line);
        // An entry that is no longer -1 was claimed by an earlier row. The check must come before
        // the assignment below, which would overwrite that row's number.
        if (rowOf[static_cast<std::size_t>(k)] >= 0)
            throw refuse(line > 0 ? Format("The table names %s twice (lines %d and %d).", specimenName(data, k),
                                           table.lines[static_cast<std::size_t>(rowOf[static_cast<std::size_t>(k)])], line)
                                  : Format("The file names %s twice.", specimenName(data, k)),
                         line);
        rowOf[static_cast<std::size_t>(k)] = static_cast<int>(r);
        // Covers every column but the key, including an index or id column that is not used for
        // the match.
        for (std::size_t c = 0; c < table.names.size(); ++c)
            if (c != key && table.rows[r][c].empty())
                throw refuse(Format("The field of column %s is empty.", table.names[c]), line);
    }
    // Each row has by now claimed a specimen of its own, so when none is left without a row the
    // match is one to one.
    for (int k = 0; k < n; ++k)
        if (rowOf[static_cast<std::size_t>(k)] < 0) throw refuse(Format("The table has no row for %s.", specimenName(data, k)), 0);

    SpecimenVariables v;
    v.source = fileName;
    for (std::size_t c = 0; c < table.names.size(); ++c) {
        if (c == key || (byId && table.names[c] == "index") || (!byId && table.names[c] == "id")) continue;
        if (table.names[c].empty()) throw refuse(Format("Column %d of the header has no name.", static_cast<int>(c) + 1), 1);
        std::vector<std::string> texts;
        // Reading through rowOf puts the values into specimen order. If the rows name specimens 3,
        // 1, 2, rowOf is 1, 2, 0, and the texts are taken from rows 1, 2 and 0.
        for (int k = 0; k < n; ++k) texts.push_back(table.rows[static_cast<std::size_t>(rowOf[static_cast<std::size_t>(k)])][c]);
        v.columns.push_back(column(table.names[c], texts));
    }
    v.group = firstFactor(v);
    return v;
}

SpecimenVariables VariablesFromIds(const std::string& pattern, const TdataList& data) {
    std::regex re;
    try {
        re = std::regex(pattern, std::regex::ECMAScript);
    } catch (const std::regex_error& e) {
        throw EvekException("The pattern " + pattern + " is no regular expression: " + e.what());
    }
    // The group name is read from the first capture group, so an expression without one is refused
    // before any ID is searched.
    if (re.mark_count() < 1)
        throw EvekException("The pattern " + pattern + " has no capture group: put the part of the ID that names the "
                            "group in parentheses, as in ^(gor[fm])_");
    std::vector<std::string> texts;
    for (int k = 0; k < data.Count(); ++k) {
        std::smatch m;
        const std::string id(Trim(data[k].ID()));
        // The expression may match anywhere in the ID unless it is anchored. A capture group can
        // also stay unmatched or empty in a successful match, and neither would name a group. With
        // ^(gor[fm])_ the ID gorf_01 gives gorf.
        if (!std::regex_search(id, m, re) || !m[1].matched || m[1].length() == 0)
            throw EvekException(Format("The ID of %s does not match the pattern %s.", specimenName(data, k), pattern));
        texts.push_back(m[1].str());
    }
    SpecimenVariables v;
    v.source = "IDs matching " + pattern;
    v.columns.push_back(column("group", texts));
    // IDs that yield only digits come back from column as a covariate, which cannot form groups.
    // The values are dropped and levels are made from the texts, sorted as text: 12 comes before
    // 7.
    if (!v.columns[0].IsFactor()) {
        // Numbers taken from IDs still name groups.
        SpecimenVariables::Column& c = v.columns[0];
        c.value.clear();
        c.levels = texts;
        std::sort(c.levels.begin(), c.levels.end());
        c.levels.erase(std::unique(c.levels.begin(), c.levels.end()), c.levels.end());
        for (const std::string& t : texts)
            c.level.push_back(static_cast<int>(std::lower_bound(c.levels.begin(), c.levels.end(), t) - c.levels.begin()));
    }
    v.group = 0;
    return v;
}

// Covariates are skipped, so the name of one raises the same error as an unknown name. The group
// changes only on success.
void ChooseGroup(SpecimenVariables& v, const std::string& name) {
    std::vector<std::string> factors;
    for (std::size_t k = 0; k < v.columns.size(); ++k) {
        if (!v.columns[k].IsFactor()) continue;
        if (v.columns[k].name == name) {
            v.group = static_cast<int>(k);
            return;
        }
        factors.push_back(v.columns[k].name);
    }
    std::string list;
    for (std::size_t i = 0; i < factors.size(); ++i) list += (i ? ", " : "") + factors[i];
    throw EvekException("There is no factor " + name + " among the specimens' variables" +
                        (factors.empty() ? std::string(" (they have no factor).") : " (factors: " + list + ")."));
}

std::vector<std::shared_ptr<const TSpecimen>> GroupMeans(const TdataList& aligned, const SpecimenVariables::Column& group) {
    // The level numbers are matched to specimens by position alone, so a column of another length
    // cannot belong to this list.
    if (static_cast<int>(group.level.size()) != aligned.Count())
        throw EvekException("The groups do not belong to these specimens.");
    // The first specimen sets the landmark count that the others are checked against below.
    const int k = aligned.Count() > 0 ? aligned[0].nLM() : 0;
    std::vector<std::shared_ptr<const TSpecimen>> means;
    for (std::size_t l = 0; l < group.levels.size(); ++l) {
        auto mean = std::make_shared<TSpecimen>(k, 2);
        int count = 0;
        std::vector<Tcoords> sum(static_cast<std::size_t>(k), Tcoords{0.0, 0.0});
        // Goes through all specimens once per level and adds up those of that level. Every level
        // needs at least one specimen, as the levels made by column have, because the sums are
        // divided by count.
        for (int i = 0; i < aligned.Count(); ++i) {
            if (group.level[static_cast<std::size_t>(i)] != static_cast<int>(l)) continue;
            const TSpecimen& s = aligned[i];
            if (s.nDims() != 2 || s.nLM() != k) throw EvekException("Group means work on 2-D landmarks only.");
            for (int j = 0; j < k; ++j) sum[static_cast<std::size_t>(j)].x += s.xy()->data()[j].x, sum[static_cast<std::size_t>(j)].y += s.xy()->data()[j].y;
            ++count;
        }
        for (int j = 0; j < k; ++j)
            mean->xy()->data()[j] = {sum[static_cast<std::size_t>(j)].x / count, sum[static_cast<std::size_t>(j)].y / count};
        mean->setID(group.levels[l]);
        mean->Centroids();
        mean->MinMax();
        means.push_back(std::move(mean));
    }
    return means;
}

// Compares the name exactly and returns a pointer that shares ownership with the vector, so the
// mean outlives it. The names gathered on the way serve only the error message.
std::shared_ptr<const TSpecimen> GroupMeanNamed(const std::vector<std::shared_ptr<const TSpecimen>>& means,
                                                const std::string& name) {
    std::string list;
    for (const auto& m : means) {
        if (m->ID() == name) return m;
        list += (list.empty() ? "" : ", ") + m->ID();
    }
    throw EvekException("There is no group " + name + (list.empty() ? std::string(".") : " (groups: " + list + ")."));
}

}  // namespace vek
