// The command line we build, taken apart by the system's own parser.
#include <windows.h>
#include <shellapi.h>

#include <gtest/gtest.h>

#include <deque>
#include <optional>

#include "mirabex/hal/process.h"
#include "mirabex/hal/text.h"
#include "support/test_paths.h"
#include "windows/process_windows.h"

namespace mirabex::hal {
namespace {

TEST(CommandLineQuoting, RoundTripsThroughCommandLineToArgvW) {
    const std::vector<std::string> arguments = {
        "plain", "", " ", "two words", "tab\there", "say \"hi\"", "\"", "\\", "\\\\", "C:\\my dir\\",
        "C:\\dir\\", "a\\\"b", "a\\\\\"b c", "trailing\\\\", "multi\nline\n  script { $x = \"y\" }",
        "été à 5 €"};
    const std::string line = build_command_line("powershell.exe", arguments);
    const std::u16string wide = text::utf8_to_utf16(line);
    int count = 0;
    LPWSTR* parsed = CommandLineToArgvW(reinterpret_cast<const wchar_t*>(wide.c_str()), &count);
    ASSERT_NE(parsed, nullptr);
    ASSERT_EQ(count, static_cast<int>(arguments.size()) + 1);
    EXPECT_EQ(text::utf16_to_utf8(reinterpret_cast<const char16_t*>(parsed[0])), "powershell.exe");
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        EXPECT_EQ(text::utf16_to_utf8(reinterpret_cast<const char16_t*>(parsed[i + 1])), arguments[i]) << i;
    }
    LocalFree(parsed);
}

// Wine drops a child's zero-byte writes, so the reading rule is checked against recorded reads:
// a zero-byte success goes on reading, only a failed read (the broken pipe) ends the stream.
TEST(ChildOutput, ReadsPastZeroByteReadsUntilThePipeBreaks) {
    struct Case {
        const char* name;
        std::vector<std::optional<std::string>> reads;  // nullopt: the read failed
        std::size_t limit;
        bool within_limit;
        std::string kept;
    };
    const Case cases[] = {
        {"zero-byte read in the middle", {"abc", "", "", "def", std::nullopt}, 100, true, "abcdef"},
        {"zero-byte read first", {"", "abc", std::nullopt}, 100, true, "abc"},
        {"broken pipe at once", {std::nullopt}, 100, true, ""},
        {"exactly the limit", {"abc", "de", std::nullopt}, 5, true, "abcde"},
        {"past the limit", {"abc", "def", "never read"}, 5, false, "abc"},
    };
    for (const Case& c : cases) {
        std::deque<std::optional<std::string>> pending(c.reads.begin(), c.reads.end());
        std::size_t reads = 0;
        std::string current;
        const auto read = [&]() -> std::optional<std::string_view> {
            ++reads;
            if (pending.empty()) {
                ADD_FAILURE() << c.name << ": read after the end";
                return std::nullopt;
            }
            auto next = pending.front();
            pending.pop_front();
            if (!next) return std::nullopt;
            current = *next;
            return std::string_view(current);
        };
        std::string sink;
        EXPECT_EQ(windows_backend::drain_stream(read, sink, c.limit), c.within_limit) << c.name;
        EXPECT_EQ(sink, c.kept) << c.name;
        if (c.within_limit) {
            EXPECT_EQ(reads, c.reads.size()) << c.name;
        }
    }
}

BOOL WINAPI refuse_attribute(LPPROC_THREAD_ATTRIBUTE_LIST, DWORD, DWORD_PTR, PVOID, SIZE_T, PVOID, PSIZE_T) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return FALSE;
}

// A child that cannot be limited to its three standard handles would inherit every inheritable
// handle of the caller: it is not started at all.
TEST(ChildHandles, NoHandleListNoChild) {
    const auto saved = windows_backend::update_thread_attribute;
    windows_backend::update_thread_attribute = refuse_attribute;
    auto run = run_program_captured("child_args.exe", {"x"}, {.folders = testing::test_programs_lookup()});
    auto status = run_program_status("child_args.exe", {"x"}, {.folders = testing::test_programs_lookup()});
    windows_backend::update_thread_attribute = saved;
    ASSERT_FALSE(run.ok()) << run->standard_output;
    EXPECT_EQ(run.error().kind, ProgramError::Kind::Launch);
    EXPECT_EQ(run.error().code, ERROR_NOT_SUPPORTED);
    ASSERT_FALSE(status.ok());
    EXPECT_EQ(status.error().code, ERROR_NOT_SUPPORTED);

    auto normal = run_program_captured("child_args.exe", {"x"}, {.folders = testing::test_programs_lookup()});
    ASSERT_TRUE(normal.ok()) << normal.error().text;
    EXPECT_EQ(normal->standard_output, "1:x");
}

// The creation call in the runner's place: the first `failures` calls fail with `error`, the
// others create the child.
struct LostStarts {
    static inline int failures = 0;
    static inline DWORD error = 0;
    static inline int calls = 0;
    static BOOL WINAPI create(LPCWSTR application, LPWSTR command_line, LPSECURITY_ATTRIBUTES process_attributes,
                              LPSECURITY_ATTRIBUTES thread_attributes, BOOL inherit, DWORD flags, LPVOID environment,
                              LPCWSTR folder, LPSTARTUPINFOW startup, LPPROCESS_INFORMATION info) {
        if (calls++ < failures) {
            SetLastError(error);
            return FALSE;
        }
        return CreateProcessW(application, command_line, process_attributes, thread_attributes, inherit, flags,
                              environment, folder, startup, info);
    }
};

// A child the system lost before it started has run nothing, so it is created once more, and only
// once; any other refusal is the answer.
TEST(ChildStart, OnlyAStartLostBeforeTheProgramRanIsTriedAgain) {
    struct Case {
        const char* name;
        int failures;
        DWORD error;
        int calls;
        DWORD reported;  // 0: the child ran
    };
    const Case cases[] = {
        {"lost once", 1, ERROR_INTERNAL_ERROR, 2, 0},
        {"lost twice", 2, ERROR_INTERNAL_ERROR, 2, ERROR_INTERNAL_ERROR},
        {"refused", 1, ERROR_ACCESS_DENIED, 1, ERROR_ACCESS_DENIED},
        {"not lost", 0, 0, 1, 0},
    };
    struct Installed {
        windows_backend::CreateProcessCall saved = windows_backend::create_process_call;
        Installed() { windows_backend::create_process_call = LostStarts::create; }
        ~Installed() { windows_backend::create_process_call = saved; }
    } installed;
    for (const Case& c : cases) {
        LostStarts::failures = c.failures;
        LostStarts::error = c.error;
        LostStarts::calls = 0;
        auto run = run_program_captured("child_args.exe", {"x"}, {.folders = testing::test_programs_lookup()});
        EXPECT_EQ(LostStarts::calls, c.calls) << c.name;
        if (c.reported == 0) {
            ASSERT_TRUE(run.ok()) << c.name << ": " << run.error().text;
            EXPECT_EQ(run->standard_output, "1:x") << c.name;
        } else {
            ASSERT_FALSE(run.ok()) << c.name;
            EXPECT_EQ(run.error().kind, ProgramError::Kind::Launch) << c.name;
            EXPECT_EQ(run.error().code, static_cast<int>(c.reported)) << c.name;
        }
    }
}

}  // namespace
}  // namespace mirabex::hal
