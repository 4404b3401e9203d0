// varnel/shell/fallback_fonts.h: the system fonts that draw what the built-in faces lack
// (Chinese, Japanese and Korean script, emoji): the first file of a fixed list that exists, and
// for the scripts it does not cover, the fonts the desktop's font lookup (fontconfig) names.
#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace varnel {

// The characters a fallback must draw, one of each script the built-in faces lack.
constexpr char32_t fallback_samples[] = {U'\u4E2D', U'\u3042', U'\uD55C', U'\U0001F600'};

// The system fallback fonts: the first readable file of `fixed`, then for each of `samples`
// that the files chosen so far lack, the file fontconfig matches for it when that file has
// it (its first face, the one the renderer loads). Each file once, in that order; none when
// nothing is found. fontconfig reads its configuration as the desktop does (FONTCONFIG_FILE
// included) and nothing of it is kept.
std::vector<std::string> fallback_font_files(std::span<const std::string> fixed, std::span<const char32_t> samples);

// The fixed list: the files the program has always looked for first.
std::span<const std::string> fallback_font_places();

// The bytes of fallback_font_files over the fixed list and the samples, each kept as read;
// unreadable files left out.
std::vector<std::string> load_fallback_fonts();

}  // namespace varnel
