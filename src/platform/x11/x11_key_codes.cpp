#include "platform/x11/x11_key_codes.h"

#include <utility>

#include "platform/event.h"

namespace quillop {

namespace {

// evdev code, virtual key code.
constexpr std::pair<std::uint16_t, std::uint16_t> table[] = {
    {1, 53},    {2, 18},    {3, 19},    {4, 20},    {5, 21},    {6, 23},    {7, 22},    {8, 26},
    {9, 28},    {10, 25},   {11, 29},   {12, 27},   {13, 24},   {14, 51},   {15, 48},   {16, 12},
    {17, 13},   {18, 14},   {19, 15},   {20, 17},   {21, 16},   {22, 32},   {23, 34},   {24, 31},
    {25, 35},   {26, 33},   {27, 30},   {28, 36},   {29, 55},   {30, 0},    {31, 1},    {32, 2},
    {33, 3},    {34, 5},    {35, 4},    {36, 38},   {37, 40},   {38, 37},   {39, 41},   {40, 39},
    {41, 50},   {42, 56},   {43, 42},   {44, 6},    {45, 7},    {46, 8},    {47, 9},    {48, 11},
    {49, 45},   {50, 46},   {51, 43},   {52, 47},   {53, 44},   {54, 60},   {55, 67},   {56, 58},
    {57, 49},   {58, 57},   {59, 122},  {60, 120},  {61, 99},   {62, 118},  {63, 96},   {64, 97},
    {65, 98},   {66, 100},  {67, 101},  {68, 109},  {69, 71},   {71, 89},   {72, 91},   {73, 92},
    {74, 78},   {75, 86},   {76, 87},   {77, 88},   {78, 69},   {79, 83},   {80, 84},   {81, 85},
    {82, 82},   {83, 65},   {86, 10},   {87, 103},  {88, 111},  {96, 76},   {97, 54},   {98, 75},
    {100, 61},  {102, 115}, {103, 126}, {104, 116}, {105, 123}, {106, 124}, {107, 119}, {108, 125},
    {109, 121}, {111, 117}, {113, 74},  {114, 73},  {115, 72},  {117, 81},  {124, 95},  {125, 59},
    {126, 62},  {138, 114}, {183, 105}, {184, 107}, {185, 113}, {186, 106}, {187, 64},  {188, 79},
};

}  // namespace

std::optional<std::uint16_t> virtualKeyCodeForX(unsigned xKeyCode) {
    if (xKeyCode < evdevOffset) return std::nullopt;
    const unsigned evdev = xKeyCode - evdevOffset;
    for (const auto& [code, key] : table) {
        if (code == evdev) return key;
    }
    return std::nullopt;
}

std::optional<unsigned> xKeyCodeForVirtual(std::uint16_t keyCode) {
    for (const auto& [code, key] : table) {
        if (key == keyCode) return code + evdevOffset;
    }
    return std::nullopt;
}

std::uint64_t modifierFlagOfX(unsigned xKeyCode) {
    switch (xKeyCode >= evdevOffset ? xKeyCode - evdevOffset : 0) {
        case 42:
        case 54:
            return ModifierFlags::shift;
        case 29:
        case 97:
            return ModifierFlags::command;
        case 56:
        case 100:
            return ModifierFlags::option;
        case 125:
        case 126:
            return ModifierFlags::control;
        case 58:
            return ModifierFlags::capsLock;
        default:
            return 0;
    }
}

unsigned xKeyCodeForModifierFlag(std::uint64_t flag) {
    switch (flag) {
        case ModifierFlags::shift:
            return 42 + evdevOffset;
        case ModifierFlags::command:
            return 29 + evdevOffset;
        case ModifierFlags::option:
            return 56 + evdevOffset;
        case ModifierFlags::control:
            return 125 + evdevOffset;
        default:
            return 0;
    }
}

}  // namespace quillop
