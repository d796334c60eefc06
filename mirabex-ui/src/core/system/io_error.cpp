#include "core/system/io_error.h"

#include "mirabex/hal/os_error.h"

namespace mirabex::ui {

IoError IoError::system(int code) { return {Kind::System, code, hal::os_error_text(code)}; }

IoError program_start_error(const hal::ProgramError& error, std::string_view program) {
    switch (error.kind) {
        case hal::ProgramError::Kind::Launch: return {IoError::Kind::System, error.code, error.text};
        case hal::ProgramError::Kind::TimedOut: return IoError::program(std::string(program) + " sans réponse, arrêté");
        case hal::ProgramError::Kind::OutputTooLarge: return IoError::program(std::string(program) + " : " + error.text);
        // The window never hands its programs a stop signal, so none of them is cancelled.
        case hal::ProgramError::Kind::Cancelled: break;
    }
    return IoError::program(error.text);
}

}  // namespace mirabex::ui
