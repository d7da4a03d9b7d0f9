#pragma once
// Morphologika files (.txt): sections [individuals], [landmarks],
// [dimensions], [names], [labels] with [labelvalues], [groups], [rawpoints]
// (individuals apart by lines that begin with "'") and [wireframe]. Lines
// that begin with "'" are comments; sections are named in any case.
#include <memory>
#include <string>
#include <string_view>

#include "core/Progress.h"
#include "core/Specimen.h"

namespace vek {

class TextReader;

// Whether the text (a file's first lines) is a Morphologika file: its first
// line that is neither blank nor a comment is a section heading.
bool LooksLikeMorphologika(std::string_view head);

// Names become the IDs; [labels]/[labelvalues] and [groups] (as the label
// "group") the list's LabelNames and each specimen's LabelValues;
// [wireframe] the list's Wireframe. "NA" marks a coordinate not measured.
// Reference mode keeps the first individual. Raises with the reason.
bool ReadMorphologika(TextReader& f, std::unique_ptr<TSpecimen>& specimen, ProgressSpan progress);
bool ReadMorphologika(TextReader& f, std::unique_ptr<TdataList>& list, ProgressSpan progress);

void WriteMorphologika(const TdataList& list, const std::string& fileName);
void WriteMorphologikaForm(const Txy& points, const std::string& fileName, const std::string& comment);

}  // namespace vek
