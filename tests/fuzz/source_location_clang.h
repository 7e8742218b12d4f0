/*
** tests/fuzz/source_location_clang.h  --  std::source_location for the fuzz build
**
** The fuzz build uses clang for libFuzzer; clang before 15 lacks the builtin
** that the standard library's std::source_location stands on, so that
** header declares nothing.  scripts/fuzz force-includes this file, which
** supplies the same interface from the older builtins, and only then.
*/
#pragma once

#include <cstdint>
#include <version>

#if defined(__clang__) && !__has_builtin(__builtin_source_location) && !defined(__cpp_lib_source_location)
namespace std {
struct source_location {
    static constexpr source_location current(const char* fichier = __builtin_FILE(),
                                             const char* fonction = __builtin_FUNCTION(),
                                             uint_least32_t ligne = __builtin_LINE(),
                                             uint_least32_t colonne = __builtin_COLUMN()) noexcept
    {
        source_location s;
        s.fichier_ = fichier;
        s.fonction_ = fonction;
        s.ligne_ = ligne;
        s.colonne_ = colonne;
        return s;
    }
    constexpr uint_least32_t line() const noexcept { return ligne_; }
    constexpr uint_least32_t column() const noexcept { return colonne_; }
    constexpr const char* file_name() const noexcept { return fichier_; }
    constexpr const char* function_name() const noexcept { return fonction_; }

private:
    const char* fichier_ = "";
    const char* fonction_ = "";
    uint_least32_t ligne_ = 0;
    uint_least32_t colonne_ = 0;
};
} // namespace std
#endif
