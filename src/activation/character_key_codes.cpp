/*
 * Keeps the key-code set in a function-local static, so it is built once, on the first call,
 * safely even if threads race, and shared afterwards.
 */
#include "activation/character_key_codes.h"

namespace quillop {

const std::unordered_set<int>& characterKeyCodes() {
    static const std::unordered_set<int> codes = {
        0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22,
        23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 37, 38, 39, 40, 41, 42, 43, 44, 45,
        46, 47, 50, 65, 67, 69, 71, 75, 76, 78, 81, 82, 83, 84, 85, 86, 87, 88, 89, 91, 92,
    };
    return codes;
}

}  // namespace quillop
