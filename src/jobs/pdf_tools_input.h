#pragma once
// The PDF tools page's typed-text rules, apart from the boxes that show them: what the split-point
// box, the quality box and the pages-per-file box accept, and what each text means.
//
// Texts are GBK. A box whose text breaks its rule is corrected at once: the split-point box turns
// every full-width comma "，" into ","; then, as long as the text is not acceptable, its last
// character goes (a typed letter is removed again, a pasted text is cut back to its acceptable
// start). Pure functions; any thread; never throw.

#include <optional>
#include <string>
#include <vector>

namespace jobs {

// What a box's text comes to after the rule: the text the box must show (`text`, equal to the
// input when nothing was corrected) and the value, when the text gives one.
struct SplitPointsText {
    std::string text;
    bool corrected = false;
    // Ascending, without duplicates or 0; nothing when the corrected text is empty (the last
    // points then stay as they were).
    std::optional<std::vector<int>> points;
};

struct QualityText {
    std::string text;
    bool corrected = false;
    std::optional<int> quality; // 1..100; nothing when the corrected text is empty
};

// "splitPosEdt": numbers of one to four digits, separated by "," (a "," at the end allowed).
SplitPointsText read_split_points(const std::string& gbk_text);

// "qulityEdt": a number from 1 to 100.
QualityText read_quality(const std::string& gbk_text);

// "pageOfSplitEdt": the text's leading decimal digits; 0 for an empty box or no digits.
int read_pages_per_file(const std::string& gbk_text);

// The quality after "zoomOutBtn" (step -1) or "zoomInBtn" (step +1), from the box's text read as
// a number; nothing when the button does not change it (at 1 going down, at 100 going up).
std::optional<int> zoom_quality(const std::string& gbk_text, int step);

} // namespace jobs
