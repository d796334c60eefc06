/*
 * Checks the path from a finished PowerShell run to a parsed system report, without starting a
 * shell. Hand-made run results go through system_report_output(), which yields either the cleaned
 * text or a HalError. Sample text then goes through parse_system_report(). The last test takes the
 * embedded script itself and checks that it can be passed whole as one argument.
 */
#include <gtest/gtest.h>

#include "mirabex/hal/text.h"
#include "records/system_report_run.h"

namespace mirabex::embedded {
std::string_view system_report_ps1();
}

namespace mirabex::hal::records {
namespace {

using ShellRun = Result<ProgramOutput, ProgramError>;

TEST(SystemReportRun, OutcomesOfTheShell) {
    const auto timeout = std::chrono::seconds(60);
    // The no-break space (C2 A0) is trimmed along with the plain space and the CRLF, and the
    // warning text does not spoil a run that exits with 0.
    EXPECT_EQ(system_report_output(ShellRun(ProgramOutput{0, " \xC2\xA0{\"cpu\":null}\r\n", "warning"}), timeout).value(),
              "{\"cpu\":null}");
    // A valid line does not save a failed run.
    EXPECT_EQ(system_report_output(ShellRun(ProgramOutput{1, "{}", ""}), timeout).error(),
              HalError::unavailable("requête système en échec"));
    EXPECT_EQ(system_report_output(ShellRun(fail(ProgramError{ProgramError::Kind::Launch, 2, "introuvable (os error 2)"})),
                                   timeout)
                  .error(),
              HalError::unavailable("PowerShell indisponible : introuvable (os error 2)"));
    // The 60 in the message comes from the timeout passed in, not from the failed run.
    EXPECT_EQ(system_report_output(ShellRun(fail(ProgramError{ProgramError::Kind::TimedOut, 0, ""})), timeout).error().message,
              "PowerShell sans réponse après 60 s : rapport système abandonné");
    // A lone FF byte is not UTF-8: it becomes U+FFFD (EF BF BD) and the run still succeeds.
    EXPECT_EQ(system_report_output(ShellRun(ProgramOutput{0, "{\"a\":\"\xFF\"}", ""}), timeout).value(),
              "{\"a\":\"\xEF\xBF\xBD\"}");
}

TEST(SystemReportRun, OutputIsReadAsOneReport) {
    auto report = parse_system_report(" {\"thermal_zones\":[{\"name\":\"TZ0\",\"celsius\":30.1}],\"gpus\":[]}\n");
    ASSERT_TRUE(report.ok()) << report.error().message;
    ASSERT_TRUE(report->thermal_zones.has_value());
    EXPECT_EQ(report->thermal_zones->size(), 1u);
    EXPECT_FALSE(report->cpu.has_value());
    // White space around the object is accepted above, but other text after it makes the whole
    // output Invalid.
    const auto bad = parse_system_report("{} trailing");
    ASSERT_FALSE(bad.ok());
    EXPECT_EQ(bad.error().kind, HalErrorKind::Invalid);
    EXPECT_TRUE(bad.error().message.starts_with("rapport système : ")) << bad.error().message;
}

TEST(SystemReportScript, CanTravelAsOneCommandLineArgument) {
    const std::string_view script = embedded::system_report_ps1();
    ASSERT_FALSE(script.empty());
    EXPECT_EQ(script.front(), '\n');
    EXPECT_TRUE(text::is_valid_utf8(script));
    // powershell.exe strips unescaped double quotes from -Command text: the script has none.
    EXPECT_EQ(script.find('"'), std::string_view::npos);
    EXPECT_EQ(script.find('\r'), std::string_view::npos);
    EXPECT_EQ(system_report_arguments(script),
              (std::vector<std::string>{"-NoProfile", "-NonInteractive", "-Command", std::string(script)}));
}

}  // namespace
}  // namespace mirabex::hal::records
