// Procedural textures: the recipe vocabulary (kinds and their parameters) and the generators.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/core/Reflect.h"

namespace engine::texgen {

/// Type of one recipe parameter.
enum class ParamType : uint8_t { Color, Number, Word, Flag };

/// One parameter of a texture kind with its default (numbers are range-checked by the parser).
struct RecipeParam {
    const char* name;
    ParamType type;
    Color color{};
    float number = 0, lo = 0, hi = 0;
    const char* word = "";
    /// For words: the allowed values, separated by '|'.
    const char* choices = "";
};

/// A texture kind: its name, default size and parameters.
struct RecipeKind {
    const char* name;
    int width, height;
    bool repeat;
    std::vector<RecipeParam> params;
};

/// The kind, or null when unknown.
const RecipeKind* findKind(std::string_view kind);
/// Every kind (for messages and docs).
const std::vector<RecipeKind>& kinds();
/// Icon shape names accepted by the "icon" kind, separated by '|'.
const char* iconShapes();

/// A parsed recipe: the kind and every parameter (defaults filled in).
struct Params {
    std::string kind;
    int width = 1, height = 1;
    std::unordered_map<std::string, Color> colors;
    std::unordered_map<std::string, float> numbers;
    std::unordered_map<std::string, std::string> words;
    Color color(const char* n) const;
    float number(const char* n) const;
    const std::string& word(const char* n) const;
    bool flag(const char* n) const { return number(n) != 0; }
};

/// Fills width * height * 4 bytes (rows from the top, premultiplied alpha).
void generate(const Params& p, uint8_t* rgba);

} // namespace engine::texgen
