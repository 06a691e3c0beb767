// The predefined text views. Every view has spacing 0/0, L number 0 of
// kind t, angle 0, E mode n, write mode s (copy), foreground 1 and
// background 0; they differ in font, justification, alignment character,
// flags and tab sets.

#include "data/screens/views/text_views.h"

namespace romdata {
namespace {

using input::TextViewDefinition;
using input::TextViewRecord;
namespace H = input::HorizontalJustification;
namespace V = input::VerticalJustification;

constexpr std::uint8_t kProportional = input::TextViewFlag::proportional;
// No flag set, so the proportional bit is off; only view 3 uses it, with font 6.
constexpr std::uint8_t kFixedCells = 0;
constexpr std::uint8_t kLKindT = 1;
constexpr std::uint8_t kEModeN = 0;

// Flags come before the tab set, so view 22 has to write out kProportional to reach its tab set 1.
constexpr TextViewDefinition view(std::int16_t font, std::uint8_t horizontal, std::uint8_t vertical, char kCharacter,
                                  std::uint8_t flags = kProportional, std::uint16_t horizontalTabs = 0) {
    // Filled by position in the order of the record. The cast is needed because char may be
    // signed, and braces refuse a narrowing conversion.
    return {TextViewRecord{font, 0, 0, 0, kLKindT, 0, horizontal, vertical, static_cast<std::uint8_t>(kCharacter),
                           kEModeN, input::TextWriteMode::copy, flags, 1, 0},
            horizontalTabs, 2};
}

// Closes the list of stops in a tab set; a set that begins with it has no stops.
constexpr std::int16_t kEnd = input::kTabStopsEnd;

}  // namespace

// The position is the view's number, so new rows belong at the end. Only views 16 to 21 align at a
// character, '.' or a blank; the others carry '#'.
constexpr std::array<TextViewDefinition, input::kTextViews> kTextViews{{
    /*  0 */ view(0, H::left, V::s, '#'),
    /*  1 */ view(0, H::centre, V::s, '#'),
    /*  2 */ view(0, H::right, V::s, '#'),
    /*  3 */ view(6, H::left, V::s, '#', kFixedCells),
    /*  4 */ view(1, H::left, V::s, '#'),
    /*  5 */ view(1, H::centre, V::s, '#'),
    /*  6 */ view(1, H::right, V::s, '#'),
    /*  7 */ view(8, H::right, V::s, '#'),
    /*  8 */ view(2, H::left, V::s, '#'),
    /*  9 */ view(2, H::right, V::s, '#'),
    /* 10 */ view(2, H::centre, V::s, '#'),
    /* 11 */ view(3, H::right, V::s, '#'),
    /* 12 */ view(3, H::left, V::s, '#'),
    /* 13 */ view(4, H::right, V::s, '#'),
    /* 14 */ view(4, H::left, V::s, '#'),
    /* 15 */ view(5, H::right, V::s, '#'),
    /* 16 */ view(0, H::atCharacter, V::s, '.'),
    /* 17 */ view(0, H::atCharacter, V::s, ' '),
    /* 18 */ view(1, H::atCharacter, V::s, '.'),
    /* 19 */ view(1, H::atCharacter, V::s, ' '),
    /* 20 */ view(2, H::atCharacter, V::s, ' '),
    /* 21 */ view(4, H::atCharacter, V::s, ' '),
    /* 22 */ view(1, H::left, V::t, '#', kProportional, 1),
    /* 23 */ view(7, H::left, V::s, '#'),
}};

// Set 1 has six stops in rising order, from 20 to 384, and view 22 is the one that names it. Sets
// 0 and 2 are empty.
constexpr std::array<input::TabSet, input::kTabSets> kTabSets{{
    {8, {kEnd}},
    {8, {20, 86, 278, 324, 348, 384, kEnd}},
    {8, {kEnd}},
}};

}  // namespace romdata
