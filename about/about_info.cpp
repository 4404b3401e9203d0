// about/about_info.cpp: the product information and the licence list over the embedded files.
#include <iterator>

#include "about/about.h"
#include "base/fonts.h"

#ifndef VARNEL_BUILD_ID
// A fallback only: a definition supplied by the build takes its place.
#define VARNEL_BUILD_ID ""
#endif
#ifndef VARNEL_SKILLS_REPOSITORY
#define VARNEL_SKILLS_REPOSITORY ""
#endif

extern "C" {
// C linkage keeps these names unmangled, so that they match the symbols of the assembly file. The
// arrays are declared without a length; varnel_about_sizes supplies it.
extern const uint8_t varnel_about_icon[];
extern const uint8_t varnel_about_license_curl[];
extern const uint8_t varnel_about_license_cairo[];
extern const uint8_t varnel_about_license_pixman[];
extern const uint8_t varnel_about_license_freetype[];
extern const uint8_t varnel_about_license_harfbuzz[];
extern const uint8_t varnel_about_license_utf8proc[];
extern const uint8_t varnel_about_license_openssl[];
extern const uint8_t varnel_about_license_zlib[];
extern const uint8_t varnel_about_license_libpng[];
extern const uint8_t varnel_about_license_hsluv[];
extern const uint8_t varnel_about_license_x11[];
// Byte counts indexed by Embedded, from 0 for the icon to 11 for the X11 licence. A new file needs
// a place here, in the enum, in embedded_data and in about_data.S, at the same position in each.
extern const uint64_t varnel_about_sizes[12];
}

namespace about {

namespace {

// The embedded files, in the order of about_data.S.
enum class Embedded : size_t {
    Icon_Png, Curl, Cairo, Pixman, Freetype, Harfbuzz, Utf8proc, Openssl, Zlib, Libpng, Hsluv, X11
};
constexpr const uint8_t* embedded_data[] = {
    varnel_about_icon,           varnel_about_license_curl,     varnel_about_license_cairo,
    varnel_about_license_pixman, varnel_about_license_freetype, varnel_about_license_harfbuzz,
    varnel_about_license_utf8proc, varnel_about_license_openssl, varnel_about_license_zlib,
    varnel_about_license_libpng, varnel_about_license_hsluv,    varnel_about_license_x11,
};
// X11 is 11, so there must be 12 pointers. This catches a missing or surplus one, but not two that
// are swapped.
static_assert(std::size(embedded_data) == size_t(Embedded::X11) + 1);

std::string_view text_of(Embedded e) {
    // One index picks both the pointer and the size, so the two tables must agree in order. The
    // view lies over the embedded bytes themselves, without a copy or a closing NUL.
    return {reinterpret_cast<const char*>(embedded_data[size_t(e)]), size_t(varnel_about_sizes[size_t(e)])};
}

constexpr std::string_view skills_repository = VARNEL_SKILLS_REPOSITORY;
constexpr size_t latest_max = 32;

}  // namespace

std::span<const uint8_t> icon_png() {
    return {varnel_about_icon, size_t(varnel_about_sizes[size_t(Embedded::Icon_Png)])};
}

Info about_info(std::string_view version, std::string_view latest, std::string_view download_url) {
    Info info;
    info.name = "Varnel";
    info.description = "A native board for the task files your coding agents write.";
    // Kept as a view, so the caller's version text must outlive the Info; the latest version and
    // the download address below are copied into strings.
    info.version = version;
    info.build = VARNEL_BUILD_ID;
    info.icon = icon_png();
    info.link_text = skills_repository;
    if (!skills_repository.empty()) info.link_value = "https://" + std::string(skills_repository);
    // Counted in bytes: a text of 40 keeps its first 32, a shorter one stays whole.
    info.latest_version = std::string(latest.substr(0, latest_max));
    info.download_url = std::string(download_url);
    return info;
}

std::span<const License_Entry> about_licenses() {
    // Every library the program links, and what it contains of others' work.
    static const License_Entry entries[] = {
        {"curl", "curl", text_of(Embedded::Curl)},
        {"OpenSSL", "Apache-2.0", text_of(Embedded::Openssl)},
        {"Cairo", "LGPL-2.1 or MPL-1.1", text_of(Embedded::Cairo)},
        {"pixman", "MIT", text_of(Embedded::Pixman)},
        {"FreeType", "FreeType License", text_of(Embedded::Freetype)},
        {"HarfBuzz", "Old MIT", text_of(Embedded::Harfbuzz)},
        {"libpng", "libpng License v2", text_of(Embedded::Libpng)},
        {"zlib", "zlib", text_of(Embedded::Zlib)},
        {"utf8proc", "MIT", text_of(Embedded::Utf8proc)},
        {"libX11 and libXext", "MIT/X11", text_of(Embedded::X11)},
        {"IBM Plex", "SIL Open Font License 1.1", base::builtin_fonts_license()},
        {"HSLuv", "MIT", text_of(Embedded::Hsluv)},
    };
    // The array is static and built on the first call, so the returned span stays valid
    // afterwards.
    return entries;
}

void open(State* state) {
    state->open = true;
    state->licenses = false;
    state->copied = false;
}

}  // namespace about
