// The error of the core's file and system operations: a kind and the text the callers show.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "mirabex/hal/process.h"
#include "mirabex/hal/result.h"

namespace mirabex::ui {

struct IoError {
    enum class Kind : std::uint8_t {
        NotFound,  // a folder the operation needs does not exist or cannot be named
        System,    // the operating system refused: `code` is errno or a GetLastError code
        Program,   // an external program failed; the text carries its own words
        Refused,   // a place the program does not use: another user's folder, a link
    };
    Kind kind = Kind::System;
    int code = 0;
    std::string text;

    static IoError not_found(std::string text) { return {Kind::NotFound, 0, std::move(text)}; }
    // The system's description of `code` and the code, as every message of the program gives it.
    static IoError system(int code);
    static IoError program(std::string text) { return {Kind::Program, 0, std::move(text)}; }
    static IoError refused(std::string text) { return {Kind::Refused, 0, std::move(text)}; }

    friend bool operator==(const IoError&, const IoError&) = default;
};

// A program that could not be started, or was ended: the system's error of the start, else
// the cause in words.
IoError program_start_error(const hal::ProgramError& error, std::string_view program);

template <class T>
using IoResult = Result<T, IoError>;
using IoStatus = Status<IoError>;

// The not-found texts the callers show unchanged.
inline constexpr const char* kNoConfigFolder = "dossier de configuration introuvable";
inline constexpr const char* kNoDownloadsFolder = "dossier Téléchargements introuvable";

}  // namespace mirabex::ui
