// What the Windows program runner keeps apart from its Win32 calls, so that tests can drive it:
// the rule for reading a child's pipe, the call that limits what a child inherits and the call
// that creates the child.
#pragma once

#include <windows.h>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "mirabex/hal/create_process.h"

namespace mirabex::hal::windows_backend {

// Reads a child's stream to its end through `read`, which makes one ReadFile and gives the bytes
// it returned, or nullopt once it failed (ERROR_BROKEN_PIPE when every writer has closed its
// end). A successful read of zero bytes is a child's zero-byte write, not the end: stopping there
// would leave the child blocked on a full pipe. False when the stream passed `limit`.
template <class Read>
bool drain_stream(Read&& read, std::string& sink, std::size_t limit) {
    for (;;) {
        const std::optional<std::string_view> chunk = read();
        if (!chunk) return true;
        if (sink.size() + chunk->size() > limit) return false;
        sink.append(*chunk);
    }
}

// UpdateProcThreadAttribute, through which every child gets its list of inherited handles.
// Without that list a child would inherit every inheritable handle of the process, so a failure
// here refuses the start; tests put a failing call in its place.
using UpdateThreadAttribute = BOOL(WINAPI*)(LPPROC_THREAD_ATTRIBUTE_LIST, DWORD, DWORD_PTR, PVOID, SIZE_T, PVOID,
                                            PSIZE_T);
extern UpdateThreadAttribute update_thread_attribute;

// CreateProcessW, through which every child is created; tests put a call that fails in its place.
extern CreateProcessCall create_process_call;

}  // namespace mirabex::hal::windows_backend
