// base/fonts.cpp: the built-in font table over the faces embedded by builtin_fonts.S.
#include "base/fonts.h"

extern "C" {
// The arrays are declared without a bound, so sizeof cannot give their length here; it has to come
// from varnel_font_sizes. C linkage keeps the symbol names unmangled, so each must match the
// embedded symbol letter for letter.
extern const uint8_t varnel_font_sans_regular[];
extern const uint8_t varnel_font_sans_bold[];
extern const uint8_t varnel_font_mono_regular[];
extern const uint8_t varnel_font_sans_italic[];
extern const uint8_t varnel_font_sans_bold_italic[];
extern const uint8_t varnel_font_mono_bold[];
// Byte counts of the six faces, in the order of the declarations above: 0 is sans regular, 3 sans
// italic, 5 mono bold. This is not the Font_Slot order, which leaves a gap at 3.
extern const uint64_t varnel_font_sizes[6];
}

namespace base {

namespace {

// Pairs a face's first byte with its length. `index` counts embedded faces, not slots, and nothing
// ties it to `data`: a mismatched pair compiles and gives a span that is too short or runs past
// the face.
std::span<const uint8_t> face(const uint8_t* data, int index) {
    return {data, static_cast<size_t>(varnel_font_sizes[index])};
}

}  // namespace

// Gives a view of the one shared table. The fixed extent makes the slot count part of the type, so
// callers need no size check of their own.
std::span<const Builtin_Font, font_slot_count> builtin_fonts() {
    // Filled on the first call, since the sizes are not known to the compiler, and kept until the
    // program ends; C++ runs this initialisation once even when threads race to it. Rows stand in
    // Font_Slot order, so a row's position is its slot. After the empty row 3 the two numberings
    // part: Sans_Italic is slot 4 but size 3, Mono_Bold slot 6 but size 5. An empty row must stay,
    // or every later face moves down one slot.
    static const Builtin_Font table[font_slot_count] = {
        {"IBMPlexSans_400Regular.ttf", face(varnel_font_sans_regular, 0)},
        {"IBMPlexSans_700Bold.ttf", face(varnel_font_sans_bold, 1)},
        {"IBMPlexMono_400Regular.ttf", face(varnel_font_mono_regular, 2)},
        {"", {}},
        {"IBMPlexSans_400Regular_Italic.ttf", face(varnel_font_sans_italic, 3)},
        {"IBMPlexSans_700Bold_Italic.ttf", face(varnel_font_sans_bold_italic, 4)},
        {"IBMPlexMono_700Bold.ttf", face(varnel_font_mono_bold, 5)},
        {"", {}},
    };
    return std::span<const Builtin_Font, font_slot_count>(table);
}

// The reference points into the static table, so it may be kept for the life of the program. An
// empty slot gives a row with no data, which the caller has to check for.
const Builtin_Font& builtin_font(Font_Slot slot) {
    // The index is not checked: `slot` must be one of the enumerators, 0 to 7.
    return builtin_fonts()[static_cast<int>(slot)];
}

std::string_view builtin_fonts_license() {
    // The text is three raw literals that the compiler joins with nothing between them. The breaks
    // fall inside words ("contri" and "buted", "TR" and "ADEMARK"), so a space or newline added at
    // a break would show up in the text. The lic delimiter lets quotes and parentheses stand
    // unescaped.
    static constexpr std::string_view text =
    R"lic(Copyright © 2017 IBM Corp. with Reserved Font Name "Plex"

This Font Software is licensed under the SIL Open Font License, Version 1.1.

This license is copied below, and is also available with a FAQ at: http://scripts.sil.org/OFL


-----------------------------------------------------------
SIL OPEN FONT LICENSE Version 1.1 - 26 February 2007
-----------------------------------------------------------

PREAMBLE
The goals of the Open Font License (OFL) are to stimulate worldwide
development of collaborative font projects, to support the font creation
efforts of academic and linguistic communities, and to provide a free and
open framework in which fonts may be shared and improved in partnership
with others.

The OFL allows the licensed fonts to be used, studied, modified and
redistributed freely as long as they are not sold by themselves. The
fonts, including any derivative works, can be bundled, embedded, 
redistributed and/or sold with any software provided that any reserved
names are not used by derivative works. The fonts and derivatives,
however, cannot be released under any other type of license. The
requirement for fonts to remain under this license does not apply
to any document created using the fonts or their derivatives.

DEFINITIONS
"Font Software" refers to the set of files released by the Copyright
Holder(s) under this license and clearly marked as such. This may
include source files, build scripts and documentation.

"Reserved Font Name" refers to any names specified as such after the
copyright statement(s).

"Original Version" refers to the collection of Font Software components as
distributed by the Copyright Holder(s).

"Modified Version" refers to any derivative made by adding to, deleting,
or substituting -- in part or in whole -- any of the components of the
Original Version, by changing formats or by porting the Font Software to a
new environment.

"Author" refers to any designer, engineer, programmer, technical
writer or other person who contri)lic"
    R"lic(buted to the Font Software.

PERMISSION & CONDITIONS
Permission is hereby granted, free of charge, to any person obtaining
a copy of the Font Software, to use, study, copy, merge, embed, modify,
redistribute, and sell modified and unmodified copies of the Font
Software, subject to the following conditions:

1) Neither the Font Software nor any of its individual components,
in Original or Modified Versions, may be sold by itself.

2) Original or Modified Versions of the Font Software may be bundled,
redistributed and/or sold with any software, provided that each copy
contains the above copyright notice and this license. These can be
included either as stand-alone text files, human-readable headers or
in the appropriate machine-readable metadata fields within text or
binary files as long as those fields can be easily viewed by the user.

3) No Modified Version of the Font Software may use the Reserved Font
Name(s) unless explicit written permission is granted by the corresponding
Copyright Holder. This restriction only applies to the primary font name as
presented to the users.

4) The name(s) of the Copyright Holder(s) or the Author(s) of the Font
Software shall not be used to promote, endorse or advertise any
Modified Version, except to acknowledge the contribution(s) of the
Copyright Holder(s) and the Author(s) or with their explicit written
permission.

5) The Font Software, modified or unmodified, in part or in whole,
must be distributed entirely under this license, and must not be
distributed under any other license. The requirement for fonts to
remain under this license does not apply to any document created
using the Font Software.

TERMINATION
This license becomes null and void if any of the above conditions are
not met.

DISCLAIMER
THE FONT SOFTWARE IS PROVIDED "AS IS", WITHOUT WARRANTY OF ANY KIND,
EXPRESS OR IMPLIED, INCLUDING BUT NOT LIMITED TO ANY WARRANTIES OF
MERCHANTABILITY, FITNESS FOR A PARTICULAR PURPOSE AND NONINFRINGEMENT
OF COPYRIGHT, PATENT, TR)lic"
    R"lic(ADEMARK, OR OTHER RIGHT. IN NO EVENT SHALL THE
COPYRIGHT HOLDER BE LIABLE FOR ANY CLAIM, DAMAGES OR OTHER LIABILITY,
INCLUDING ANY GENERAL, SPECIAL, INDIRECT, INCIDENTAL, OR CONSEQUENTIAL
DAMAGES, WHETHER IN AN ACTION OF CONTRACT, TORT OR OTHERWISE, ARISING
FROM, OUT OF THE USE OR INABILITY TO USE THE FONT SOFTWARE OR FROM
OTHER DEALINGS IN THE FONT SOFTWARE.
)lic";
    // The view refers to static storage and stays valid after the return.
    return text;
}

}  // namespace base
